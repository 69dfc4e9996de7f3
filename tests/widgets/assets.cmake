# The generated skins and pictures, every form, through the production loaders.
if(TARGET zv_widgets)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  zv_add_test(NAME widgets_assets_test LABELS widgets
    SOURCES ${dir}/SkinAssetSupport.cpp ${dir}/SkinAssetTest.cpp ${dir}/WinSkinAssetTest.cpp
            ${dir}/FuncSkinAssetTest.cpp ${dir}/KeyboardSkinAssetTest.cpp ${dir}/KeyboardLayoutTest.cpp
            ${dir}/RgbSkinAssetTest.cpp ${dir}/AppPictureAssetTest.cpp
    LIBS zv_widgets zv_gl zv_base zv_gl_testsupport zv_skinpack tinyxml)
endif()
