#include "model/ParseInterface.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tinyxml.h>

#include "base/VSystem.h"
#include "model/ReadElement.h"
#include "model/XmlShape.h"

namespace {

// TinyXML steps over a whole multi-byte sequence even when the text's NUL is
// inside it; the copy it parses carries spare NULs so that stays in bounds.
constexpr size_t kParsePadding = 8;

// The records read from main's children, before and while they are linked.
class TreeBuilder {
public:
  explicit TreeBuilder(UIMenuRecord* root) : m_root(root) { m_seen_iids.insert(root->m_iid); }
  ~TreeBuilder() { FreeUnlinked(); }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  void Read(const TiXmlNode* node);
  void Link();
  UIMenuRecord* Root() const { return m_root; }

private:
  template <typename Record> bool ReadInto(const TiXmlNode* node, const TiXmlElement* element, Record* record);
  void LinkMenu(UIMenuRecord* menu);
  void LinkWindow(UIWindowRecord* window);
  UIWindowRecord* TakeWindowUnder(int32_t iid);
  UIMenuRecord* TakeMenuUnder(int32_t iid);
  void FreeUnlinked();

  UIMenuRecord* m_root;
  std::unordered_set<int32_t> m_seen_iids;
  std::vector<UIMenuRecord*> m_menus;
  std::vector<UIWindowRecord*> m_windows;
  std::vector<bool> m_menu_linked, m_window_linked;

  // Candidates by the iid of the element they hang under, in document order.
  // Icons and widgets are kept only here, so that each is held once until
  // its menu or window takes its group.
  std::unordered_map<int32_t, std::vector<UIIconRecord>> m_icons_under;
  std::unordered_map<int32_t, std::vector<UIWidgetRecord>> m_widgets_under;
  std::unordered_map<int32_t, size_t> m_first_window_under;
  std::unordered_map<int32_t, size_t> m_last_menu_under;

  // Menus and windows linked but not yet filled.
  std::vector<UIMenuRecord*> m_menus_to_fill;
  std::vector<UIWindowRecord*> m_windows_to_fill;
};

template <typename Record>
bool TreeBuilder::ReadInto(const TiXmlNode* node, const TiXmlElement* element, Record* record) {
  if (!ReadElement(node, element, record)) return false;
  m_seen_iids.insert(record->m_iid);
  return true;
}

void TreeBuilder::Read(const TiXmlNode* node) {
  const TiXmlElement* element = node->ToElement();
  if (element == nullptr) return;
  const int32_t kind = KindOfElement(element->Value());
  if (kind == 0) return;
  // A repeated iid is dropped before its reader creates any data point.
  if (m_seen_iids.count(VSystem::SafeAtoi(element->Attribute("iid"))) != 0) return;
  if (kind == KIND_ICON) {
    UIIconRecord icon{};
    icon.m_kind = KIND_ICON;
    if (ReadInto(node, element, &icon)) m_icons_under[icon.m_pid].push_back(icon);
  } else if (kind == KIND_MENU) {
    auto* menu = new UIMenuRecord{};
    menu->m_kind = KIND_MENU;
    if (ReadInto(node, element, menu)) m_menus.push_back(menu);
    else delete menu;
  } else if (kind == KIND_WINDOW) {
    auto* window = new UIWindowRecord{};
    window->m_kind = KIND_WINDOW;
    if (ReadInto(node, element, window)) m_windows.push_back(window);
    else delete window;
  } else {
    UIWidgetRecord widget{};
    widget.m_kind = kind;
    widget.m_binding.m_kind = kind;
    if (ReadInto(node, element, &widget)) m_widgets_under[widget.m_pid].push_back(widget);
  }
}

// The record listed under iid, marked linked and taken from the map, so that
// it is linked at most once; null when none is listed.
template <typename Record>
Record* TakeOne(std::unordered_map<int32_t, size_t>& under, int32_t iid, const std::vector<Record*>& records,
                std::vector<bool>& linked) {
  auto it = under.find(iid);
  if (it == under.end()) return nullptr;
  const size_t index = it->second;
  under.erase(it);
  linked[index] = true;
  return records[index];
}

// The records listed under iid as one array, in document order, taken from
// the map (their group is freed at once); null and a count of 0 when none is
// listed.
template <typename Record>
Record* TakeGroup(std::unordered_map<int32_t, std::vector<Record>>& under, int32_t iid, int32_t* count) {
  *count = 0;
  auto it = under.find(iid);
  if (it == under.end()) return nullptr;
  const std::vector<Record>& group = it->second;
  auto* records = new Record[group.size()];
  std::copy(group.begin(), group.end(), records);
  *count = static_cast<int32_t>(group.size());
  under.erase(it);
  return records;
}

UIWindowRecord* TreeBuilder::TakeWindowUnder(int32_t iid) {
  return TakeOne(m_first_window_under, iid, m_windows, m_window_linked);
}

UIMenuRecord* TreeBuilder::TakeMenuUnder(int32_t iid) { return TakeOne(m_last_menu_under, iid, m_menus, m_menu_linked); }

void TreeBuilder::LinkMenu(UIMenuRecord* menu) {
  menu->m_icons = TakeGroup(m_icons_under, menu->m_iid, &menu->m_icon_count);
  for (int32_t i = 0; i < menu->m_icon_count; ++i) {
    UIIconRecord& icon = menu->m_icons[i];
    icon.m_window = TakeWindowUnder(icon.m_iid);
    icon.m_menu = TakeMenuUnder(icon.m_iid);
    if (icon.m_window != nullptr) m_windows_to_fill.push_back(icon.m_window);
    if (icon.m_menu != nullptr) m_menus_to_fill.push_back(icon.m_menu);
  }
}

void TreeBuilder::LinkWindow(UIWindowRecord* window) {
  window->m_widgets = TakeGroup(m_widgets_under, window->m_iid, &window->m_widget_count);
  for (int32_t i = 0; i < window->m_widget_count; ++i) {
    UIWidgetRecord& widget = window->m_widgets[i];
    widget.m_subwindow = TakeWindowUnder(widget.m_iid);
    if (widget.m_subwindow == nullptr) continue;
    widget.m_subwindow->m_owner = window;
    m_windows_to_fill.push_back(widget.m_subwindow);
  }
}

void TreeBuilder::Link() {
  m_menu_linked.assign(m_menus.size(), false);
  m_window_linked.assign(m_windows.size(), false);
  for (size_t i = 0; i < m_windows.size(); ++i) m_first_window_under.emplace(m_windows[i]->m_pid, i);
  // Of several menus under one icon the last one is linked.
  for (size_t i = 0; i < m_menus.size(); ++i) m_last_menu_under[m_menus[i]->m_pid] = i;

  // Every record is taken from the candidate maps when linked, so each is
  // reached once; whatever is left when the walk ends is not in the tree.
  m_menus_to_fill.push_back(m_root);
  while (!m_menus_to_fill.empty() || !m_windows_to_fill.empty()) {
    if (!m_menus_to_fill.empty()) {
      UIMenuRecord* menu = m_menus_to_fill.back();
      m_menus_to_fill.pop_back();
      LinkMenu(menu);
    } else {
      UIWindowRecord* window = m_windows_to_fill.back();
      m_windows_to_fill.pop_back();
      LinkWindow(window);
    }
  }
}

void TreeBuilder::FreeUnlinked() {
  // Groups still listed were taken by no menu or window.
  for (auto& group : m_icons_under) {
    for (UIIconRecord& icon : group.second) {
      FreeBindingContents(icon.m_command);
      delete icon.m_command;
    }
  }
  for (auto& group : m_widgets_under) {
    for (UIWidgetRecord& widget : group.second) FreeBindingContents(&widget.m_binding);
  }
  // Unlinked menus and windows were never filled: they own nothing yet.
  for (size_t i = 0; i < m_menus.size(); ++i) {
    if (i >= m_menu_linked.size() || !m_menu_linked[i]) delete m_menus[i];
  }
  for (size_t i = 0; i < m_windows.size(); ++i) {
    if (i >= m_window_linked.size() || !m_window_linked[i]) delete m_windows[i];
  }
}

}  // namespace

