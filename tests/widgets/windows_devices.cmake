# Shutter, thermostat and tuner, slider and seeker, state lamp and labels in
# list rows under Xvfb: the probe atlas for what each gesture shows and
# sends, the generated one for fit and screenshots.
if(TARGET zv_lists_testsupport)
  zv_add_test(NAME widgets_device_controls_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls/ZVStepperTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVShutterSeekerTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVSliderTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVInfoControlsTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/controls/ZVDeviceControlFitTest.cpp
    LIBS zv_lists_testsupport)
endif()

# The same controls bound to the in-process development server over loopback.
if(TARGET zv_lists_testsupport AND TARGET zv_devserver)
  zv_add_test(NAME widgets_device_controls_server_test LABELS widgets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls/ZVDeviceControlsServerTest.cpp
    LIBS zv_lists_testsupport zv_devserver)
endif()
