/*
 * Computes the sizes and file names that widgets read as plain globals. ComputeLayout sets base
 * values, derives others from the client size, and on a tall screen scales a chosen part of them
 * and switches to the big skin files. It rewrites everything it scales on each call, so the
 * factors don't pile up. A static object runs it once at start-up, so the globals hold usable
 * values before the program gives the real size.
 */
#include "widgets/skin/ZVLayout.h"

#include <algorithm>
#include <iterator>

int g_screen_width;
int g_screen_height;
int g_font_size;
int g_value_font_size;
// The globals that have an initialiser here are not assigned by ComputeLayout, so a value written
// to one of them at run time outlasts the next call.
int g_drag_threshold = 10;
int g_click_slop = 5;
int g_overshoot_base = 75;
int g_anim_base_ms = 2000;
int g_inertia_ms = 1000;
int g_control_inset;

int g_menu_cell_width;
int g_menu_cell_height;
int g_back_width;
int g_back_height;
int g_window_left;
int g_window_top = 2;
int g_window_width;
int g_window_height;
int g_settings_width;
int g_settings_height;
int g_login_width;
int g_login_height;
int g_login_check_width;
int g_password_window_width;
int g_password_window_height;
int g_band_width;
int g_band_height;
int g_keyboard_width;
int g_keyboard_height;
int g_key_width;
int g_key_height;

int g_switch_width;
int g_switch_height;
int g_scene_width;
int g_scene_height;
int g_slider_width;
int g_slider_height;
int g_shutter_width;
int g_shutter_height;
int g_thermo_width;
int g_thermo_height;
int g_seeker_width;
int g_label_width;
int g_label_height;
int g_dropdown_width;
int g_dropdown_height;
int g_rgb_width;
int g_rgb_height;
int g_rgb_inner_width;
int g_rgb_part_width;
int g_spectrum_height;
int g_rgb_saturation_height = 41;
int g_rgb_slider_band = 64;
int g_rgb_preset_band = 132;

const char* g_font_file = "Helvetica.ttf";
const char* g_bold_font_file = "HelveticaBold.ttf";
const char* g_func_xml_file;
const char* g_func_image_file;
const char* g_win_xml_file;
const char* g_win_image_file;
const char* g_menu_up_file;
const char* g_menu_down_file;

char16_t g_title[TITLE_CAPACITY];

namespace {

constexpr int LARGE_SCREEN_ABOVE = 640;  // a height of 640 itself keeps the normal set
constexpr char16_t VERSION_TEXT[] = u"v1.8.1";

// The factors are single-precision constants: the product is taken in double
// from the integer and the float's own value, then truncated, so 1000 x 0.267
// gives 266 and 10 x 1.3 gives 12.
int Times(int value, float factor) { return static_cast<int>(static_cast<double>(value) * factor); }

void SetBaseValues() {
    g_font_size = 14;
    g_value_font_size = 22;
    g_control_inset = 4;
    g_menu_cell_width = 100;
    g_menu_cell_height = MENU_CELL_NORMAL_HEIGHT;
    g_back_width = 49;
    g_back_height = 45;
    g_window_left = 52;
    g_settings_height = 220;
    g_login_height = 250;
    g_login_check_width = 26;
    g_password_window_height = 160;
    g_dropdown_height = 20;
    g_func_xml_file = "func.xml";
    g_func_image_file = "icons_func.vpg";
    g_win_xml_file = "win.xml";
    g_win_image_file = "win_elements.vpg";
    g_menu_up_file = "icons_menu_up.vpg";
    g_menu_down_file = "icons_menu_down.vpg";
}

void ScaleForLargeScreen(int width) {
    g_font_size = Times(g_font_size, 1.3f);
    g_value_font_size = Times(g_value_font_size, 1.3f);
    // Scales in place and drops the fraction: a g_back_width of 49 becomes 73, not 74. A second
    // pass without SetBaseValues would scale the result again.
    for (int* value : {&g_control_inset, &g_dropdown_height, &g_settings_height, &g_back_width,
                       &g_menu_cell_width, &g_menu_cell_height, &g_window_left, &g_back_height,
                       &g_login_height, &g_login_check_width, &g_password_window_height}) {
        *value = Times(*value, 1.5f);
    }
    // Needs the g_window_left scaled just above: on a width of 480 it went from 52 to 78, which
    // leaves 480 - 78 - 4 = 398.
    g_window_width = width - g_window_left - 4;
    g_rgb_width = g_window_width - 4;
    g_thermo_width = Times(g_thermo_width, 1.3f);
    g_shutter_width = Times(g_shutter_width, 1.3f);
    g_func_xml_file = "func_big.xml";
    g_func_image_file = "icons_func_big.vpg";
    g_win_xml_file = "win_big.xml";
    g_win_image_file = "win_elements_big.vpg";
    g_menu_up_file = "icons_menu_up_big.vpg";
    g_menu_down_file = "icons_menu_down_big.vpg";
}

// The values of a 320 x 480 screen until the start-up code computes its own.
struct DefaultLayout {
    // Runs during static initialisation; an initialiser in another source file that runs earlier
    // would still see zeros in the computed sizes.
    DefaultLayout() { ComputeLayout(320, 480); }
} g_default_layout;

}  // namespace

