# Sealed items in the store: real files and archivers, the real secret store, the login password through PAM.
qk_add_test(tst_vaultstore_files SOURCES integration/tst_vaultstore_files.cpp LABELS integration TIMEOUT 120
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/harness/pam-env.sh)
