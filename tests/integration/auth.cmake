# Secret store, authentication and PIN: the password path through real PAM (pam_wrapper + pam_matrix).
set(QK_PAM_ENV ${CMAKE_CURRENT_SOURCE_DIR}/harness/pam-env.sh)

qk_add_test(tst_auth_password SOURCES integration/tst_auth_password.cpp LABELS integration TIMEOUT 60
    WRAPPER ${QK_PAM_ENV})

# The same password check where the system has no "quietkeep" service file: PAM uses "other".
add_test(NAME tst_auth_password_other_service
    COMMAND ${QK_PAM_ENV} --service-file other $<TARGET_FILE:tst_auth_password> rightPasswordAuthenticates)
set_tests_properties(tst_auth_password_other_service PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77 LABELS integration
    ENVIRONMENT "QK_SOURCE_DIR=${CMAKE_SOURCE_DIR};QK_BINARY_DIR=${CMAKE_BINARY_DIR}")

# The move from the desktop keyring: a real gnome-keyring-daemon on a private session bus, and a bus without one.
set(QK_PRIVATE_BUSES ${CMAKE_CURRENT_SOURCE_DIR}/harness/private-buses.sh)
qk_add_test(tst_keychain_legacy SOURCES integration/tst_keychain_legacy.cpp LABELS integration TIMEOUT 60
    ENVIRONMENT QK_EXPECT_KEYRING=1 WRAPPER ${QK_PRIVATE_BUSES} --keyring quietkeep-keyring)
add_test(NAME tst_keychain_legacy_no_keyring
    COMMAND ${QK_PRIVATE_BUSES} $<TARGET_FILE:tst_keychain_legacy> noKeyringOnTheBusReadsNothing)
set_tests_properties(tst_keychain_legacy_no_keyring PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77 LABELS integration)

# Fingerprints: the real fprintd with libfprint's virtual reader (or with no reader) and the polkitd mock on a
# private system bus; the password fallback through pam_wrapper.
qk_add_test(tst_auth_fingerprint SOURCES integration/tst_auth_fingerprint.cpp LABELS integration TIMEOUT 90
    WRAPPER ${QK_PRIVATE_BUSES} --fprintd virtual ${QK_PAM_ENV})
add_test(NAME tst_auth_fingerprint_no_reader
    COMMAND ${QK_PRIVATE_BUSES} --fprintd none ${QK_PAM_ENV} $<TARGET_FILE:tst_auth_fingerprint>)
set_tests_properties(tst_auth_fingerprint_no_reader PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77 LABELS integration)
