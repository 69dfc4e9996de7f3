# Text input: the edit field's key rules without OpenGL, then the field, the
# on-screen keyboard, the combo box and the controls built on them under Xvfb.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_edit_keys_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVEditTextTest.cpp
    LIBS zv_widgets)
endif()
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  zv_add_test(NAME widgets_edit_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVEditTest.cpp
    LIBS zv_widgets_testsupport)
endif()
