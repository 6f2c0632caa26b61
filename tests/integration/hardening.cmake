# The program as another user would find it: its memory kept from other processes of the same user.
qk_add_test(tst_process_hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_process_hardening.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    LABELS integration TIMEOUT 60)
add_dependencies(tst_process_hardening quietkeep)
