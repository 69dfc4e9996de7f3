# The controls drawn on the generated skins (the RGB control, its pickers and
# presets, the weekly program) under Xvfb; after windows.cmake, whose lists
# test support they build on.

if(TARGET zv_lists_testsupport AND TARGET zv_image_fixtures)
  add_library(zv_generated_testsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/GeneratedControlSupport.cpp)
  target_include_directories(zv_generated_testsupport PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(zv_generated_testsupport PUBLIC zv_lists_testsupport zv_image_fixtures)
  zv_add_test(NAME widgets_rgb_pickers_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour/ZVRGBPickersTest.cpp
    LIBS zv_generated_testsupport)
endif()

# The colour arithmetic: no OpenGL.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_rgb_color_test LABELS widgets TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour/ZVRGBColorTest.cpp
    LIBS zv_widgets)
endif()

if(TARGET zv_generated_testsupport)
  zv_add_test(NAME widgets_rgb_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/colour/ZVRGBTest.cpp
    LIBS zv_generated_testsupport)
endif()

if(TARGET zv_generated_testsupport)
  zv_add_test(NAME widgets_chrthermo_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ZVChrThermoTest.cpp
    LIBS zv_generated_testsupport)
endif()

# Both controls against the in-process development server over loopback.
if(TARGET zv_generated_testsupport AND TARGET zv_devserver)
  zv_add_test(NAME widgets_rgb_chrthermo_server_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVRGBChrThermoServerTest.cpp
    LIBS zv_generated_testsupport zv_devserver)
endif()
