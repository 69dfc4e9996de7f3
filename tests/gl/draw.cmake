# Drawables, textures, picture loading, tweens and the pack container.
if(TARGET zv_gl)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  find_package(ZLIB REQUIRED)
  # Picture files written by the tests themselves (also used by bench/images).
  add_library(zv_image_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/ImageFixtures.cpp)
  target_include_directories(zv_image_fixtures PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(zv_image_fixtures PUBLIC PNG::PNG JPEG::JPEG)

  # Without a display.
  zv_add_test(NAME gl_image_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/VImageTest.cpp
    LIBS zv_gl zv_image_fixtures ZLIB::ZLIB)
  zv_add_test(NAME gl_tween_test LABELS gl TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLTweenTest.cpp
    LIBS zv_gl)
  zv_add_test(NAME gl_pack_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLPackTest.cpp
    LIBS zv_gl zv_image_fixtures)
  zv_add_test(NAME gl_obj_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLObjTest.cpp
    LIBS zv_gl)

  # Under Xvfb.
  zv_add_test(NAME gl_draw_test LABELS gl
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLDrawTest.cpp
    LIBS zv_gl zv_gl_testsupport zv_image_fixtures)
endif()
