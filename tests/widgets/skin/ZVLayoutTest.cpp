// The layout metrics for the screen sizes the client meets, one row per size,
// run one after another in one process (ComputeLayout starts afresh each time).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "widgets/skin/ZVLayout.h"

namespace {

// Runs ComputeLayout for a series of screen sizes and compares the global metrics, file names and
// title it leaves behind. The globals are the only channel between the computation and the checks,
// so ComputeLayout has to run before anything is read, SmallestFramedWindow included. This map
// ties each metric's name to the address of its global, which lets a table row name just the
// metrics it wants to pin and lets a failure print the name.
std::map<std::string, int*> IntValues() {
    // Addresses rather than values: one map built before the loop still reads the current numbers
    // after every ComputeLayout. A metric used in kCases has to be listed here first.
    return {
        {"g_screen_width", &g_screen_width}, {"g_screen_height", &g_screen_height},
        {"g_font_size", &g_font_size}, {"g_value_font_size", &g_value_font_size},
        {"g_control_inset", &g_control_inset}, {"g_menu_cell_width", &g_menu_cell_width},
        {"g_menu_cell_height", &g_menu_cell_height}, {"g_back_width", &g_back_width},
        {"g_back_height", &g_back_height}, {"g_window_left", &g_window_left},
        {"g_window_top", &g_window_top}, {"g_window_width", &g_window_width},
        {"g_window_height", &g_window_height}, {"g_settings_width", &g_settings_width},
        {"g_settings_height", &g_settings_height}, {"g_login_width", &g_login_width},
        {"g_login_height", &g_login_height}, {"g_login_check_width", &g_login_check_width},
        {"g_password_window_width", &g_password_window_width},
        {"g_password_window_height", &g_password_window_height},
        {"g_band_width", &g_band_width}, {"g_band_height", &g_band_height},
        {"g_keyboard_width", &g_keyboard_width}, {"g_keyboard_height", &g_keyboard_height},
        {"g_key_width", &g_key_width}, {"g_key_height", &g_key_height},
        {"g_switch_width", &g_switch_width}, {"g_switch_height", &g_switch_height},
        {"g_scene_width", &g_scene_width}, {"g_scene_height", &g_scene_height},
        {"g_slider_width", &g_slider_width}, {"g_slider_height", &g_slider_height},
        {"g_shutter_width", &g_shutter_width}, {"g_shutter_height", &g_shutter_height},
        {"g_thermo_width", &g_thermo_width}, {"g_thermo_height", &g_thermo_height},
        {"g_seeker_width", &g_seeker_width}, {"g_label_width", &g_label_width},
        {"g_label_height", &g_label_height}, {"g_dropdown_width", &g_dropdown_width},
        {"g_dropdown_height", &g_dropdown_height}, {"g_rgb_width", &g_rgb_width},
        {"g_rgb_height", &g_rgb_height}, {"g_rgb_inner_width", &g_rgb_inner_width},
        {"g_rgb_part_width", &g_rgb_part_width}, {"g_spectrum_height", &g_spectrum_height},
        {"g_drag_threshold", &g_drag_threshold}, {"g_click_slop", &g_click_slop},
        {"g_overshoot_base", &g_overshoot_base}, {"g_anim_base_ms", &g_anim_base_ms},
        {"g_inertia_ms", &g_inertia_ms},
    };
}

// One screen size with the metrics pinned for it. The expected map may be partial: a metric left
// out of a row is simply not compared at that size.
struct LayoutCase {
    int width, height;
    std::map<std::string, int> expected;
    // Selects the file names expected: true for the "_big" skin files, false for the plain ones.
    bool big;
};

// Order matters, because the last row repeats 320x480 to catch values left over from the large
// screens before it. The numbers of a row hang together: at 320x480 the window spans 52 + 266 =
// 318, leaving 2 pixels on the right, and at 480x800 it spans 78 + 398 = 476, leaving 4. Heights
// taken as a fraction of the screen are cut, not rounded: 800 x 0.267 = 213.6 gives a spectrum of
// 213.
const std::vector<LayoutCase> kCases = {
    {320, 480,
     {{"g_switch_width", 64}, {"g_switch_height", 60}, {"g_shutter_width", 126},
      {"g_slider_width", 126}, {"g_spectrum_height", 128}, {"g_rgb_width", 262},
      {"g_rgb_height", 419}, {"g_settings_width", 312}, {"g_keyboard_height", 192},
      {"g_key_width", 32}, {"g_key_height", 46}, {"g_seeker_width", 94}, {"g_font_size", 14},
      {"g_value_font_size", 22}, {"g_window_width", 266}, {"g_window_height", 476},
      {"g_window_left", 52}, {"g_window_top", 2}, {"g_login_width", 312},
      {"g_login_check_width", 26}, {"g_dropdown_height", 20}, {"g_dropdown_width", 160},
      {"g_label_width", 126}, {"g_thermo_width", 142}, {"g_scene_height", 60},
      {"g_drag_threshold", 10}, {"g_click_slop", 5}, {"g_overshoot_base", 75},
      {"g_anim_base_ms", 2000}, {"g_inertia_ms", 1000}, {"g_control_inset", 4},
      {"g_password_window_width", 300}, {"g_password_window_height", 160}, {"g_band_width", 280},
      {"g_band_height", 240}},
     false},
    // 640 itself keeps the normal sizes; 641 is a large screen.
    {400, 640,
     {{"g_font_size", 14}, {"g_menu_cell_width", 100}, {"g_window_width", 346},
      {"g_password_window_height", 160}},
     false},
    {400, 641,
     {{"g_font_size", 18}, {"g_password_window_height", 240}, {"g_value_font_size", 28}, {"g_menu_cell_width", 150},
      {"g_menu_cell_height", 153}, {"g_back_width", 73}, {"g_back_height", 67},
      {"g_window_left", 78}, {"g_window_width", 318}, {"g_rgb_width", 314},
      {"g_rgb_inner_width", 342}, {"g_login_height", 375}, {"g_settings_height", 330},
      {"g_control_inset", 6}, {"g_dropdown_height", 30}, {"g_login_check_width", 39}},
     true},
    {480, 800,
     {{"g_font_size", 18}, {"g_value_font_size", 28}, {"g_thermo_width", 184},
      {"g_shutter_width", 163}, {"g_label_width", 126}, {"g_seeker_width", 122},
      {"g_window_left", 78}, {"g_window_width", 398}, {"g_rgb_width", 394},
      {"g_rgb_inner_width", 422}, {"g_rgb_part_width", 422}, {"g_switch_height", 100},
      {"g_spectrum_height", 213}, {"g_rgb_height", 504}, {"g_thermo_height", 100},
      {"g_slider_height", 100}, {"g_password_window_width", 460}, {"g_password_window_height", 240},
      {"g_band_width", 440}, {"g_band_height", 400}},
     true},
    {300, 480, {{"g_shutter_width", 118}, {"g_label_width", 118}, {"g_slider_width", 118}}, false},
    // Single-precision factors: 0.267 gives 266, not 267; 400 x 0.24 gives 95.
    {600, 1000, {{"g_spectrum_height", 266}, {"g_keyboard_height", 400}, {"g_key_height", 95}},
     true},
    // Back to the default after large screens: nothing stays scaled.
    {320, 480, {{"g_font_size", 14}, {"g_window_left", 52}, {"g_thermo_width", 142}}, false},
};

// The screen size, file names and title are checked for every row, the other metrics only where
// the row names them.
TEST(ComputeLayoutTest, TableOfScreenSizes) {
    const auto values = IntValues();
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ComputeLayout(c.width, c.height);
        EXPECT_EQ(g_screen_width, c.width);
        EXPECT_EQ(g_screen_height, c.height);
        for (const auto& [name, value] : c.expected) {
            // A name missing from the map ends the test here with that name in the message;
            // without this check, at() below would throw instead.
            ASSERT_TRUE(values.count(name)) << name;
            EXPECT_EQ(*values.at(name), value) << name;
        }
        EXPECT_STREQ(g_font_file, "Helvetica.ttf");
        EXPECT_STREQ(g_bold_font_file, "HelveticaBold.ttf");
        // Only the skin and menu files change with the screen; both font files keep one name at
        // every size.
        const std::string suffix = c.big ? "_big" : "";
        EXPECT_EQ(std::string(g_win_xml_file), "win" + suffix + ".xml");
        EXPECT_EQ(std::string(g_win_image_file), "win_elements" + suffix + ".vpg");
        EXPECT_EQ(std::string(g_func_xml_file), "func" + suffix + ".xml");
        EXPECT_EQ(std::string(g_func_image_file), "icons_func" + suffix + ".vpg");
        EXPECT_EQ(std::string(g_menu_up_file), "icons_menu_up" + suffix + ".vpg");
        EXPECT_EQ(std::string(g_menu_down_file), "icons_menu_down" + suffix + ".vpg");
        EXPECT_EQ(std::u16string(g_title), u"v1.8.1");
    }
}

