# Fonts, the font cache and text.
if(TARGET zv_gl)
  # A font of embedded bitmaps alone (Debian's fonts-terminus-otb): glyph
  # rendering must refuse it cleanly.
  find_file(ZV_BITMAP_FONT terminus-normal.otb PATHS /usr/share/fonts/opentype/terminus NO_DEFAULT_PATH)
  if(NOT ZV_BITMAP_FONT)
    message(FATAL_ERROR "fonts-terminus-otb is needed for the font tests")
  endif()
  zv_add_test(NAME gl_font_face_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLFontFaceTest.cpp
    LIBS zv_gl)
  target_compile_definitions(gl_font_face_test PRIVATE ZV_BITMAP_FONT="${ZV_BITMAP_FONT}")
  zv_add_test(NAME gl_font_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLFontTest.cpp
    LIBS zv_gl zv_gl_testsupport)
  target_compile_definitions(gl_font_test PRIVATE ZV_BITMAP_FONT="${ZV_BITMAP_FONT}")
  zv_add_test(NAME gl_text_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLTextTest.cpp
    LIBS zv_gl zv_gl_testsupport)
endif()
