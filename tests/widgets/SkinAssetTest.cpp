// The skins the build draws into the data folder, every form: each loads
// through the client's own loaders (GLTex, VImage, the tagged-text reader),
// each rectangle lies inside its picture, the textual reader finds what an XML
// parser finds at the same paths, and each sprite fits the control that draws
// it at the screen sizes the form serves.
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/VImage.h"
#include "tests/support/GLTestContext.h"
#include "tools/skinpack/SkinManifest.h"
#include "widgets/ZVWinSkin.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Rect {
  int x = 0, y = 0, x1 = 0, y1 = 0;
  int W() const { return x1 - x; }
  int H() const { return y1 - y; }
};

// One leaf: its path with the occurrence of every name ("rows/row#1/x").
struct Leaf {
  std::string path;
  int value = 0;
  bool operator==(const Leaf& o) const { return path == o.path && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Leaf& l) { return os << l.path << "=" << l.value; }

std::string Step(const std::string& parent, const TiXmlElement* e, std::map<std::string, int>* seen) {
  std::string name = e->Value();
  int n = (*seen)[name]++;
  return (parent.empty() ? "" : parent + "/") + name + (n ? "#" + std::to_string(n) : "");
}

// What an XML parser finds, in document order.
void ParserLeaves(const TiXmlElement* node, const std::string& path, std::vector<Leaf>* out) {
  std::map<std::string, int> seen;
  for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = Step(path, c, &seen);
    if (c->FirstChildElement()) {
      ParserLeaves(c, p, out);
    } else {
      out->push_back({p, VSystem::ToInt(c->GetText() ? c->GetText() : "")});
    }
  }
}

// What the widgets read: a container's text becomes a document of its own,
// asked for each child by name in file order, as the skin loaders do.
void ReaderLeaves(VTagDocument* doc, const TiXmlElement* shape, const std::string& path,
                  std::vector<Leaf>* out) {
  std::map<std::string, int> seen;
  for (const TiXmlElement* c = shape->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = Step(path, c, &seen);
    std::string text = doc->GetValue(c->Value());
    if (c->FirstChildElement()) {
      VTagDocument inner;
      inner.SetText(text);
      ReaderLeaves(&inner, c, p, out);
    } else {
      out->push_back({p, VSystem::ToInt(text)});
    }
  }
}

// Element paths without leaves named x, y, x1, y1 under a rectangle.
void ElementPaths(const TiXmlElement* node, const std::string& path, std::vector<std::string>* out) {
  for (const TiXmlElement* c = node->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string p = (path.empty() ? "" : path + "/") + c->Value();
    out->push_back(p);
    ElementPaths(c, p, out);
  }
}

struct Skin {
  std::string xml, png;
  TiXmlDocument parsed;
  std::vector<Leaf> leaves;

  int Value(const std::string& path) const {
    for (const Leaf& l : leaves)
      if (l.path == path) return l.value;
    ADD_FAILURE() << "no " << path;
    return 0;
  }
  Rect At(const std::string& path) const {
    return {Value(path + "/x"), Value(path + "/y"), Value(path + "/x1"), Value(path + "/y1")};
  }
  // Every element holding x, y, x1 and y1.
  std::vector<std::pair<std::string, Rect>> Rects() const {
    std::vector<std::pair<std::string, Rect>> out;
    for (const Leaf& l : leaves) {
      if (l.path.size() < 3 || l.path.compare(l.path.size() - 3, 3, "/y1") != 0) continue;
      std::string p = l.path.substr(0, l.path.size() - 3);
      out.emplace_back(p, At(p));
    }
    return out;
  }
};

struct Form {
  std::string manifest;  // under data/art
  std::string form;
};

const Form kForms[] = {
    {"win/win.skin", "normal"},
    {"win/win.skin", "big"},
    {"func/func.skin", "normal"},
    {"func/func.skin", "big"},
    {"keyboard/keyboard.skin", "normal"},
    {"keyboard/keyboard.skin", "big"},
    {"rgb/rgb.skin", "normal"},
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.manifest << " " << f.form; }

std::string Name(const ::testing::TestParamInfo<Form>& info) {
  std::string m = info.param.manifest.substr(0, info.param.manifest.find('/'));
  return m + "_" + info.param.form;
}