namespace {

struct WidgetCount {
  int64_t elements = 0;
  int64_t records = 0;
  int64_t points = 0;
};

bool CountWidget(const std::string& name, void* user) {
  auto* count = static_cast<WidgetCount*>(user);
  if (++count->elements > UI_MAX_ELEMENTS) return false;
  const int32_t kind = KindOfElement(name.c_str());
  if (kind == 0) return true;
  ++count->records;
  count->points += MostPointsOfKind(kind);
  return count->records <= UI_MAX_RECORDS && count->points <= UI_MAX_DATA_POINTS;
}

// The records read from main's children, not yet linked; null for a
// description that is refused or has no main. The padded copy of the text
// and TinyXML's document are gone when it returns, before the tree is built.
std::unique_ptr<TreeBuilder> ReadRecords(const char* text) {
  std::string buffer(text);
  buffer.append(kParsePadding, '\0');
  WidgetCount count;
  const XmlShape shape = MeasureXml(buffer.c_str(), UI_MAX_NESTING, UI_MAX_ATTRIBUTES, &CountWidget, &count);
  if (shape.refused || shape.depth > UI_MAX_NESTING || shape.attributes > UI_MAX_ATTRIBUTES) return nullptr;

  TiXmlDocument document;
  document.SetTabSize(0);  // no row and column bookkeeping: positions are never reported
  // Errors are not checked: what was parsed before an error is used.
  document.Parse(buffer.c_str(), nullptr, TIXML_ENCODING_UTF8);
  std::string().swap(buffer);  // the document holds copies of everything it needs
  const TiXmlElement* uinterface = document.FirstChildElement("uinterface");
  const TiXmlElement* main = uinterface == nullptr ? nullptr : uinterface->FirstChildElement("main");
  if (main == nullptr) return nullptr;

  auto* root = new UIMenuRecord{};
  root->m_kind = KIND_MENU;
  root->m_iid = VSystem::SafeAtoi(main->Attribute("iid"));
  auto builder = std::make_unique<TreeBuilder>(root);
  for (const TiXmlNode* node = main->FirstChild(); node != nullptr; node = node->NextSibling()) builder->Read(node);
  return builder;
}

}  // namespace

UIMenuRecord* ParseInterface(const char* text) {
  if (text == nullptr) return nullptr;
  std::unique_ptr<TreeBuilder> builder = ReadRecords(text);
  if (!builder) return nullptr;
  builder->Link();
  return builder->Root();
}
