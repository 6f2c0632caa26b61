# Every registered screenshot renders from the sample state and is written (the pictures are looked at by people;
# this only keeps the tool and its shots working).
add_test(NAME screenshots_render
    COMMAND quietkeep-screenshots ${CMAKE_BINARY_DIR}/test-screenshots)
set_tests_properties(screenshots_render PROPERTIES TIMEOUT 120 LABELS "integration;screenshots")