class SkinAssetTest : public zvtest::GLTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    zvtest::GLTest::SetUp();
    skinpack::SkinManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(std::string(ZV_SOURCE_DIR "/data/art/") + GetParam().manifest, &error)) << error;
    const skinpack::SkinForm* form = manifest.FindForm(GetParam().form);
    ASSERT_NE(form, nullptr);
    m_skin.xml = std::string(ZV_DATA_DIR "/") + form->xmlFile;
    m_skin.png = std::string(ZV_DATA_DIR "/") + form->pngFile;
    m_root = manifest.Root();
    ASSERT_TRUE(m_skin.parsed.LoadFile(m_skin.xml.c_str())) << m_skin.xml << ": " << m_skin.parsed.ErrorDesc();
    ASSERT_NE(m_skin.parsed.RootElement(), nullptr);
    ParserLeaves(m_skin.parsed.RootElement(), "", &m_skin.leaves);
  }

  Skin m_skin;
  std::string m_root;
};

TEST_P(SkinAssetTest, LoadsThroughTheClientsLoadersAndEveryRectangleLiesInside) {
  VImage image;
  ASSERT_TRUE(image.Load(m_skin.png.c_str())) << m_skin.png;
  GLTex tex;
  ASSERT_TRUE(tex.Open(m_skin.png)) << m_skin.png;
  EXPECT_NE(tex.GetTexture(), 0u);
  EXPECT_EQ(int(tex.GetImageWidth()), image.GetWidth());
  EXPECT_EQ(int(tex.GetImageHeight()), image.GetHeight());
  EXPECT_GE(int(tex.GetTexWidth()), image.GetWidth());
  EXPECT_GE(int(tex.GetTexHeight()), image.GetHeight());
  auto rects = m_skin.Rects();
  ASSERT_FALSE(rects.empty());
  for (const auto& [path, r] : rects) {
    SCOPED_TRACE(path);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_GT(r.W(), 0);
    EXPECT_GT(r.H(), 0);
    EXPECT_LE(r.x1, image.GetWidth());
    EXPECT_LE(r.y1, image.GetHeight());
  }
  tex.Release();
}

TEST_P(SkinAssetTest, TextualReaderFindsWhatAParserFinds) {
  EXPECT_EQ(std::string(m_skin.parsed.RootElement()->Value()), m_root);
  VTagDocument doc;
  ASSERT_TRUE(doc.LoadText(m_skin.xml));
  VTagDocument content;
  content.SetText(doc.GetValue(m_root));
  std::vector<Leaf> read;
  ReaderLeaves(&content, m_skin.parsed.RootElement(), "", &read);
  EXPECT_EQ(read, m_skin.leaves);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinAssetTest, ::testing::ValuesIn(kForms), Name);

// The window skin: the element tree the widgets read, and sprite sizes that
// fit the controls at 320 x 480 (normal) and 480 x 800 (big).
struct WinSizes {
  const char* form;
  int bar;           // title bar: a login arrow button's height
  int down;          // bottom band: the client bottom in a framed window
  int checkWidth;    // login check boxes
  int dropdown;      // drop-down height
  int row;           // switch control height, the row that holds it
  int arrowWidth;    // login arrow button: login width / 4
  int fontSize;
};

void PrintTo(const WinSizes& s, std::ostream* os) { *os << s.form; }

const WinSizes kWinSizes[] = {
    {"normal", 28, 12, 26, 20, 60, (320 - 8) / 4, 14},
    {"big", 42, 18, 39, 30, 100, (480 - 8) / 4, 18},
};

class WinSkinTest : public ::testing::TestWithParam<WinSizes> {
 protected:
  void SetUp() override {
    m_xml = std::string(ZV_DATA_DIR "/") + (GetParam().form == std::string("big") ? "win_big.xml" : "win.xml");
    ASSERT_TRUE(m_skin.parsed.LoadFile(m_xml.c_str())) << m_xml;
    ParserLeaves(m_skin.parsed.RootElement(), "", &m_skin.leaves);
  }
  std::string m_xml;
  Skin m_skin;
};

