# Session signals, idle time and file-manager windows against a private session bus, a private system bus and
# Xvfb, with the real services' names owned by python3-dbusmock.
qk_add_test(tst_triggers_session
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/integration/tst_triggers_session.cpp
    WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/harness/triggers-session.sh
    LABELS integration
    TIMEOUT 120)
