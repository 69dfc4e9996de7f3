# The OpenGL environment: state cache, context, camera and off-screen surfaces.
if(TARGET zv_gl)
  zv_add_test(NAME gl_env_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLStateTest.cpp
    LIBS zv_gl zv_gl_testsupport)
endif()
