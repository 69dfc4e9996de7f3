/*
 * Turns one parsed XML element into the fields of a caller's zeroed record: ids, title, and the
 * binding that holds its data points and parameter bytes. KindOfElement maps the element name to a
 * kind, the caller stores that kind in the record, and ReadElement then picks the reader by it, so
 * the kind must be set first. Readers for bound controls usually set the title, create the points
 * and, where the control has parameters, collect bytes in a ParamWriter that MoveTo copies into
 * the binding. MostPointsOfKind gives the pre-scan its bound and has to keep pace with the points
 * the readers create.
 */
#include "model/ReadElement.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "base/VSystem.h"
#include "model/UIDataPoint.h"

// Parameter bytes are little-endian; numbers and UTF-16 units are copied in
// the host's order, which is that one on every platform we build for.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "parameter bytes assume a little-endian host");

namespace {

// Also the value of a valid "FFFFFF", so a caller cannot tell a missing or unreadable colour from
// white.
constexpr uint32_t kNoColor = 0xFFFFFF;
// OR-ed over a scene colour to force its top byte: 0x102030 becomes 0xFF102030.
constexpr uint32_t kSceneAlpha = 0xFF000000u;
constexpr int kRgbPresetCount = 12;
// The presets use the fixed sids 10001 to 10012, not ids from the description.
constexpr int kRgbFirstPresetSid = 10001;
constexpr float kTunerDefaultStep = 0.1f;
constexpr int32_t kTunerDefaultDecs = 1;

struct KindName {
  const char* name;
  int32_t kind;
};

// A widget kind added here also needs a case in WidgetReaderOf; without one its elements still
// become records, but with no title, points or parameters.
constexpr KindName kKindNames[] = {
    {"icon", KIND_ICON},           {"window", KIND_WINDOW},       {"menu", KIND_MENU},
    {"switch", KIND_SWITCH},       {"power", KIND_POWER},         {"pswswitch", KIND_PSWSWITCH},
    {"pulse", KIND_PULSE},         {"shutter", KIND_SHUTTER},     {"thermo", KIND_THERMO},
    {"slider", KIND_SLIDER},       {"rgb", KIND_RGB},             {"info", KIND_INFO},
    {"chrthermo", KIND_CHRTHERMO}, {"gfxinfo", KIND_GFXINFO},     {"labelinfo", KIND_LABELINFO},
    {"dropdown", KIND_DROPDOWN},   {"scene", KIND_SCENE},         {"tuner", KIND_TUNER},
    {"seeker", KIND_SEEKER},       {"camera", KIND_CAMERA},       {"web", KIND_WEB},
};

// Parameter bytes of one binding, built up and then handed over.
class ParamWriter {
public:
  // The type of the argument alone decides how many bytes are written, which is why callers cast
  // or name T. Values are packed without alignment gaps, so T must be trivially copyable.
  template <typename T> void Put(T value) {
    const size_t at = m_bytes.size();
    m_bytes.resize(at + sizeof(T));
    std::memcpy(m_bytes.data() + at, &value, sizeof(T));
  }
  void PutUnits(const std::u16string& units) {
    const size_t at = m_bytes.size();
    m_bytes.resize(at + units.size() * sizeof(char16_t));
    std::memcpy(m_bytes.data() + at, units.data(), units.size() * sizeof(char16_t));
  }
  // A text as UTF-16 units and one 0 unit (just the 0 unit when absent).
  void PutText(const char* utf8) {
    PutUnits(VSystem::Utf8ToWString(utf8));
    Put<char16_t>(0);
  }
  // The binding gets its own new[] array, and the previous pointer is overwritten without being
  // freed, so this is called at most once per binding. When nothing was written, the binding's
  // parameter fields stay as they were.
  void MoveTo(UIBinding* binding) {
    if (m_bytes.empty()) return;
    binding->m_params = new uint8_t[m_bytes.size()];
    std::memcpy(binding->m_params, m_bytes.data(), m_bytes.size());
    binding->m_params_size = static_cast<int32_t>(m_bytes.size());
  }

private:
  std::vector<uint8_t> m_bytes;
};

int Number(const TiXmlElement* element, const char* name) { return VSystem::SafeAtoi(element->Attribute(name)); }

uint8_t ByteNumber(const TiXmlElement* element, const char* name) {
  // Keeps the low 8 bits only: 256 becomes 0 and -1 becomes 255.
  return static_cast<uint8_t>(Number(element, name));
}

bool HasAttribute(const TiXmlElement* element, const char* name) { return element->Attribute(name) != nullptr; }

// The text of element's first child element called name.
const char* ChildText(const TiXmlElement* element, const char* name) {
  const TiXmlElement* child = element->FirstChildElement(name);
  // GetText gives null unless the child's first node is text, so an empty child looks the same as
  // an absent one.
  return child == nullptr ? nullptr : child->GetText();
}

// Converts utf8 and keeps it only when it fits title with its terminator;
// the capacity is checked in UTF-16 units before anything is copied.
template <size_t N> void SetTitle(char16_t (&title)[N], const char* utf8) {
  const std::u16string units = VSystem::Utf8ToWString(utf8);
  title[0] = 0;
  // A title that is too long is dropped whole, never cut: with N = 64, 63 units fit and 64 leave
  // an empty title. A character outside the basic plane counts as two units.
  if (units.size() >= N) return;
  std::memcpy(title, units.data(), units.size() * sizeof(char16_t));
  title[units.size()] = 0;
}

// The binding owns both the array and each point in it. The order of the pairs is the order of
// m_points, and their number must not exceed MostPointsOfKind for the element's kind, or the limit
// checked before parsing no longer bounds what is built.
void SetPoints(UIBinding* binding, const std::vector<std::pair<int32_t, int32_t>>& points) {
  binding->m_points = new UIDataPoint*[points.size()];
  binding->m_point_count = static_cast<int32_t>(points.size());
  for (size_t i = 0; i < points.size(); ++i) binding->m_points[i] = new UIDataPoint(points[i].first, points[i].second);
}

// The common case: one point (kind, sid) and m_sid = sid.
void BindOnePoint(const TiXmlElement* element, UIWidgetRecord* widget) {
  widget->m_binding.m_sid = Number(element, "sid");
  // The point takes its kind from the record, which the caller has filled in before reading.
  SetPoints(&widget->m_binding, {{widget->m_kind, widget->m_binding.m_sid}});
}

void ReadIcon(const TiXmlElement* element, UIIconRecord* icon) {
  icon->m_index = Number(element, "index");
  icon->m_color = ReadColor(element->Attribute("color"));
  const int mode = Number(element, "mode");
  if (mode == 0) {
    SetTitle(icon->m_title, element->GetText());
    return;
  }
  // Any mode other than 0 and 1 leaves the icon with its index and colour but no title and no
  // command.
  if (mode != 1) return;
  SetTitle(icon->m_title, ChildText(element, "name"));
  // The command is a separate heap object owned by the icon: freeing it takes FreeBindingContents
  // for its points and then delete for the binding itself.
  icon->m_command = new UIBinding{};
  icon->m_command->m_kind = KIND_COMMAND;
  icon->m_command->m_sid = Number(element, "sid");
  SetPoints(icon->m_command, {{KIND_COMMAND, icon->m_command->m_sid}});
}

// switch, power and pulse: one byte, rev.
void ReadOnOff(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  ParamWriter params;
  params.Put(ByteNumber(element, "rev"));
  params.MoveTo(&widget->m_binding);
}

void ReadSwitch(const TiXmlElement* element, UIWidgetRecord* widget) { ReadOnOff(element, widget); }
void ReadPower(const TiXmlElement* element, UIWidgetRecord* widget) { ReadOnOff(element, widget); }
void ReadPulse(const TiXmlElement* element, UIWidgetRecord* widget) { ReadOnOff(element, widget); }

void ReadPswSwitch(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  const uint8_t rev = ByteNumber(element, "rev");
  const std::u16string password = VSystem::Utf8ToWString(element->Attribute("psw"));
  ParamWriter params;
  params.Put(rev);
  // The same byte goes in twice, so the password starts at offset 2. A password of "12" gives 2 +
  // 4 + 2 = 8 bytes with its 0 unit.
  params.Put(rev);
  params.PutUnits(password);
  params.Put<char16_t>(0);
  params.MoveTo(&widget->m_binding);
}

// shutter, slider, info and camera: a text title and one point.
void ReadPlain(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
}

void ReadShutter(const TiXmlElement* element, UIWidgetRecord* widget) { ReadPlain(element, widget); }
void ReadSlider(const TiXmlElement* element, UIWidgetRecord* widget) { ReadPlain(element, widget); }
void ReadInfo(const TiXmlElement* element, UIWidgetRecord* widget) { ReadPlain(element, widget); }
void ReadCamera(const TiXmlElement* element, UIWidgetRecord* widget) { ReadPlain(element, widget); }

void ReadThermo(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, ChildText(element, "name"));
  BindOnePoint(element, widget);
  // Without the attribute no parameters are written at all, unlike the tuner, which writes a
  // default step.
  if (!HasAttribute(element, "step")) return;
  ParamWriter params;
  params.Put(VSystem::SafeAtof(element->Attribute("step")));
  params.MoveTo(&widget->m_binding);
}

