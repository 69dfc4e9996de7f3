# Input and the render loop: event translation, routing and the main thread's
# loop under Xvfb with synthetic X input (no OpenGL, so it also runs under
# ThreadSanitizer), and the frame thread.
if(TARGET zv_gl)
  find_package(X11 REQUIRED)
  # It drives the pointer and keyboard, as the platform tests do.
  zv_add_test(NAME gl_input_test LABELS gl TSAN OWN_DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLInputTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTestSupport.cpp
    LIBS zv_gl zv_keep_gl_driver X11::X11 X11::Xtst)
  zv_add_test(NAME gl_render_loop_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLRenderLoopTest.cpp
    LIBS zv_gl zv_gl_testsupport)
endif()
