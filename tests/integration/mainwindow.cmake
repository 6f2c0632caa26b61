# The main window walked under Xvfb with openbox: with xdotool clicks, and through the accessibility tree over
# AT-SPI (the accessibility bus on the session's private bus).
qk_add_test(tst_mainwindow_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindow_walk.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11 TIMEOUT 120)
qk_add_test(tst_mainwindow_atspi SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindow_walk.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/atspi-session.sh
    LABELS integration x11 atspi TIMEOUT 180)
target_compile_definitions(tst_mainwindow_atspi PRIVATE QK_WALK_THROUGH_TREE=1)

# The main window's sheets under Xvfb with openbox: modality, frame, name and place, with xdotool clicks.
qk_add_test(tst_sheets_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sheets_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11 TIMEOUT 120)