void ReadRGB(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, ChildText(element, "name"));
  const TiXmlElement* onoff = element->FirstChildElement("onoff");
  widget->m_binding.m_sid = Number(element, "sid");
  std::vector<std::pair<int32_t, int32_t>> points;
  points.push_back({KIND_RGB, widget->m_binding.m_sid});
  // The switch point is created even without an onoff child, with sid -1, so that the positions
  // hold: 0 is the colour, 1 the switch and 2 to 13 the presets.
  points.push_back({KIND_SWITCH, onoff == nullptr ? -1 : Number(onoff, "sid")});
  for (int i = 0; i < kRgbPresetCount; ++i) points.push_back({KIND_RGB_PRESET, kRgbFirstPresetSid + i});
  SetPoints(&widget->m_binding, points);
}

void ReadChrThermo(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, ChildText(element, "name"));
  BindOnePoint(element, widget);
}

// The lamp and the state label both begin with their off and on colours.
void PutColorPair(const TiXmlElement* element, ParamWriter* params) {
  // Each colour is a uint32_t, so the pair fills exactly 8 bytes and whatever follows begins at
  // offset 8.
  params->Put(ReadColor(element->Attribute("color0")));
  params->Put(ReadColor(element->Attribute("color1")));
}

void ReadGfxInfo(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  ParamWriter params;
  PutColorPair(element, &params);
  params.MoveTo(&widget->m_binding);
}

