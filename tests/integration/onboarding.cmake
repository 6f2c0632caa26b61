# The first-run guide under Xvfb + openbox with xdotool clicks, the login password answered by pam_wrapper.
qk_add_test(tst_onboarding_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_onboarding_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 180)
