# The audit trail, the admin gate with its PIN prompt and the authorised quit, with the login password checked by
# real PAM (tests/harness/pam-env.sh).
qk_add_test(tst_admingate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_admingate.cpp LABELS integration TIMEOUT 60
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh)
