# The program as another user would find it: its memory kept from other processes of the same user.
qk_add_test(tst_process_hardening SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_process_hardening.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    LABELS integration TIMEOUT 60)
add_dependencies(tst_process_hardening quietkeep)

# The open-files check where /proc hides processes: the unit test's lister case in a mount namespace of its own
# with a /proc mounted with hidepid (needs the superuser; skipped otherwise).
add_test(NAME tst_window_close_checks_hidepid
    COMMAND /bin/sh -c "[ \"$(id -u)\" = 0 ] || exit 77; exec /usr/bin/unshare --mount --propagation private -- /bin/sh -c 'mount -t proc -o hidepid=invisible proc /proc && exec \"$0\" listerRunsWhereProcHidesProcesses' \"$0\"" $<TARGET_FILE:tst_window_close_checks>)
set_tests_properties(tst_window_close_checks_hidepid PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS integration
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
