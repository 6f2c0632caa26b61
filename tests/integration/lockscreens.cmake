# The app lock and file lock screens under a real X session (Xvfb, openbox) driven with xdotool, their password
# prompts answered by real PAM (pam_wrapper); drops come from another X client through a real XDND drag.
add_executable(qk-drag-source ${CMAKE_CURRENT_LIST_DIR}/../fixtures/qk-drag-source.cpp)
target_link_libraries(qk-drag-source PRIVATE Qt6::Widgets)

qk_add_test(tst_app_lock_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_app_lock_x11.cpp
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 120)

qk_add_test(tst_file_lock_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_file_lock_x11.cpp
    ENVIRONMENT "QK_DRAG_SOURCE=$<TARGET_FILE:qk-drag-source>"
    WRAPPER ${CMAKE_SOURCE_DIR}/tests/harness/x11-session.sh ${CMAKE_SOURCE_DIR}/tests/harness/pam-env.sh
    LABELS integration x11 TIMEOUT 120)
add_dependencies(tst_file_lock_x11 qk-drag-source)
