# Windows and the window manager: the state machine, routing and geometry
# without OpenGL (no display; also run under ThreadSanitizer), and drawing
# under Xvfb.
if(TARGET zv_gl)
  zv_add_test(NAME gl_window_state_test LABELS gl TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLWindowStateTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/GLWindowRoutingTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/GLBoxFocusTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/GLWindowGeometryTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/GLWindowThreadTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WindowTestSupport.cpp
    LIBS zv_gl)
endif()
if(TARGET zv_gl)
  zv_add_test(NAME gl_window_draw_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLWindowDrawTest.cpp
    LIBS zv_gl zv_gl_testsupport)
endif()
if(TARGET zv_gl)
  zv_add_test(NAME gl_surface_atlas_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLSurfaceAtlasTest.cpp
    LIBS zv_gl zv_gl_testsupport)
  zv_add_test(NAME gl_shelf_packer_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLShelfPackerTest.cpp
    LIBS zv_gl)
endif()
