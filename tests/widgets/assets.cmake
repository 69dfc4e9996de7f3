# The generated skins, both sizes, through the production loaders.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_assets_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinAssetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KeyboardLayoutTest.cpp
    LIBS zv_widgets zv_gl zv_base zv_gl_testsupport zv_skinpack tinyxml)
endif()
