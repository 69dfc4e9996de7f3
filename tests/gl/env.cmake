# The OpenGL environment: state cache, context, camera and off-screen surfaces.
if(TARGET zv_gl)
  find_package(X11 REQUIRED)
  zv_add_test(NAME gl_env_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLStateTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GLEnvTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/GLCameraTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GLOffScreenTest.cpp
    LIBS zv_gl zv_gl_testsupport X11::X11)
endif()
