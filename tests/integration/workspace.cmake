# The workspace layer and the store's app operations against a real X server: each program runs in its own
# private X11 session (tests/harness/x11-session.sh) with the test window program of tests/fixtures.
add_executable(qk-test-window ${CMAKE_CURRENT_LIST_DIR}/../fixtures/qk-test-window.cpp)
target_link_libraries(qk-test-window PRIVATE PkgConfig::XCB)

foreach(name tst_workspace tst_lockedapps_x11)
    qk_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp
        ENVIRONMENT "QK_TEST_WINDOW=$<TARGET_FILE:qk-test-window>"
        WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
        LABELS integration x11 TIMEOUT 90)
    add_dependencies(${name} qk-test-window)
endforeach()
