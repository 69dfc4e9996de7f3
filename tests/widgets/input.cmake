# Text input: the edit field's key rules without OpenGL, then the field, the
# on-screen keyboard, the combo box and the controls built on them under Xvfb.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_edit_keys_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVEditTextTest.cpp
    LIBS zv_widgets)
endif()
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  zv_add_test(NAME widgets_edit_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVEditTest.cpp
    LIBS zv_widgets_testsupport)
endif()
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_keyboard_layout_test LABELS widgets TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVKeyLayoutTest.cpp
    LIBS zv_widgets)
endif()
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  zv_add_test(NAME widgets_keyboard_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVVKeyboardTest.cpp
    LIBS zv_widgets_testsupport tinyxml)
  # Without layout and skin: its own process, as the layout loads once a run.
  zv_add_test(NAME widgets_keyboard_blank_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVVKeyboardBlankTest.cpp
    LIBS zv_widgets_testsupport)
endif()
if(TARGET zv_widgets AND TARGET zv_gl_testsupport AND TARGET zv_devserver)
  zv_add_test(NAME widgets_psw_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls/ZVPswSwitchTest.cpp
    LIBS zv_lists_testsupport zv_devserver)
endif()
if(TARGET zv_widgets AND TARGET zv_gl_testsupport AND TARGET zv_devserver)
  zv_add_test(NAME widgets_dropdown_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls/ZVDropDownTest.cpp
    LIBS zv_lists_testsupport zv_devserver)
endif()
