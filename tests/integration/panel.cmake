# The tray panel against a real X session with a real XEmbed tray (trayer), real clicks and keys (xdotool), PAM
# through pam_wrapper; the lock commands also against a real X client and real gocryptfs vaults.
qk_add_test(tst_panel_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panel_x11.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_panel_x11 qk-test-window)
# The same under a compositing manager: the panel is translucent round its card, which casts a shadow.
get_test_property(tst_panel_x11 ENVIRONMENT qk_panel_environment)
add_test(NAME tst_panel_x11_composited
    COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray --compositor
        ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh $<TARGET_FILE:tst_panel_x11>)
set_tests_properties(tst_panel_x11_composited PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
    LABELS "integration;x11" ENVIRONMENT "${qk_panel_environment}")

qk_add_test(tst_panel_lock_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_panel_lock_x11.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    FIXTURES vault_mounts LABELS integration x11 vaults TIMEOUT 180)
add_dependencies(tst_panel_lock_x11 qk-test-window quietkeep-diskimage)
