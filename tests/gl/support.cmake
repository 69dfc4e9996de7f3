# The drawing-test support library (tests/support/).
if(TARGET zv_gl)
  find_package(PNG REQUIRED)
  zv_add_test(NAME gl_support_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLTestContextTest.cpp
    LIBS zv_gl_testsupport PNG::PNG)
endif()
