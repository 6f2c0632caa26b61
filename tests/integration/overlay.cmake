# The lock overlay: the controller on two offscreen screens, and its real windows, keys and clicks under Xvfb with
# openbox next to another program's window.
qk_add_test(tst_overlay_screens
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlay_screens.cpp
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/overlay-two-screens.json"
    LABELS integration
    TIMEOUT 60)

qk_add_test(tst_overlay_x11
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlay_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh --no-session-bus --screen 1024x768
    LABELS integration x11
    TIMEOUT 120)

# The real program without a tray or a compositor, guarding xlogo: typed PINs reach the prompt past the no-tray
# notice and the main window's search field; no black around the prompt's and the decoy's cards.
qk_add_test(tst_overlay_program
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlay_program.cpp
    ENVIRONMENT "QK_PROGRAM=$<TARGET_FILE:quietkeep>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11
    TIMEOUT 180)
add_dependencies(tst_overlay_program quietkeep)