TEST_P(WinSkinTest, TheWidgetsReaderFindsWhatAParserFinds) {
  ZVWinRects read;
  ASSERT_TRUE(ZVReadWinSkinFile(m_xml, &read));
  std::map<std::string, int> seen;
  for (int part = 0; part < WIN_PART_COUNT; ++part) {
    std::string path = ZVWinPartPath(part);
    int n = seen[path]++;
    Rect want = m_skin.At(n ? path + "#" + std::to_string(n) : path);
    const ZVSkinRect& got = read.rect[part];
    EXPECT_EQ((std::vector<int>{got.x, got.y, got.x1, got.y1}),
              (std::vector<int>{want.x, want.y, want.x1, want.y1}))
        << path;
  }
  EXPECT_EQ(read.scrollColor[0], m_skin.Value("scroll/color/r"));
  EXPECT_EQ(read.scrollColor[3], m_skin.Value("scroll/color/a"));
  EXPECT_EQ(read.closePos.x, m_skin.Value("close/pos/x"));
  EXPECT_EQ(read.closePos.y, m_skin.Value("close/pos/y"));
  EXPECT_EQ(read.expandPos.x, m_skin.Value("expand/pos/x"));
  EXPECT_EQ(read.expandPos.y, m_skin.Value("expand/pos/y"));
}

TEST_P(WinSkinTest, HoldsExactlyTheElementsTheWidgetsReadInTheirOrder) {
  std::vector<std::string> paths;
  ElementPaths(m_skin.parsed.RootElement(), "", &paths);
  std::vector<std::string> rectless;
  for (const std::string& p : paths) {
    const std::string tail = p.substr(p.rfind('/') + 1);
    bool rectLeaf = tail == "x" || tail == "y" || tail == "x1" || tail == "y1";
    if (!rectLeaf || p.find("/pos/") != std::string::npos) rectless.push_back(p);
  }
  const std::vector<std::string> expected = {
      "up", "up/corner", "up/strip", "down", "down/corner", "down/strip",
      "scroll", "scroll/up", "scroll/color", "scroll/color/r", "scroll/color/g", "scroll/color/b",
      "scroll/color/a", "close", "close/pos", "close/pos/x", "close/pos/y",
      "rows", "rows/row", "rows/row", "expand", "expand/pos", "expand/pos/x", "expand/pos/y",
      "button", "button/corner", "check_box", "check_box/box", "check_box/radio", "check_box/check",
      "check_box/check_star", "combo_box", "combo_box/up", "combo_box/down",
      "lrplus", "lrplus/arrow_up", "lrplus/arrow_down", "lrplus/plus_up", "lrplus/plus_down"};
  EXPECT_EQ(rectless, expected);
  EXPECT_EQ(m_skin.Rects().size(), 20u);
  // close and expand: own rectangle first, then pos.
  for (const char* e : {"close", "expand"}) {
    const TiXmlElement* el = m_skin.parsed.RootElement()->FirstChildElement(e);
    ASSERT_NE(el, nullptr);
    std::vector<std::string> order;
    for (const TiXmlElement* c = el->FirstChildElement(); c; c = c->NextSiblingElement()) order.push_back(c->Value());
    EXPECT_EQ(order, (std::vector<std::string>{"x", "y", "x1", "y1", "pos"})) << e;
  }
}

