# The guard core against a real X session (Xvfb, openbox) with real locked clients: the test window program and
# xev.
qk_add_test(tst_guard_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_guard_x11.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_guard_x11 qk-test-window)

# The prompt's password attempt, with PAM answered by pam_wrapper.
qk_add_test(tst_guard_auth_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_guard_auth_x11.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_guard_auth_x11 qk-test-window)

# The program itself, ended by a termination signal or a shutdown while it holds a locked app stopped.
qk_add_test(tst_guard_termination SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_guard_termination.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>;QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/private-buses.sh --system
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_guard_termination qk-test-window quietkeep)

# The guard on an X server without the X-Resource extension: windows name their process themselves.
qk_add_test(tst_guard_claimed_pid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_guard_claimed_pid.cpp
    ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --no-x-resource
    LABELS integration x11 TIMEOUT 90)
add_dependencies(tst_guard_claimed_pid qk-test-window)

# The program itself with xlogo locked: the locked app ends while its prompt is up (with a tray, as on a desktop,
# so no notice stands over the prompt).
qk_add_test(tst_guard_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_guard_program.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_guard_program quietkeep)
