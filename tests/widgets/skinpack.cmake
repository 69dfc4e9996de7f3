# The skin packer on its own: manifests, packing, tagged text and probe skins.
zv_add_test(NAME widgets_skinpack_test LABELS widgets TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinPackTest.cpp
  LIBS zv_skinpack)
