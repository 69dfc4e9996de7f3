# Framed windows on the probe skin under Xvfb, and what a missing skin does.
if(TARGET zv_widgets AND TARGET zv_gl_testsupport)
  zv_add_test(NAME widgets_winbase_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame/ZVWinBaseTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/skin/ZVWinSkinLoadTest.cpp
    LIBS zv_widgets_testsupport)
  zv_add_test(NAME widgets_win_alpha_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZVWinAlphaTest.cpp
    LIBS zv_widgets_testsupport)
endif()
