# The combo box and its pop-up under Xvfb on the probe skin, input through
# the window manager, the tweens on the test clock.
if(TARGET zv_lists_testsupport)
  zv_add_test(NAME widgets_combo_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/ZVComboBoxTest.cpp
    LIBS zv_lists_testsupport)
endif()
