# Row lists, rows, the function atlas and the on/off controls.
if(TARGET zv_widgets)
  # Kinetics, the scroll bar's shape and fade, the kind table and the atlas
  # reader: no OpenGL.
  zv_add_test(NAME widgets_lists_logic_test LABELS widgets TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list/ZVKineticScrollTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/list/ZVListShapesTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVStepFormatTest.cpp
    LIBS zv_widgets)
endif()

# Drawn under Xvfb on the probe skins, input through the window manager.
if(TARGET zv_widgets AND TARGET zv_widgets_testsupport)
  add_library(zv_lists_testsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/ListTestSupport.cpp)
  target_include_directories(zv_lists_testsupport PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(zv_lists_testsupport PUBLIC zv_widgets_testsupport zv_skinpack)
  zv_add_test(NAME widgets_lists_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list/ZVWListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVOnOffTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/skin/ZVFuncAtlasTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ZVDemoWindowTest.cpp
    LIBS zv_lists_testsupport)
  zv_add_test(NAME widgets_scroll_panel_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list/ZVScrollPanelTest.cpp
    LIBS zv_lists_testsupport)
endif()

# Against the in-process development server, with a tap through XTest (on a
# display of its own).
if(TARGET zv_lists_testsupport)
  find_package(X11 REQUIRED)
  zv_add_test(NAME widgets_lists_server_test LABELS widgets OWN_DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list/ZVListServerTest.cpp
    LIBS zv_lists_testsupport zv_devserver X11::X11 X11::Xtst)
endif()