TEST_P(WinSkinTest, SpritesFitTheControlsThatDrawThem) {
  const WinSizes& s = GetParam();
  const Skin& k = m_skin;
  // Title bar, with the close sprite inside it.
  EXPECT_EQ(k.At("up/corner").H(), s.bar);
  EXPECT_EQ(k.At("up/strip").H(), s.bar);
  Rect close = k.At("close");
  EXPECT_GE(k.Value("close/pos/y"), 0);
  EXPECT_LE(k.Value("close/pos/y") + close.H(), s.bar);
  EXPECT_GE(k.Value("close/pos/x"), 0);
  // Bottom band.
  EXPECT_EQ(k.At("down/corner").H(), s.down);
  EXPECT_EQ(k.At("down/strip").H(), s.down);
  // Buttons: two end caps fit the 80-pixel OK button; a cap under 26 wide at the normal size.
  Rect button = k.At("button/corner");
  EXPECT_LE(2 * button.W(), 80);
  if (s.bar == 28) {
    EXPECT_LT(button.W(), 26);
  }
  EXPECT_GE(button.H(), s.fontSize + 8);  // the label fits
  EXPECT_GE(button.W(), 3);               // a cap and a column to stretch
  // Check boxes: square, no wider than the login's, the marks the same size.
  Rect box = k.At("check_box/box");
  EXPECT_EQ(box.W(), box.H());
  EXPECT_LE(box.W(), s.checkWidth);
  for (const char* mark : {"check_box/radio", "check_box/check", "check_box/check_star"}) {
    EXPECT_EQ(k.At(mark).W(), box.W()) << mark;
    EXPECT_EQ(k.At(mark).H(), box.H()) << mark;
  }
  // Rows as high as the switch controls they centre.
  EXPECT_EQ(k.At("rows/row").H(), s.row);
  EXPECT_EQ(k.At("rows/row#1").H(), s.row);
  // The row's sub-window arrow inside the row (its top 5 % of the row lower).
  Rect expand = k.At("expand");
  EXPECT_LE(k.Value("expand/pos/y") + expand.H() + s.row / 20, s.row);
  EXPECT_GE(k.Value("expand/pos/y"), 0);
  // Combo box: the drop-down's height; open sprite on the closed one's picture rows.
  Rect up = k.At("combo_box/up"), down = k.At("combo_box/down");
  EXPECT_EQ(up.H(), s.dropdown);
  EXPECT_EQ(down.y, up.y);
  EXPECT_EQ(down.y1, up.y1);
  // Login arrows and plus inside a login arrow button.
  for (const char* p : {"lrplus/arrow_up", "lrplus/arrow_down", "lrplus/plus_up", "lrplus/plus_down"}) {
    EXPECT_LE(k.At(p).H(), s.bar) << p;
    EXPECT_LE(k.At(p).W(), s.arrowWidth) << p;
  }
  // The scroll bar: a visible colour.
  EXPECT_GT(k.Value("scroll/color/a"), 0);
  EXPECT_GT(k.At("scroll/up").H(), 2);  // a cap above the stretched last row
}

INSTANTIATE_TEST_SUITE_P(Sizes, WinSkinTest, ::testing::ValuesIn(kWinSizes),
                         [](const ::testing::TestParamInfo<WinSizes>& i) { return std::string(i.param.form); });

}  // namespace

