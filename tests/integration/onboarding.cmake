# The first-run guide under Xvfb + openbox with xdotool clicks, the login password answered by pam_wrapper.
qk_add_test(tst_onboarding_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_onboarding_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 180)

# The real program: the guide at the first start, again after a quit on the way, no more once finished (with a
# tray, as on a desktop, so no notice stands over the guide).
qk_add_test(tst_onboarding_program SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_onboarding_program.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --tray
    LABELS integration x11 TIMEOUT 180)
add_dependencies(tst_onboarding_program quietkeep)
