# What needs no OpenGL: the layout metrics (also under ThreadSanitizer) and
# the skin description reader.
if(TARGET zv_widgets)
  zv_add_test(NAME widgets_layout_test LABELS widgets TSAN
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/ZVLayoutTest.cpp
    LIBS zv_widgets)
  zv_add_test(NAME widgets_skin_reader_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/skin/ZVWinSkinReaderTest.cpp
    LIBS zv_widgets)
endif()