// Copies taken before the large-screen step keep the normal value; the
// copies of the switch height follow the screen.
TEST(ComputeLayoutTest, CopiesFollowTheirSources) {
    // Same width, with one height on each side of the 640 limit, so only the large-screen step and
    // the height itself can make a difference.
    for (int height : {480, 800}) {
        ComputeLayout(480, height);
        EXPECT_EQ(g_scene_width, g_switch_width);
        EXPECT_EQ(g_scene_height, g_switch_height);
        EXPECT_EQ(g_shutter_height, g_switch_height);
        EXPECT_EQ(g_label_height, g_switch_height);
        // A literal, since the label keeps 126 on the large screen too, while the table has the
        // shutter growing from 126 at 320x480 to 163 at 480x800.
        EXPECT_EQ(g_label_width, 126);
        EXPECT_EQ(g_key_width, g_keyboard_width / 10);
        // The fixed parts add up to 291 and only the spectrum varies: 128 + 291 = 419 at height
        // 480, 213 + 291 = 504 at height 800.
        EXPECT_EQ(g_rgb_height, 41 + g_spectrum_height + 64 + 132 + 54);
    }
}

// The narrowest framed window is the menu's; the lowest is the password
// window, or the band on a screen low enough to make it lower still.
TEST(ComputeLayoutTest, SmallestFramedWindowTakesWidthAndHeightApart) {
    // Width and height are minima taken separately, so the pair need not be the size of one real
    // window. At 320x300 the band is half the screen, 150, and goes below the password window's
    // 160; at 480x800 the band is 400 and the password window's 240 wins.
    const struct {
        int width, height;
        FramedSize smallest;
    } cases[] = {
        {320, 480, {266, 160}},
        {480, 800, {398, 240}},
        {400, 641, {318, 240}},
        {320, 300, {266, 150}},
    };
    for (const auto& c : cases) {
        ComputeLayout(c.width, c.height);
        // Takes no arguments and depends on the layout computed just before, so the two calls must
        // stay in this order.
        const FramedSize smallest = SmallestFramedWindow();
        EXPECT_EQ(smallest.width, c.smallest.width) << c.width << "x" << c.height;
        EXPECT_EQ(smallest.height, c.smallest.height) << c.width << "x" << c.height;
    }
}

// The title is rewritten whole: text appended to it by the login flow does
// not survive a new computation.
TEST(ComputeLayoutTest, TitleIsTheVersionText) {
    ComputeLayout(320, 480);
    // The version text fills indexes 0 to 5, so this overwrites its terminator and the next line
    // writes one past it. The title must not be read as a string until ComputeLayout has run
    // again.
    g_title[6] = u'x';
    g_title[7] = u'y';
    ComputeLayout(320, 480);
    EXPECT_EQ(std::u16string(g_title), u"v1.8.1");
    // The string comparison stops at the terminator in index 6, so a leftover 'y' behind it would
    // go unnoticed without this check.
    EXPECT_EQ(g_title[7], u'\0');
}

}  // namespace
