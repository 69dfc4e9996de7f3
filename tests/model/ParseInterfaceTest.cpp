// The loader's reading of each element: titles, parameter bytes, data points,
// and the demo description as a whole.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/ParseInterface.h"
#include "model/ReadElement.h"
#include "tests/model/TreeHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A description with main (iid 1), an icon (iid 2) leading to a window
// (iid 3) that holds the given widget elements (pid 3).
std::string InWindow(const std::string& widgets) {
  // The iids 1 to 3 are taken here. A widget that used one of them would be dropped, because the
  // first element with an iid wins.
  return "<uinterface><main iid=\"1\"><icon iid=\"2\" pid=\"1\">Home</icon>"
         "<window iid=\"3\" pid=\"2\">Room</window>" +
         widgets + "</main></uinterface>";
}

// Owns the tree for one test. The destructor frees it even when a failed ASSERT leaves the test
// early, and copying is barred because two owners would free it twice.
struct Parsed {
  explicit Parsed(const std::string& text) : root(ParseInterface(text.c_str())) {}
  ~Parsed() { FreeInterface(root); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  // Follows the first icon only. A refused text, a main without icons and an icon without a window
  // all give null, so a test needs one check instead of three.
  const UIWindowRecord* Window() const {
    if (root == nullptr || root->m_icon_count == 0) return nullptr;
    return root->m_icons[0].m_window;
  }
  // Null when there is no window or too few widgets. The pointer leads into the tree and is valid
  // only as long as this object lives.
  const UIWidgetRecord* Widget(int index = 0) const {
    const UIWindowRecord* window = Window();
    if (window == nullptr || index >= window->m_widget_count) return nullptr;
    return &window->m_widgets[index];
  }

  UIMenuRecord* root;
};

// Gives the raw bytes of the UTF-16 units in host order, two per unit and without a terminator, so
// u"Zu" makes four bytes. Where the parameters hold a terminated text, the table adds kZeroUnit.
Bytes Units(const std::u16string& text) {
  Bytes bytes(text.size() * 2);
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Joins the pieces of a parameter block in order, with no padding between them.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One element and all that the loader should make of it. Empty params mean that the binding's
// pointer is null, not that it leads to an empty block. There must be at least one point, because
// the test reads points[0].
struct WidgetCase {
  const char* name;
  std::string element;
  int kind;
  std::u16string title;
  Bytes params;
  std::vector<PointId> points;
};

// The order matters, as readers address the points by index: colour at 0, on/off at 1, presets
// from 2 to 13. An element without an onoff child keeps the second point, with -1 as its id.
std::vector<PointId> RgbPoints(int sid, int onoff) {
  std::vector<PointId> points{{KIND_RGB, sid}, {KIND_SWITCH, onoff}};
  for (int preset = 10001; preset <= 10012; ++preset) points.push_back({KIND_RGB_PRESET, preset});
  return points;
}

const Bytes kZeroUnit{0, 0};

// Numbers are stored low byte first. A step of 0.5 is the float 0x3F000000 and gives 00 00 00 3F,
// and the tuner's default step of 0.1 is 0x3DCCCCCD. The colour FF0000 becomes 00 00 FF 00, and a
// missing one reads as FFFFFF. A rev of 257 keeps only its low byte, 1.
std::vector<WidgetCase> WidgetCases() {
  // Absent attributes differ by kind. A thermostat without a step and a scene without a colour get
  // no parameters at all, while a tuner, a gfxinfo or a web element gets defaults. A scene's
  // colour has its top byte set to FF, unlike the colours of gfxinfo and labelinfo. For pswswitch,
  // rev fills the first two bytes and the text follows, closed by a zero unit even when it is
  // empty. Dropdown items are each followed by ";", including the last.
  return {
      {"switch_rev", R"(<switch iid="4" pid="3" sid="12" rev="1">Lamp</switch>)", KIND_SWITCH, u"Lamp", {1},
       {{KIND_SWITCH, 12}}},
      {"switch_no_rev", R"(<switch iid="4" pid="3" sid="12">Lamp</switch>)", KIND_SWITCH, u"Lamp", {0},
       {{KIND_SWITCH, 12}}},
      {"power_rev_truncated", R"(<power iid="4" pid="3" sid="7" rev="257">TV</power>)", KIND_POWER, u"TV", {1},
       {{KIND_POWER, 7}}},
      {"pulse", R"(<pulse iid="4" pid="3" sid="8" rev="0">Bell</pulse>)", KIND_PULSE, u"Bell", {0},
       {{KIND_PULSE, 8}}},
      {"pswswitch_without_psw", R"(<pswswitch iid="4" pid="3" sid="9" rev="1">Alarm</pswswitch>)", KIND_PSWSWITCH,
       u"Alarm", {1, 1, 0, 0}, {{KIND_PSWSWITCH, 9}}},
      {"pswswitch_empty_psw", R"(<pswswitch iid="4" pid="3" sid="9" psw="">Alarm</pswswitch>)", KIND_PSWSWITCH,
       u"Alarm", {0, 0, 0, 0}, {{KIND_PSWSWITCH, 9}}},
      {"pswswitch_with_psw", R"(<pswswitch iid="4" pid="3" sid="9" psw="1ä" rev="2">Alarm</pswswitch>)",
       KIND_PSWSWITCH, u"Alarm", Concat({{2, 2}, Units(u"1ä"), kZeroUnit}), {{KIND_PSWSWITCH, 9}}},
      {"shutter", R"(<shutter iid="4" pid="3" sid="20">Blind</shutter>)", KIND_SHUTTER, u"Blind", {},
       {{KIND_SHUTTER, 20}}},
      {"slider", R"(<slider iid="4" pid="3" sid="21">Dimmer</slider>)", KIND_SLIDER, u"Dimmer", {},
       {{KIND_SLIDER, 21}}},
      {"info", R"(<info iid="4" pid="3" sid="22">Power use</info>)", KIND_INFO, u"Power use", {}, {{KIND_INFO, 22}}},
      {"camera", R"(<camera iid="4" pid="3" sid="23">Door</camera>)", KIND_CAMERA, u"Door", {}, {{KIND_CAMERA, 23}}},
      {"thermo_with_step", R"(<thermo iid="4" pid="3" sid="30" step="0.5"><name>Heat</name></thermo>)", KIND_THERMO,
       u"Heat", {0x00, 0x00, 0x00, 0x3F}, {{KIND_THERMO, 30}}},
      {"thermo_without_step", R"(<thermo iid="4" pid="3" sid="30"><name>Heat</name></thermo>)", KIND_THERMO, u"Heat",
       {}, {{KIND_THERMO, 30}}},
      {"tuner_defaults", R"(<tuner iid="4" pid="3" sid="31">Volume</tuner>)", KIND_TUNER, u"Volume",
       {0xCD, 0xCC, 0xCC, 0x3D, 1, 0, 0, 0}, {{KIND_TUNER, 31}}},
      {"tuner_step_decs", R"(<tuner iid="4" pid="3" sid="31" step="0.5" decs="2">Volume</tuner>)", KIND_TUNER,
       u"Volume", {0x00, 0x00, 0x00, 0x3F, 2, 0, 0, 0}, {{KIND_TUNER, 31}}},
      {"chrthermo", R"(<chrthermo iid="4" pid="3" sid="32"><name>Week</name></chrthermo>)", KIND_CHRTHERMO, u"Week",
       {}, {{KIND_CHRTHERMO, 32}}},
      {"gfxinfo", R"(<gfxinfo iid="4" pid="3" sid="33" color0="FF0000" color1="0x00ff00">Window</gfxinfo>)",
       KIND_GFXINFO, u"Window", {0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00}, {{KIND_GFXINFO, 33}}},
      {"gfxinfo_without_colours", R"(<gfxinfo iid="4" pid="3" sid="33">Window</gfxinfo>)", KIND_GFXINFO, u"Window",
       {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00}, {{KIND_GFXINFO, 33}}},
      {"labelinfo", R"(<labelinfo iid="4" pid="3" sid="34" color0="10" text0="Zu" text1="Offen">Gate</labelinfo>)",
       KIND_LABELINFO, u"Gate",
       Concat({{0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, Units(u"Zu"), kZeroUnit, Units(u"Offen"), kZeroUnit}),
       {{KIND_LABELINFO, 34}}},
      {"labelinfo_without_texts", R"(<labelinfo iid="4" pid="3" sid="34">Gate</labelinfo>)", KIND_LABELINFO, u"Gate",
       Concat({{0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}, kZeroUnit, kZeroUnit}), {{KIND_LABELINFO, 34}}},
      {"dropdown_items", R"(<dropdown iid="4" pid="3" sid="35" ronly="1"><name>Mode</name>)"
                         R"(<parameters><item>A</item><item>B</item></parameters></dropdown>)",
       KIND_DROPDOWN, u"Mode", Concat({{1, 0}, Units(u"A;B;"), kZeroUnit}), {{KIND_DROPDOWN, 35}}},
      // The first item element starts the list; later siblings count whatever
      // their name, empty ones and non-elements are passed over, and a ";"
      // inside a text must not split it.
      {"dropdown_mixed_items", R"(<dropdown iid="4" pid="3" sid="35"><parameters><x>no</x><item>Eco; quiet</item>)"
                               R"(<!--c--><item/><other>Boost</other></parameters></dropdown>)",
       KIND_DROPDOWN, u"", Concat({{0, 0}, Units(u"Eco, quiet;Boost;"), kZeroUnit}), {{KIND_DROPDOWN, 35}}},
      {"dropdown_without_items", R"(<dropdown iid="4" pid="3" sid="35"><name>Mode</name></dropdown>)",
       KIND_DROPDOWN, u"Mode", {0, 0, 0, 0}, {{KIND_DROPDOWN, 35}}},
      {"scene_color", R"(<scene iid="4" pid="3" sid="36" color="123456">Evening</scene>)", KIND_SCENE, u"Evening",
       {0x56, 0x34, 0x12, 0xFF}, {{KIND_SCENE, 36}}},
      {"scene_without_color", R"(<scene iid="4" pid="3" sid="36">Evening</scene>)", KIND_SCENE, u"Evening", {},
       {{KIND_SCENE, 36}}},
      {"web_defaults", R"(<web iid="4" pid="3" sid="37">Chart</web>)", KIND_WEB, u"Chart", {0, 1, 0},
       {{KIND_WEB, 37}}},
      {"web_flags", R"(<web iid="4" pid="3" sid="37" sizefit="1" rotate="0">Chart</web>)", KIND_WEB, u"Chart",
       {1, 0, 0}, {{KIND_WEB, 37}}},
      {"seeker", R"(<seeker iid="4" pid="3" sid1="40" sid2="41">Track</seeker>)", KIND_SEEKER, u"Track", {},
       {{KIND_SEEKER, 40}, {KIND_SEEKER, 41}}},
      {"rgb_with_onoff", R"(<rgb iid="4" pid="3" sid="50"><name>Strip</name><onoff sid="51"/></rgb>)", KIND_RGB,
       u"Strip", {}, RgbPoints(50, 51)},
      {"rgb_without_onoff", R"(<rgb iid="4" pid="3" sid="50"><name>Strip</name></rgb>)", KIND_RGB, u"Strip", {},
       RgbPoints(50, -1)},
      {"widget_without_sid", R"(<switch iid="4" pid="3">Lamp</switch>)", KIND_SWITCH, u"Lamp", {0},
       {{KIND_SWITCH, 0}}},
  };
}

class WidgetTable : public ::testing::TestWithParam<WidgetCase> {};

TEST_P(WidgetTable, ReadsTitleParametersAndPoints) {
  const WidgetCase& c = GetParam();
  // Has to stay alive to the end of the test, since widget points into its tree.
  Parsed parsed(InWindow(c.element));
  const UIWidgetRecord* widget = parsed.Widget();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->m_kind, c.kind);
  // The table's elements all use iid 4 and pid 3, and a new row has to do the same.
  EXPECT_EQ(widget->m_iid, 4);
  EXPECT_EQ(widget->m_pid, 3);
  EXPECT_EQ(widget->m_binding.m_kind, c.kind);
  // The binding repeats the id of its first point. For a seeker that is sid1, and for an rgb
  // element its own sid and not that of its onoff child.
  EXPECT_EQ(widget->m_binding.m_sid, c.points[0].sid);
  EXPECT_EQ(widget->m_binding.m_reserved[0], 0);
  EXPECT_EQ(widget->m_binding.m_reserved[1], 0);
  EXPECT_EQ(Title(widget->m_title), c.title);
  EXPECT_EQ(Params(widget->m_binding), c.params);
  // Params gives the same empty result for a null pointer and for a block of no bytes, so the
  // pointer is compared separately.
  EXPECT_EQ(widget->m_binding.m_params == nullptr, c.params.empty());
  EXPECT_EQ(Points(widget->m_binding), c.points);
  EXPECT_EQ(widget->m_subwindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loader, WidgetTable, ::testing::ValuesIn(WidgetCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The place a title is read from. A plain and a command icon have the same capacity but take the
// title from different parts of the element.
enum class Titled { kIcon, kCommandIcon, kMenu, kWindow, kWidget };

// The text is pasted into the description as XML, so an entity such as &amp; is resolved by the
// parser before the title is measured.
struct TitleCase {
  const char* name;
  Titled record;
  std::string text;
  std::u16string expected;
};

// Works for both std::string and std::u16string, so one repeat count can build the input and the
// expected title.
template <typename Text> Text Repeat(const Text& unit, int count) {
  Text text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// Wraps the text in a record of the given sort and adds the parents it needs. There is always
// exactly one icon under main, which TitleOf relies on. A command icon carries its title in a name
// child, the others as their own text.
std::string Described(Titled record, const std::string& text) {
  const std::string icon = "<icon iid=\"2\" pid=\"1\">Home</icon>";
  switch (record) {
    case Titled::kIcon: return "<icon iid=\"2\" pid=\"1\">" + text + "</icon>";
    case Titled::kCommandIcon: return "<icon iid=\"2\" pid=\"1\" mode=\"1\" sid=\"5\"><name>" + text + "</name></icon>";
    case Titled::kMenu: return icon + "<menu iid=\"3\" pid=\"2\">" + text + "</menu>";
    case Titled::kWindow: return icon + "<window iid=\"3\" pid=\"2\">" + text + "</window>";
    case Titled::kWidget: return icon + "<window iid=\"3\" pid=\"2\"/><info iid=\"4\" pid=\"3\">" + text + "</info>";
  }
  // Reached only with a value outside the enumeration. The compiler still wants a return here.
  return "";
}

// The counterpart of Described, following the same links back. The menu, window and widget are
// used without a null check, so the record must be the one the description was built for.
std::u16string TitleOf(const UIMenuRecord* root, Titled record) {
  const UIIconRecord& icon = root->m_icons[0];
  switch (record) {
    case Titled::kIcon:
    case Titled::kCommandIcon: return icon.m_title;
    case Titled::kMenu: return icon.m_menu->m_title;
    case Titled::kWindow: return icon.m_window->m_title;
    case Titled::kWidget: return icon.m_window->m_widgets[0].m_title;
  }
  // No case expects this title, so falling through would show up as a mismatch.
  return u"?";
}

// The cases come in pairs around each limit: 31 units fit an icon, 63 a menu, 127 a window or a
// widget. One unit more and the title is empty, as it is dropped whole and not cut short.
std::vector<TitleCase> TitleCases() {
  const std::string a_umlaut = "\xC3\xA4";
  // Fifteen of these and one letter make 31 units and fit an icon. Sixteen make 32 and do not,
  // although they are only half as many characters.
  const std::string smiley = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // In invalid_utf8 the byte \xC3 is not followed by a continuation byte, so it alone becomes "?"
  // and the "(" after it is kept. The literal in non_ascii is split because the hex escape would
  // otherwise take the "c" of "che" as another digit.
  return {
      {"icon_31", Titled::kIcon, std::string(31, 'a'), std::u16string(31, u'a')},
      {"icon_32", Titled::kIcon, std::string(32, 'a'), u""},
      {"command_icon_31", Titled::kCommandIcon, std::string(31, 'b'), std::u16string(31, u'b')},
      {"command_icon_32", Titled::kCommandIcon, std::string(32, 'b'), u""},
      {"menu_63", Titled::kMenu, std::string(63, 'm'), std::u16string(63, u'm')},
      {"menu_64", Titled::kMenu, std::string(64, 'm'), u""},
      {"window_127", Titled::kWindow, std::string(127, 'w'), std::u16string(127, u'w')},
      {"window_128", Titled::kWindow, std::string(128, 'w'), u""},
      {"widget_127", Titled::kWidget, std::string(127, 'x'), std::u16string(127, u'x')},
      {"widget_128", Titled::kWidget, std::string(128, 'x'), u""},
      // Capacity counts UTF-16 units, not bytes.
      {"widget_127_two_byte_characters", Titled::kWidget, Repeat(a_umlaut, 127), Repeat(std::u16string(u"ä"), 127)},
      {"menu_64_two_byte_characters", Titled::kMenu, Repeat(a_umlaut, 64), u""},
      {"icon_31_units_with_pairs", Titled::kIcon, Repeat(smiley, 15) + "a", Repeat(std::u16string(u"😀"), 15) + u"a"},
      {"icon_32_units_with_pairs", Titled::kIcon, Repeat(smiley, 16), u""},
      {"non_ascii", Titled::kWindow, "K\xC3\xBC" "che", u"Küche"},
      {"invalid_utf8", Titled::kWindow, "Bad \xC3( text", u"Bad ?( text"},
      {"entity", Titled::kWindow, "Salt &amp; pepper", u"Salt & pepper"},
  };
}

class TitleTable : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTable, KeepsOnlyTitlesThatFitTheirCapacity) {
  const TitleCase& c = GetParam();
  Parsed parsed("<uinterface><main iid=\"1\">" + Described(c.record, c.text) + "</main></uinterface>");
  ASSERT_NE(parsed.root, nullptr);
  // TitleOf reads icon 0 without checking, so the count is settled first.
  ASSERT_EQ(parsed.root->m_icon_count, 1);
  EXPECT_EQ(TitleOf(parsed.root, c.record), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Loader, TitleTable, ::testing::ValuesIn(TitleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a mode the icon takes its own text as title and has no command. Mode 1 takes the name
// child, ignores the text beside it and makes a command from sid. With mode 2 neither text is
// used, and the sid is ignored.
TEST(LoaderIcons, ModeDecidesTitleAndCommand) {
  Parsed parsed(
      "<uinterface><main iid=\"1\">"
      "<icon iid=\"2\" pid=\"1\" index=\"4\" color=\"FF8000\">Lights</icon>"
      "<icon iid=\"3\" pid=\"1\" mode=\"1\" sid=\"77\" color=\"FFFFFFFF\"><name>All off</name>ignored</icon>"
      "<icon iid=\"4\" pid=\"1\" mode=\"2\" sid=\"78\">Nothing<name>Nothing</name></icon>"
      "</main></uinterface>");
  ASSERT_NE(parsed.root, nullptr);
  ASSERT_EQ(parsed.root->m_icon_count, 3);
  const UIIconRecord* icons = parsed.root->m_icons;

  EXPECT_EQ(Title(icons[0].m_title), u"Lights");
  EXPECT_EQ(icons[0].m_index, 4);
  EXPECT_EQ(icons[0].m_color, 0xFF8000u);
  EXPECT_EQ(icons[0].m_command, nullptr);

  EXPECT_EQ(Title(icons[1].m_title), u"All off");
  // Eight digits keep their top byte. This value is distinct from the default FFFFFF that the
  // third icon gets.
  EXPECT_EQ(icons[1].m_color, 0xFFFFFFFFu);
  ASSERT_NE(icons[1].m_command, nullptr);
  EXPECT_EQ(icons[1].m_command->m_kind, KIND_COMMAND);
  EXPECT_EQ(icons[1].m_command->m_sid, 77);
  // The command has a single point, which has the same kind and id as the binding itself.
  EXPECT_EQ(Points(*icons[1].m_command), (std::vector<PointId>{{KIND_COMMAND, 77}}));
  EXPECT_EQ(icons[1].m_command->m_params, nullptr);

  EXPECT_EQ(Title(icons[2].m_title), u"");
  EXPECT_EQ(icons[2].m_command, nullptr);
  EXPECT_EQ(icons[2].m_color, 0xFFFFFFu);
  EXPECT_EQ(icons[2].m_index, 0);
}

TEST(LoaderColours, ReadsHexadecimalLikeAStreamButSaturatesToNoColour) {
  // Reading stops at the first character that is no hexadecimal digit, so "12zz" gives 0x12, while
  // "zz" has no digit and gives the default. A bare "0x" counts as zero. The size of the number
  // decides and not its length: "000000000FF" is 0xFF, but "123456789" needs more than 32 bits and
  // falls back to FFFFFF, as does a negative number.
  const struct {
    const char* text;
    uint32_t colour;
  } cases[] = {
      {nullptr, 0xFFFFFF}, {"", 0xFFFFFF},        {"FF0000", 0xFF0000},     {"0x00ff00", 0x00FF00},
      {"  1a", 0x1A},      {"12zz", 0x12},        {"zz", 0xFFFFFF},         {"0x", 0},
      {"FFFFFFFF", 0xFFFFFFFF}, {"000000000FF", 0xFF}, {"123456789", 0xFFFFFF}, {"-1", 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadColor(c.text), c.colour) << (c.text ? c.text : "(null)");
}

// The first switch comes before its window 30, which hangs under switch 22, and that comes later
// still. The loader can therefore link only once all elements are known. Document order decides
// just the order among siblings, such as icons 10 and 11.
TEST(LoaderTree, LinksByIdsInDocumentOrder) {
  // Elements are siblings; the tree comes from iid and pid alone.
  Parsed parsed(
      "<uinterface><main iid=\"100\">"
      "<switch iid=\"31\" pid=\"30\" sid=\"1\">Second window's switch</switch>"
      "<window iid=\"20\" pid=\"10\">Living room</window>"
      "<icon iid=\"10\" pid=\"100\">Rooms</icon>"
      "<info iid=\"21\" pid=\"20\" sid=\"2\">Temperature</info>"
      "<window iid=\"30\" pid=\"22\">Details</window>"
      "<icon iid=\"11\" pid=\"100\">More</icon>"
      "<menu iid=\"40\" pid=\"11\">Sub</menu>"
      "<icon iid=\"41\" pid=\"40\">Inner</icon>"
      "<switch iid=\"22\" pid=\"20\" sid=\"3\">Lamp</switch>"
      "</main></uinterface>");
  ASSERT_NE(parsed.root, nullptr);
  EXPECT_EQ(parsed.root->m_iid, 100);
  EXPECT_EQ(parsed.root->m_pid, 0);
  EXPECT_EQ(parsed.root->m_kind, KIND_MENU);
  ASSERT_EQ(parsed.root->m_icon_count, 2);
  const UIIconRecord& rooms = parsed.root->m_icons[0];
  const UIIconRecord& more = parsed.root->m_icons[1];
  ASSERT_NE(rooms.m_window, nullptr);
  EXPECT_EQ(rooms.m_menu, nullptr);
  const UIWindowRecord& living = *rooms.m_window;
  // A window opened from an icon has no owner.
  EXPECT_EQ(living.m_owner, nullptr);
  ASSERT_EQ(living.m_widget_count, 2);
  // Iid 21 comes before 22 in the text. The switch at the very top is not here, because its pid
  // names the other window.
  EXPECT_EQ(Title(living.m_widgets[0].m_title), u"Temperature");
  EXPECT_EQ(Title(living.m_widgets[1].m_title), u"Lamp");
  const UIWindowRecord* details = living.m_widgets[1].m_subwindow;
  ASSERT_NE(details, nullptr);
  // The owner is the window that holds the widget, not the widget the subwindow hangs under.
  EXPECT_EQ(details->m_owner, &living);
  ASSERT_EQ(details->m_widget_count, 1);
  EXPECT_EQ(Title(details->m_widgets[0].m_title), u"Second window's switch");
  ASSERT_NE(more.m_menu, nullptr);
  EXPECT_EQ(more.m_window, nullptr);
  ASSERT_EQ(more.m_menu->m_icon_count, 1);
  EXPECT_EQ(Title(more.m_menu->m_icons[0].m_title), u"Inner");
  EXPECT_EQ(more.m_menu->m_icons[0].m_window, nullptr);
}

TEST(LoaderTree, MissingPiecesGiveNullOrEmpty) {
  const size_t before = RegisteredPoints();
  // Besides a null pointer and empty or plain text, there are two well-formed descriptions with a
  // wrong element name, once at the top and once in place of main.
  const char* refused[] = {
      nullptr,
      "",
      "<other><main iid=\"1\"><switch iid=\"2\" pid=\"1\" sid=\"1\"/></main></other>",
      "<uinterface><notmain iid=\"1\"><switch iid=\"2\" pid=\"1\" sid=\"1\"/></notmain></uinterface>",
      "not xml at all",
  };
  for (const char* text : refused) {
    EXPECT_EQ(ParseInterface(text), nullptr) << (text ? text : "(null)");
    // Two of the texts contain a switch, whose point would show up here if the loader had read
    // that far.
    EXPECT_EQ(RegisteredPoints(), before);
  }
  // Main is enough for a tree, even with no iid and no children. The root then has iid 0, and its
  // icon array stays null with a count of 0.
  Parsed empty("<uinterface><main/></uinterface>");
  ASSERT_NE(empty.root, nullptr);
  EXPECT_EQ(empty.root->m_iid, 0);
  EXPECT_EQ(empty.root->m_icon_count, 0);
  EXPECT_EQ(empty.root->m_icons, nullptr);

  // A window without widgets keeps a null array.
  Parsed bare("<uinterface><main iid=\"1\"><icon iid=\"2\" pid=\"1\"/><window iid=\"3\" pid=\"2\"/></main></uinterface>");
  ASSERT_NE(bare.Window(), nullptr);
  EXPECT_EQ(bare.Window()->m_widgets, nullptr);
  EXPECT_EQ(bare.Window()->m_widget_count, 0);
}

TEST(LoaderTree, ElementWithoutIdsIsDroppedBeforeItsPointsExist) {
  const size_t before = RegisteredPoints();
  // A missing iid or pid reads as 0, and no element here has that id. The fourth element has both
  // ids but a name that the loader doesn't know.
  Parsed parsed(InWindow("<switch iid=\"4\" sid=\"9\">No pid</switch><switch pid=\"3\" sid=\"9\">No iid</switch>"
                         "<switch iid=\"5\" pid=\"3\" sid=\"9\">Kept</switch><unknownthing iid=\"6\" pid=\"3\"/>"));
  ASSERT_NE(parsed.Window(), nullptr);
  ASSERT_EQ(parsed.Window()->m_widget_count, 1);
  EXPECT_EQ(Title(parsed.Window()->m_widgets[0].m_title), u"Kept");
  // Three switches name sid 9, but only the kept one has a point. The count is taken while the
  // tree is still alive.
  EXPECT_EQ(RegisteredPoints(), before + 1);
}

std::string ReadDemo() {
  std::ifstream in(std::string(ZV_DATA_DIR) + "/demo.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DemoDescription, UsesEveryKindAndEveryLink) {
  const std::string text = ReadDemo();
  // ReadDemo gives an empty string when the file can't be opened, so a missing file is reported
  // here and not as a failed parse.
  ASSERT_FALSE(text.empty());
  const size_t before = RegisteredPoints();
  Parsed parsed(text);
  ASSERT_NE(parsed.root, nullptr);
  EXPECT_EQ(RegisteredPoints() - before, PointsInTree(parsed.root));

  std::set<int> kinds;
  int commands = 0, sub_menus = 0, sub_windows = 0, untinted = 0, rgb_without_onoff = 0;
  int longest_menu = 0, longest_widget = 0;
  bool non_ascii = false;
  TreeVisitor visitor;
  visitor.menu = [&](const UIMenuRecord& m) {
    kinds.insert(m.m_kind);
    longest_menu = std::max<int>(longest_menu, static_cast<int>(Title(m.m_title).size()));
    for (int i = 0; i < m.m_icon_count; ++i) {
      const UIIconRecord& icon = m.m_icons[i];
      kinds.insert(icon.m_kind);
      // The comparison is done before the addition, so each of these lines adds 1 or 0.
      commands += icon.m_command != nullptr;
      sub_menus += icon.m_menu != nullptr;
      // This colour has to be written out as eight digits in the file. An icon without a colour
      // reads as FFFFFF and is not counted.
      untinted += icon.m_color == 0xFFFFFFFFu;
    }
  };
  visitor.window = [&](const UIWindowRecord& w) {
    kinds.insert(w.m_kind);
    for (char16_t unit : Title(w.m_title)) non_ascii |= unit > 0x7F;
    for (int i = 0; i < w.m_widget_count; ++i) {
      const UIWidgetRecord& widget = w.m_widgets[i];
      kinds.insert(widget.m_kind);
      longest_widget = std::max<int>(longest_widget, static_cast<int>(Title(widget.m_title).size()));
      sub_windows += widget.m_subwindow != nullptr;
      // Point 1 of an rgb widget is its on/off point, and -1 marks an element without an onoff
      // child.
      if (widget.m_kind == KIND_RGB) rgb_without_onoff += widget.m_binding.m_points[1]->GetSid() == -1;
    }
  };
  visitor.Walk(parsed.root);

  for (int kind = KIND_ICON; kind <= KIND_WEB; ++kind) {
    // These two kinds belong to bindings and points. The visitor collects the kinds of menus,
    // icons, windows and widgets, so it would never meet them.
    if (kind == KIND_COMMAND || kind == KIND_RGB_PRESET) continue;
    EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
  }
  EXPECT_GE(parsed.root->m_icon_count, 8);
  EXPECT_GE(commands, 1);
  EXPECT_GE(sub_menus, 1);
  EXPECT_GE(sub_windows, 1);
  EXPECT_GE(untinted, 1);
  // Exactly one, so the demo shows the case without an onoff child just once.
  EXPECT_EQ(rgb_without_onoff, 1);
  // The titles nobody reads fill their limits; the shown ones fit their rows.
  EXPECT_EQ(longest_menu, 63);
  // This is the longest title a widget can keep. One unit more would leave the title empty, and
  // the maximum would drop instead of rising.
  EXPECT_EQ(longest_widget, 127);
  EXPECT_TRUE(non_ascii);
}

}  // namespace
