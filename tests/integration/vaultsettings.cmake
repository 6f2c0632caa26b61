# The folder vault and settings screens driven by clicks and keys under Xvfb and openbox (xdotool), with the login
# password checked by PAM (pam_wrapper), real gocryptfs vaults and the program's own autostart entry in the test's
# private configuration folder.
set(QK_SCREEN_WRAPPERS ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh)

qk_add_test(tst_vault_screen_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/vaultsettings/tst_vault_screen_x11.cpp
    FIXTURES vault_mounts LABELS integration x11 vaults TIMEOUT 240 WRAPPER ${QK_SCREEN_WRAPPERS})
add_dependencies(tst_vault_screen_x11 quietkeep-diskimage)

qk_add_test(tst_settings_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/vaultsettings/tst_settings_x11.cpp
    LABELS integration x11 TIMEOUT 240 WRAPPER ${QK_SCREEN_WRAPPERS})
