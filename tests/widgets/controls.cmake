# Buttons, check boxes and message boxes on the probe skin under Xvfb, input
# through the window manager's dispatch; screenshots on the generated skin.
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  zv_add_test(NAME widgets_controls_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame/ZVButtonTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/frame/ZVCheckBoxTest.cpp
    LIBS zv_widgets_testsupport)
  zv_add_test(NAME widgets_message_box_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame/ZVMessageBoxTest.cpp
    LIBS zv_widgets_testsupport)
  zv_add_test(NAME widgets_screenshot_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WidgetScreenshotTest.cpp
    LIBS zv_widgets_testsupport)
endif()