void ReadLabelInfo(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  ParamWriter params;
  PutColorPair(element, &params);
  // Both texts are always written, each with its own 0 unit, so the second is found by passing the
  // first one's end. "Off" and "On" give 8 + 8 + 6 = 22 bytes.
  params.PutText(element->Attribute("text0"));
  params.PutText(element->Attribute("text1"));
  params.MoveTo(&widget->m_binding);
}

// One drop-down entry: its units with every ";" replaced, so that the
// control's split on ";" keeps every later entry at its index.
std::u16string DropDownItem(const char* utf8) {
  std::u16string units = VSystem::Utf8ToWString(utf8);
  for (char16_t& unit : units) {
    // One unit replaces one unit, so the entry keeps its length.
    if (unit == u';') unit = UI_DROPDOWN_SEPARATOR_STAND_IN;
  }
  return units;
}

void ReadDropDown(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, ChildText(element, "name"));
  BindOnePoint(element, widget);
  ParamWriter params;
  // Two bytes, so the UTF-16 list after it starts at offset 2. Items "A" and "B" follow as "A;B;"
  // and a 0 unit.
  params.Put(static_cast<int16_t>(Number(element, "ronly")));
  const TiXmlElement* parameters = element->FirstChildElement("parameters");
  const TiXmlNode* node = parameters == nullptr ? nullptr : parameters->FirstChildElement("item");
  // Only the first node is looked up by name; after it every sibling element with text is taken,
  // whatever it is called. Comments and loose text fail ToElement and are skipped.
  for (; node != nullptr; node = node->NextSibling()) {
    const TiXmlElement* item = node->ToElement();
    const char* text = item == nullptr ? nullptr : item->GetText();
    // An item without text writes no separator either, so it takes no index: "A", empty, "B" puts
    // B at index 1.
    if (text == nullptr || *text == '\0') continue;
    params.PutUnits(DropDownItem(text));
    params.Put<char16_t>(u';');
  }
  params.Put<char16_t>(0);
  params.MoveTo(&widget->m_binding);
}

void ReadScene(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  if (!HasAttribute(element, "color")) return;
  ParamWriter params;
  // The top byte of an eight-digit colour is overwritten too. An attribute that is present but
  // unreadable gives 0xFFFFFFFF, while an absent one has already returned without parameters.
  params.Put(ReadColor(element->Attribute("color")) | kSceneAlpha);
  params.MoveTo(&widget->m_binding);
}

void ReadTuner(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  ParamWriter params;
  // The step always comes first and the four bytes of decs after it; each default applies on its
  // own when its attribute is absent.
  params.Put(HasAttribute(element, "step") ? VSystem::SafeAtof(element->Attribute("step")) : kTunerDefaultStep);
  params.Put(HasAttribute(element, "decs") ? static_cast<int32_t>(Number(element, "decs")) : kTunerDefaultDecs);
  params.MoveTo(&widget->m_binding);
}

void ReadSeeker(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  widget->m_binding.m_sid = Number(element, "sid1");
  // Both points have the same kind, so only their order tells them apart: sid1 is at 0 and also
  // the binding's m_sid, sid2 is at 1.
  SetPoints(&widget->m_binding, {{KIND_SEEKER, widget->m_binding.m_sid}, {KIND_SEEKER, Number(element, "sid2")}});
}

