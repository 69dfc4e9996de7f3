# The widget tests' support (see WidgetTestSupport.h), shared with the later
# widget tests.
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  add_library(zv_widgets_testsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/WidgetTestSupport.cpp)
  target_include_directories(zv_widgets_testsupport PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(zv_widgets_testsupport PRIVATE ZV_DATA_DIR="${ZV_DATA_DIR}"
    ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(zv_widgets_testsupport PUBLIC zv_widgets zv_gl_testsupport GTest::gtest
    PRIVATE zv_skinpack)
  add_dependencies(zv_widgets_testsupport zv_data)
endif()