// The order matters: several values copy others before the large-screen step
// scales those in place.
void ComputeLayout(int width, int height) {
    // Puts back the values that the large-screen step multiplies in place; without it a second
    // call on a tall screen would take the font from 18 to 23.
    SetBaseValues();
    g_screen_width = width;
    g_screen_height = height;
    g_window_width = width - 54;
    g_window_height = height - 4;
    g_switch_width = Times(width, 0.2f);
    g_switch_height = Times(height, 0.125f);
    // Grows with the width up to 126 at 320 and stays there: 240 gives 94, 480 gives 126. The
    // slider uses the same factor without the cap, so 480 gives it 189.
    g_shutter_width = width >= 320 ? 126 : Times(width, 0.39375f);
    g_shutter_height = g_switch_height;
    g_thermo_width = 142;
    g_thermo_height = g_shutter_height;
    g_slider_width = Times(width, 0.39375f);
    g_slider_height = g_shutter_height;
    g_spectrum_height = Times(height, 0.267f);
    g_rgb_width = g_window_width - 4;
    // The sum of the stacked bands plus a fixed 54: a height of 480 gives 41 + 128 + 64 + 132 + 54
    // = 419.
    g_rgb_height = g_rgb_saturation_height + g_spectrum_height + g_rgb_slider_band +
                   g_rgb_preset_band + 54;
    g_rgb_part_width = g_rgb_width;
    g_rgb_inner_width = g_rgb_width;
    // Copied before the scaling, so on a tall screen labels stay at 126 while the shutter grows to
    // 163.
    g_label_width = g_shutter_width;
    g_label_height = g_shutter_height;
    g_dropdown_width = Times(width, 0.5f);
    g_scene_width = g_switch_width;
    g_scene_height = g_switch_height;
    g_settings_width = Times(width, 0.975f);
    g_keyboard_width = width;
    g_keyboard_height = Times(height, 0.4f);
    // Integer division: a width of 325 gives keys of 32 and leaves 5 pixels over.
    g_key_width = g_keyboard_width / 10;
    g_key_height = Times(g_keyboard_height, 0.24f);
    g_login_width = width - 8;
    g_password_window_width = width - 20;
    g_band_width = width - 40;
    g_band_height = height / 2;
    // The height alone decides, so a screen of 1280 x 600 keeps the normal set.
    if (height > LARGE_SCREEN_ABOVE) ScaleForLargeScreen(width);
    // Comes after the scaling to follow the final thermo width: 142 gives 94, and the scaled 184
    // gives 122.
    g_seeker_width = static_cast<int>(g_thermo_width / 1.5);
    // Clears the whole buffer, so text appended after the version is gone too. The copy below
    // includes the terminator of VERSION_TEXT.
    std::fill(std::begin(g_title), std::end(g_title), u'\0');
    std::copy(std::begin(VERSION_TEXT), std::end(VERSION_TEXT), g_title);
}

FramedSize SmallestFramedWindow() {
    const FramedSize windows[] = {
        {g_window_width, g_window_height},
        {g_settings_width, g_settings_height},
        {g_login_width, g_login_height},
        {g_password_window_width, g_password_window_height},
        {g_band_width, g_band_height},
        {g_screen_width, g_screen_height},
    };
    // Width and height are reduced apart, so the result may match no single window: at 320 x 480
    // it is 266 x 160, the width from the first entry and the height from the password window.
    FramedSize smallest = windows[0];
    for (const FramedSize& window : windows) {
        smallest.width = std::min(smallest.width, window.width);
        smallest.height = std::min(smallest.height, window.height);
    }
    return smallest;
}