void ReadWeb(const TiXmlElement* element, UIWidgetRecord* widget) {
  SetTitle(widget->m_title, element->GetText());
  BindOnePoint(element, widget);
  ParamWriter params;
  // The explicit uint8_t matters: the conditional mixes a uint8_t with an int literal and yields
  // an int, which would otherwise be written as four bytes. The block is three bytes long.
  params.Put<uint8_t>(HasAttribute(element, "sizefit") ? ByteNumber(element, "sizefit") : 0);
  params.Put<uint8_t>(HasAttribute(element, "rotate") ? ByteNumber(element, "rotate") : 1);
  params.Put<uint8_t>(0);
  params.MoveTo(&widget->m_binding);
}

// Windows and menus get no points here, which matches their 0 in MostPointsOfKind.
void ReadWindow(const TiXmlElement* element, UIWindowRecord* window) { SetTitle(window->m_title, element->GetText()); }
void ReadMenu(const TiXmlElement* element, UIMenuRecord* menu) { SetTitle(menu->m_title, element->GetText()); }

using WidgetReader = void (*)(const TiXmlElement*, UIWidgetRecord*);

WidgetReader WidgetReaderOf(int32_t kind) {
  switch (kind) {
    case KIND_SWITCH: return ReadSwitch;
    case KIND_POWER: return ReadPower;
    case KIND_PSWSWITCH: return ReadPswSwitch;
    case KIND_PULSE: return ReadPulse;
    case KIND_SHUTTER: return ReadShutter;
    case KIND_THERMO: return ReadThermo;
    case KIND_SLIDER: return ReadSlider;
    case KIND_RGB: return ReadRGB;
    case KIND_INFO: return ReadInfo;
    case KIND_CHRTHERMO: return ReadChrThermo;
    case KIND_GFXINFO: return ReadGfxInfo;
    case KIND_LABELINFO: return ReadLabelInfo;
    case KIND_DROPDOWN: return ReadDropDown;
    case KIND_SCENE: return ReadScene;
    case KIND_TUNER: return ReadTuner;
    case KIND_SEEKER: return ReadSeeker;
    case KIND_CAMERA: return ReadCamera;
    case KIND_WEB: return ReadWeb;
    default: return nullptr;
  }
}

// The -1 for any other character includes the terminating NUL, which is what stops ReadColor at
// the end of its text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The match is exact and case-sensitive, and 0 means that the element makes no record. The
// pre-scan and TreeBuilder::Read both ask here, so they agree on which elements count.
int32_t KindOfElement(const char* name) {
  if (name == nullptr) return 0;
  for (const KindName& entry : kKindNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.kind;
  }
  return 0;
}

// An upper bound rather than an exact count: an icon counts as 1 although only mode 1 creates a
// point. RGB gives 2 + 12 = 14.
int32_t MostPointsOfKind(int32_t kind) {
  switch (kind) {
    case 0:
    case KIND_WINDOW:
    case KIND_MENU: return 0;
    case KIND_RGB: return 2 + kRgbPresetCount;
    case KIND_SEEKER: return 2;
    default: return 1;
  }
}

// Reads leading hex digits and ignores whatever follows them, so "12 xyz" gives 0x12.
uint32_t ReadColor(const char* text) {
  if (text == nullptr) return kNoColor;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // The prefix is skipped only when a digit follows it; a bare "0x" is read as the digit 0 and
  // gives 0, not kNoColor.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
  if (HexDigit(*text) < 0) return kNoColor;
  uint64_t value = 0;
  for (; HexDigit(*text) >= 0; ++text) {
    value = value * 16 + static_cast<uint64_t>(HexDigit(*text));
    // Checked after each digit, so value is below 2^32 before the next multiplication and cannot
    // overflow 64 bits. "100000000" is refused at its ninth digit, while extra leading zeros do no
    // harm.
    if (value > 0xFFFFFFFFu) return kNoColor;
  }
  return static_cast<uint32_t>(value);
}

// The record's real type must match its m_kind, since the casts below are unchecked.
bool ReadElement(const TiXmlNode* node, const TiXmlElement* element, UIRecord* record) {
  if (node == nullptr || element == nullptr || record == nullptr) return false;
  const char* iid = element->Attribute("iid");
  const char* pid = element->Attribute("pid");
  // Both ids are required before anything is written or allocated, so after false the caller can
  // drop the record without freeing any contents.
  if (iid == nullptr || pid == nullptr) return false;
  record->m_iid = VSystem::SafeAtoi(iid);
  record->m_pid = VSystem::SafeAtoi(pid);
  switch (record->m_kind) {
    case KIND_ICON: ReadIcon(element, static_cast<UIIconRecord*>(record)); break;
    case KIND_WINDOW: ReadWindow(element, static_cast<UIWindowRecord*>(record)); break;
    case KIND_MENU: ReadMenu(element, static_cast<UIMenuRecord*>(record)); break;
    default: {
      WidgetReader reader = WidgetReaderOf(record->m_kind);
      // A kind without a reader still returns true, with only the ids set.
      if (reader != nullptr) reader(element, static_cast<UIWidgetRecord*>(record));
    }
  }
  return true;
}
