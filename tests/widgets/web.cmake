# Web rows with the real browser helper against a loopback HTTP server; the
# pages are read back from the screen, so on a display of their own.
# zv_lists_testsupport (windows.cmake) exists under the same condition.
if(TARGET zv_widgets_testsupport AND TARGET zv_web_testsupport)
  zv_add_test(NAME widgets_web_test LABELS widgets web OWN_DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/ZVWebTest.cpp
    LIBS zv_lists_testsupport zv_web_testsupport)
  add_dependencies(widgets_web_test zvweb)
endif()