namespace {

// The picture as 8-bit RGBA rows, y from the top, read through VImage.
struct Pixels {
  int width = 0, height = 0, bytes = 0;
  std::vector<uint8_t> data;
  bool Load(const std::string& path) {
    VImage image;
    if (!image.Load(path.c_str()) || !image.ConvertToRgb()) return false;
    width = image.GetWidth();
    height = image.GetHeight();
    bytes = image.GetBitsPerPixel() / 8;
    data.assign(image.GetPixels(), image.GetPixels() + size_t(width) * height * bytes);
    return bytes == 4;
  }
  const uint8_t* At(int x, int y) const { return &data[(size_t(height - 1 - y) * width + x) * bytes]; }
};

// The device controls' atlas against the controls' sizes at 320 x 480 and
// 480 x 800.
struct FuncSizes {
  const char* form;
  int inset;
  int switchW, switchH;  // switch, power, pulse, password switch, lamp, scene
  int shutterW, thermoW, seekerW, sliderW;
  int valueFont;
};

void PrintTo(const FuncSizes& s, std::ostream* os) { *os << s.form; }

const FuncSizes kFuncSizes[] = {
    {"normal", 4, 64, 60, 126, 142, 94, 126, 22},
    {"big", 6, 96, 100, 163, 184, 122, 189, 28},
};

const char* const kPairs[] = {"plus", "minus", "hand", "switch", "power", "psw_switch", "pulse",
                              "gfxinfo", "arrow_down", "arrow_up", "scene", "seeker"};

class FuncSkinTest : public ::testing::TestWithParam<FuncSizes> {
 protected:
  void SetUp() override {
    bool big = GetParam().form == std::string("big");
    std::string xml = std::string(ZV_DATA_DIR "/") + (big ? "func_big.xml" : "func.xml");
    ASSERT_TRUE(m_skin.parsed.LoadFile(xml.c_str())) << xml;
    ParserLeaves(m_skin.parsed.RootElement(), "", &m_skin.leaves);
    ASSERT_TRUE(m_pixels.Load(std::string(ZV_DATA_DIR "/") + (big ? "icons_func_big.vpg" : "icons_func.vpg")));
  }
  Rect Off(const char* e) const { return m_skin.At(std::string(e) + "/off"); }
  Skin m_skin;
  Pixels m_pixels;
};

TEST_P(FuncSkinTest, HoldsEveryElementOfTheControlTable) {
  std::vector<std::string> paths;
  ElementPaths(m_skin.parsed.RootElement(), "", &paths);
  std::vector<std::string> elements;
  for (const std::string& p : paths) {
    std::string tail = p.substr(p.rfind('/') + 1);
    if (tail != "x" && tail != "y" && tail != "x1" && tail != "y1") elements.push_back(p);
  }
  std::vector<std::string> expected;
  for (const char* e : kPairs) {
    if (e == std::string("scene")) expected.insert(expected.end(), {"slider", "slider/sli_cursor", "slider/sli_bar"});
    expected.insert(expected.end(), {e, std::string(e) + "/off", std::string(e) + "/on"});
  }
  expected.push_back("load_video");
  EXPECT_EQ(elements, expected);
  EXPECT_EQ(m_skin.Rects().size(), 27u);
  for (const char* e : kPairs) {
    Rect off = Off(e), on = m_skin.At(std::string(e) + "/on");
    EXPECT_EQ(off.W(), on.W()) << e;
    EXPECT_EQ(off.H(), on.H()) << e;
  }
}

TEST_P(FuncSkinTest, PicturesFitTheControlsThatDrawThem) {
  const FuncSizes& s = GetParam();
  const int h = s.switchH;
  // One right-aligned picture in a switch-sized control.
  for (const char* e : {"switch", "power", "psw_switch", "pulse", "gfxinfo", "scene"}) {
    EXPECT_LE(Off(e).W() + s.inset, s.switchW) << e;
    EXPECT_LE(Off(e).H(), h) << e;
  }
  // The switch also sits in the weekly program's 33 x 42 control and the
  // RGB control's 48-pixel-high one.
  if (s.form == std::string("normal")) {
    EXPECT_LE(Off("switch").W(), 33);
    EXPECT_LE(Off("switch").H(), 42);
  }
  EXPECT_LE(Off("switch").H(), 48);
  // Shutter: down at the left, stop half an inset left of the centre, up at the right.
  for (const char* e : {"arrow_down", "hand", "arrow_up"}) {
    EXPECT_LE(3 * Off(e).W(), s.shutterW - s.inset) << e;
    EXPECT_LE(Off(e).H(), h) << e;
  }
  // Thermostat: minus, the value text, plus.
  EXPECT_LE(Off("minus").W() + Off("plus").W() + s.inset + 5 * s.valueFont / 2, s.thermoW);
  EXPECT_LE(Off("plus").H(), h);
  // Seeker: back (mirrored) and forward.
  EXPECT_LE(2 * Off("seeker").W() + s.inset, s.seekerW);
  EXPECT_LE(Off("seeker").H(), h);
  // Slider: the grab zone and both bar ends inside the track.
  Rect cursor = m_skin.At("slider/sli_cursor"), bar = m_skin.At("slider/sli_bar");
  EXPECT_LE(cursor.H(), h);
  EXPECT_LE(4 * cursor.W(), s.sliderW / 2);
  EXPECT_LE(2 * bar.W() + cursor.W(), s.sliderW);
  EXPECT_LE(bar.H(), cursor.H());
  EXPECT_LE(m_skin.At("load_video").H(), h);
}

TEST_P(FuncSkinTest, BarEndStretchesItsLastColumn) {
  Rect bar = m_skin.At("slider/sli_bar");
  ASSERT_GE(bar.W(), 2);
  for (int y = bar.y; y < bar.y1; ++y)
    EXPECT_TRUE(std::equal(m_pixels.At(bar.x1 - 1, y), m_pixels.At(bar.x1 - 1, y) + 4, m_pixels.At(bar.x1 - 2, y)))
        << "row " << y;
}

TEST_P(FuncSkinTest, TintedPicturesAreLight) {
  // The lamp and the scene are tinted by modulation: every painted pixel is
  // light, so the tint shows as given (and untinted they read on a dark row).
  for (const char* e : {"gfxinfo", "scene"})
    for (const char* state : {"/off", "/on"}) {
      Rect r = m_skin.At(std::string(e) + state);
      int painted = 0;
      for (int y = r.y; y < r.y1; ++y)
        for (int x = r.x; x < r.x1; ++x) {
          const uint8_t* p = m_pixels.At(x, y);
          if (p[3] == 0) continue;
          ++painted;
          ASSERT_GE(std::min({p[0], p[1], p[2]}), 200) << e << state << " at " << x << "," << y;
        }
      EXPECT_GT(painted, r.W() * r.H() / 10) << e << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FuncSkinTest, ::testing::ValuesIn(kFuncSizes),
                         [](const ::testing::TestParamInfo<FuncSizes>& i) { return std::string(i.param.form); });

}  // namespace

namespace {

// The keyboard skin: keys of kw x kh cells (a tenth of the width, 0.24 of
// 0.4 of the height). The normal pair serves screens up to 640 wide (the
// tightest: 320 x 480), the big pair wider ones (the tightest: 800 x 600).
struct KeyboardSizes {
  const char* form;
  int kw, kh;
};

void PrintTo(const KeyboardSizes& s, std::ostream* os) { *os << s.form; }

const KeyboardSizes kKeyboardSizes[] = {
    {"normal", 320 / 10, 46},
    {"big", 800 / 10, 57},
};

class KeyboardSkinTest : public ::testing::TestWithParam<KeyboardSizes> {};

TEST_P(KeyboardSkinTest, HoldsTheElevenElementsSizedForTheirKeys) {
  const KeyboardSizes& s = GetParam();
  Skin skin;
  std::string xml = std::string(ZV_DATA_DIR "/") +
                    (s.form == std::string("big") ? "keyboard_gfx_big.xml" : "keyboard_gfx.xml");
  ASSERT_TRUE(skin.parsed.LoadFile(xml.c_str())) << xml;
  ParserLeaves(skin.parsed.RootElement(), "", &skin.leaves);
  std::vector<std::string> names;
  for (const auto& [path, r] : skin.Rects()) names.push_back(path);
  const std::vector<std::string> expected = {"background", "key", "key_large", "key_space", "icon_shift",
                                             "icon_func", "icon_canc", "icon_backspace", "icon_enter",
                                             "icon_right", "icon_left"};
  EXPECT_EQ(names, expected);
  struct Fit { const char* face; int columns; } faces[] = {{"key", 1}, {"key_large", 2}, {"key_space", 4}};
  for (const Fit& f : faces) {
    EXPECT_LE(skin.At(f.face).W(), f.columns * s.kw) << f.face;
    EXPECT_GE(3 * skin.At(f.face).W(), 2 * f.columns * s.kw) << f.face;  // keys, not islands
    EXPECT_LE(skin.At(f.face).H(), s.kh) << f.face;
  }
  for (size_t i = 4; i < expected.size(); ++i) {
    EXPECT_LE(skin.At(expected[i]).W(), skin.At("key").W()) << expected[i];
    EXPECT_LE(skin.At(expected[i]).H(), skin.At("key").H()) << expected[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, KeyboardSkinTest, ::testing::ValuesIn(kKeyboardSizes),
                         [](const ::testing::TestParamInfo<KeyboardSizes>& i) { return std::string(i.param.form); });

}  // namespace

namespace {

// The RGB control's atlas at its narrowest (320 x 480: control and preset
// rows 262 wide) and its spectrum picture.
TEST(RgbSkin, PresetsFitSixARowAndTheBandsHoldTheirSprites) {
  Skin skin;
  std::string xml = ZV_DATA_DIR "/rgb.xml";
  ASSERT_TRUE(skin.parsed.LoadFile(xml.c_str())) << xml;
  ParserLeaves(skin.parsed.RootElement(), "", &skin.leaves);
  std::vector<std::string> names;
  for (const auto& [path, r] : skin.Rects()) names.push_back(path);
  EXPECT_EQ(names, (std::vector<std::string>{"preset_select", "preset_shadow", "preset", "preset_candy",
                                             "preset_void", "saturation_cursor", "luminosity_min",
                                             "luminosity_max"}));
  Rect select = skin.At("preset_select");
  EXPECT_LE(select.W(), 39);
  for (const char* p : {"preset_shadow", "preset", "preset_candy", "preset_void"}) {
    EXPECT_EQ(skin.At(p).W(), select.W()) << p;  // every preset quad fills the preset window
    EXPECT_EQ(skin.At(p).H(), select.H()) << p;
  }
  const int inner = 320 - 58, band = 132;
  int gap = ((inner / 6) - select.W() - 4) >> 1;
  EXPECT_GE(gap, 0);
  EXPECT_GE((inner - 6 * select.W() - 5 * gap) >> 1, 0);
  int g2 = ((band >> 1) - select.H()) >> 1;
  EXPECT_GE(g2, 0);
  EXPECT_LE(4 + g2 + 2 * select.H() + g2, band - 2);  // both rows above the lower separator
  EXPECT_LE(skin.At("saturation_cursor").H(), 41);
  Rect lum = skin.At("luminosity_min");
  EXPECT_LE(lum.H(), 64);
  EXPECT_GT(inner - 2 * (lum.W() + 10), inner / 2);  // the slider keeps most of the band
}

TEST(RgbSkin, SpectrumIsRgbaWithEveryHueAlongItsBottomRow) {
  VImage image;
  ASSERT_TRUE(image.Load(ZV_DATA_DIR "/spectrum.vpg"));
  // The spectrum reads its pixels four bytes a column.
  ASSERT_EQ(image.GetLayout(), VPixelLayout::Rgba);
  ASSERT_EQ(image.GetBitsPerPixel(), 32);
  const int w = image.GetWidth();
  ASSERT_GE(w, 180);
  auto at = [&](int x) { return image.GetPixels() + 4 * x; };  // row 0: the bottom row
  struct Hue { double where; uint8_t r, g, b; } hues[] = {
      {0, 255, 0, 0}, {1 / 6.0, 255, 255, 0}, {2 / 6.0, 0, 255, 0}, {3 / 6.0, 0, 255, 255},
      {4 / 6.0, 0, 0, 255}, {5 / 6.0, 255, 0, 255}};
  for (const Hue& h : hues) {
    const uint8_t* p = at(int(h.where * (w - 1) + 0.5));
    EXPECT_NEAR(p[0], h.r, 8) << h.where;
    EXPECT_NEAR(p[1], h.g, 8) << h.where;
    EXPECT_NEAR(p[2], h.b, 8) << h.where;
    EXPECT_EQ(p[3], 255);
  }
}

// Every plain picture of the art list loads as a texture and as RGBA pixels.
class PictureTest : public zvtest::GLTest {};

TEST_F(PictureTest, EveryListedPictureLoads) {
  std::ifstream list(ZV_SOURCE_DIR "/data/art/pictures.list");
  ASSERT_TRUE(list);
  int count = 0;
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string name;
    if (!(fields >> name)) continue;
    ++count;
    std::string path = std::string(ZV_DATA_DIR "/") + name;
    VImage image;
    ASSERT_TRUE(image.Load(path.c_str())) << path;
    EXPECT_EQ(image.GetLayout(), VPixelLayout::Rgba) << path;
    GLTex tex;
    ASSERT_TRUE(tex.Open(path)) << path;
    EXPECT_EQ(int(tex.GetImageWidth()), image.GetWidth()) << path;
    tex.Release();
  }
  EXPECT_GT(count, 0);
}

}  // namespace

namespace {

// The application's pictures at the sizes their screens give them.
struct Picture {
  int width = 0, height = 0;
  Pixels pixels;
};

Picture LoadPicture(const std::string& name) {
  Picture p;
  EXPECT_TRUE(p.pixels.Load(std::string(ZV_DATA_DIR "/") + name)) << name;
  p.width = p.pixels.width;
  p.height = p.pixels.height;
  return p;
}

struct MenuSheet {
  const char* name;
  int cellW, cellH;
};

void PrintTo(const MenuSheet& s, std::ostream* os) { *os << s.name; }

const MenuSheet kMenuSheets[] = {
    {"icons_menu_up.vpg", 100, 102}, {"icons_menu_down.vpg", 100, 102},
    {"icons_menu_up_big.vpg", 150, 153}, {"icons_menu_down_big.vpg", 150, 153}};

class MenuSheetTest : public ::testing::TestWithParam<MenuSheet> {};

TEST_P(MenuSheetTest, TenWhiteCellsARowAndTheDemoCellsDrawn) {
  const MenuSheet& s = GetParam();
  Picture p = LoadPicture(s.name);
  ASSERT_EQ(p.width, 10 * s.cellW);
  ASSERT_EQ(p.height % s.cellH, 0);
  ASSERT_GE(p.height / s.cellH, 2);
  // The demo description's menus use cells 0-13.
  for (int cell = 0; cell < 14; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    int x0 = (cell % 10) * s.cellW, y0 = (cell / 10) * s.cellH;
    int left = s.cellW, right = -1, top = s.cellH, bottom = -1;
    for (int y = 0; y < s.cellH; ++y)
      for (int x = 0; x < s.cellW; ++x) {
        const uint8_t* px = p.pixels.At(x0 + x, y0 + y);
        if (px[3] < 128) continue;
        // White, so that the icon colour tints it unchanged.
        ASSERT_GE(std::min({px[0], px[1], px[2]}), 200) << x << "," << y;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    ASSERT_GE(right, 0) << "an empty cell";
    // Centred, an even margin of about a fifth of the cell (the pressed
    // backdrop reaches closer to the edge).
    int margin = s.cellW / 14;
    EXPECT_GE(left, margin);
    EXPECT_GE(top, margin);
    EXPECT_LT(right, s.cellW - margin);
    EXPECT_LT(bottom, s.cellH - margin);
    EXPECT_NEAR(left + right, s.cellW - 1, s.cellW / 8);
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, MenuSheetTest, ::testing::ValuesIn(kMenuSheets),
                         [](const ::testing::TestParamInfo<MenuSheet>& i) {
                           std::string n = i.param.name;
                           n = n.substr(0, n.find('.'));
                           for (char& c : n) if (c == '-') c = '_';
                           return n;
                         });

TEST(AppPictures, FitTheScreensThatShowThem) {
  // Welcome screen at 320 x 480: logo from a tenth of the height down to the
  // START button (top 202), buttons of half the gray picture 77 apart, the
  // maker's mark between "discover UVO" (top 380) and 3 % above the bottom.
  Picture gray = LoadPicture("gray-button.vpg"), dark = LoadPicture("dark-button.vpg");
  EXPECT_EQ(gray.width, dark.width);
  EXPECT_EQ(gray.height, dark.height);
  EXPECT_EQ(gray.width % 2, 0);
  EXPECT_LE(gray.width / 2, 320 - 40);
  EXPECT_LT(gray.height, 279 - 202);
  Picture uvo = LoadPicture("uvo.vpg"), vaskel = LoadPicture("vaskel.vpg");
  EXPECT_LE(uvo.width, 320);
  EXPECT_LE(48 + uvo.height, 202);
  EXPECT_LE(vaskel.width, 320);
  EXPECT_LE(380 + gray.height + vaskel.height, 480 - 480 * 3 / 200);
  // Menu strip buttons: two looks of the return button's size.
  struct Size { const char* name; int w, h; } sizes[] = {
      {"menu_return.vpg", 98, 45}, {"menu_return_big.vpg", 146, 67},
      {"settings.vpg", 98, 45}, {"settings_big.vpg", 146, 68}};
  for (const Size& s : sizes) {
    Picture p = LoadPicture(s.name);
    EXPECT_EQ(p.width, s.w) << s.name;
    EXPECT_EQ(p.height, s.h) << s.name;
  }
  // The background runs from the palette's top colour to its bottom one.
  Picture fondo = LoadPicture("fondo.vpg");
  ASSERT_GT(fondo.height, 1);
  const uint8_t* top = fondo.pixels.At(0, 0);
  const uint8_t* bottom = fondo.pixels.At(0, fondo.height - 1);
  EXPECT_NEAR(top[0], 0x1B, 2);
  EXPECT_NEAR(top[2], 0x30, 2);
  EXPECT_NEAR(bottom[0], 0x0F, 2);
  EXPECT_NEAR(bottom[2], 0x1A, 2);
  EXPECT_EQ(top[3], 255);
  Picture icon = LoadPicture("window_icon.vpg");
  EXPECT_EQ(icon.width, icon.height);
}

}  // namespace
