# The camera view: what a value names (no OpenGL), and views in list rows
# under Xvfb playing clips made by ffmpeg at test time from loopback http and
# https servers.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_camera_values_test LABELS widgets TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/ZVCameraValueTest.cpp
    LIBS zv_widgets)
endif()
if(TARGET zv_lists_testsupport)
  find_program(ZV_FFMPEG ffmpeg REQUIRED)
  zv_add_test(NAME widgets_camera_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/views/ZVCameraTest.cpp
    LIBS zv_lists_testsupport zv_http_testsupport)
endif()
