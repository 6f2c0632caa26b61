# Platform pieces of the shell against a real X server: the taskbar policy of our windows and the global hot key.
qk_add_test(tst_desktop_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktop_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11 TIMEOUT 60)
