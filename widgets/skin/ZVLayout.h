#pragma once
// The screen layout metrics: process-wide sizes in pixels, text sizes and skin
// file names that every widget takes its size from. ComputeLayout fills them
// from the main window's client size; a client area taller than 640 pixels
// selects the larger sizes and the "_big" skin files.
//
// Threads: ComputeLayout runs once on the main thread before any widget is
// created (tests call it again for each screen size they try, before their
// windows exist); afterwards the values are only read, from any thread, with
// no lock. Until ComputeLayout runs they hold the values of a 320 x 480 screen.

// Screen and interaction values.
extern int g_screen_width;
extern int g_screen_height;
extern int g_font_size;
extern int g_value_font_size;
extern int g_drag_threshold;
extern int g_click_slop;
extern int g_overshoot_base;
extern int g_anim_base_ms;
extern int g_inertia_ms;
extern int g_control_inset;

// Menu, window and screen sizes.
extern int g_menu_cell_width;
extern int g_menu_cell_height;
// g_menu_cell_height on a screen of the normal sizes; the larger sizes scale it.
constexpr int MENU_CELL_NORMAL_HEIGHT = 102;
extern int g_back_width;
extern int g_back_height;
extern int g_window_left;
extern int g_window_top;
extern int g_window_width;
extern int g_window_height;
extern int g_settings_width;
extern int g_settings_height;
extern int g_login_width;
extern int g_login_height;
extern int g_login_check_width;
// The password form's framed window, above its keyboard.
extern int g_password_window_width;
extern int g_password_window_height;
// The centred band a message box takes when it leaves the screen round it
// free (progress notices, the wrong-password notice); the box may grow.
extern int g_band_width;
extern int g_band_height;
extern int g_keyboard_width;
extern int g_keyboard_height;
extern int g_key_width;
extern int g_key_height;

// Device-control sizes (the control a list row holds).
extern int g_switch_width;
extern int g_switch_height;
extern int g_scene_width;
extern int g_scene_height;
extern int g_slider_width;
extern int g_slider_height;
extern int g_shutter_width;
extern int g_shutter_height;
extern int g_thermo_width;
extern int g_thermo_height;
extern int g_seeker_width;
extern int g_label_width;
extern int g_label_height;
extern int g_dropdown_width;
extern int g_dropdown_height;
extern int g_rgb_width;
extern int g_rgb_height;
extern int g_rgb_inner_width;
extern int g_rgb_part_width;
extern int g_spectrum_height;
extern int g_rgb_saturation_height;
extern int g_rgb_slider_band;
extern int g_rgb_preset_band;

// Skin and font file names, relative to the data folder.
extern const char* g_font_file;
extern const char* g_bold_font_file;
extern const char* g_func_xml_file;
extern const char* g_func_image_file;
extern const char* g_win_xml_file;
extern const char* g_win_image_file;
extern const char* g_menu_up_file;
extern const char* g_menu_down_file;

// The program's version text; the login flow appends each login's server version.
constexpr int TITLE_CAPACITY = 256;
extern char16_t g_title[TITLE_CAPACITY];

// Fills every value above for a client area of width x height pixels. Each
// call starts again from the base values, so calling it twice with the same
// size gives the same values.
void ComputeLayout(int width, int height);

// The smallest width and, apart, the smallest height among the framed windows
// the client opens at the computed layout: the menu's windows, the settings and
// login windows, the password window and the message boxes (the whole screen
// or the band). A window skin's frame must fit both.
struct FramedSize {
    int width, height;
};
FramedSize SmallestFramedWindow();
