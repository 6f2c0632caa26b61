# Long names on every screen's cards and rows under Xvfb with openbox, at the main window's minimum size: as it is,
# with the whole interface scaled by 1.25, and with fonts 25 % larger than the layout (a larger desktop font).
qk_add_test(tst_long_names_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_long_names_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh
    LABELS integration x11 TIMEOUT 120)
get_test_property(tst_long_names_x11 ENVIRONMENT qk_long_names_environment)
foreach(suffix scaled large_font)
    add_test(NAME tst_long_names_x11_${suffix}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh $<TARGET_FILE:tst_long_names_x11>)
    set_tests_properties(tst_long_names_x11_${suffix} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
        LABELS "integration;x11" ENVIRONMENT "${qk_long_names_environment}")
endforeach()
set_property(TEST tst_long_names_x11_scaled APPEND PROPERTY ENVIRONMENT "QT_SCALE_FACTOR=1.25")
set_property(TEST tst_long_names_x11_large_font APPEND PROPERTY ENVIRONMENT
    "QT_ENABLE_HIGHDPI_SCALING=0" "QT_FONT_DPI=120")
