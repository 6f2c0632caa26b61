# The shell against a real X session with a real XEmbed tray (trayer): the tray icon and panel, and later starts
# of the real program handing their paths to the running instance; PAM through pam_wrapper.
qk_add_test(tst_shell_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shell_x11.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_shell_x11 quietkeep)
