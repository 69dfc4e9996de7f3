#include "model/ParseInterface.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tinyxml.h>

#include "base/VSystem.h"
#include "model/ReadElement.h"
#include "model/StreamMain.h"
#include "model/XmlShape.h"

namespace {

// TinyXML steps over a whole multi-byte sequence even when the text's NUL is
// inside it; the copy it parses carries spare NULs so that stays in bounds.
constexpr size_t kParsePadding = 8;

// Records of one type waiting for the menu or window they hang under,
// grouped by m_pid in document order. A record is kept without the unused
// tail of its title (most of a widget record), in blocks that are freed as
// soon as every record in them is taken, so that a large description is not
// held twice at full size while its groups become arrays.
template <typename Record>
class PendingGroups {
public:
  PendingGroups() = default;
  PendingGroups(const PendingGroups&) = delete;
  PendingGroups& operator=(const PendingGroups&) = delete;

  void Add(const Record& record);
  // The group under pid as an array of its exact size, in document order,
  // taken out; null and a count of 0 when none is waiting.
  Record* Take(int32_t pid, int32_t* count);
  // Hands a copy of every record still waiting to release (which frees what
  // the record owns).
  template <typename Fn> void ForEachLeft(Fn release) const;

private:
  // Followed by the record's bytes before its title, the title's units up to
  // its last non-zero one and the record's bytes after its title.
  struct Entry {
    Entry* next;
    uint32_t block;
    uint32_t title_units;
  };
  struct Group {
    Entry* first = nullptr;
    Entry* last = nullptr;
    int32_t count = 0;
  };
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    size_t used = 0;
    size_t live = 0;
  };
  static constexpr size_t kBlockBytes = 64 * 1024;

  static size_t TitleAt() {
    static const Record probe{};
    return static_cast<size_t>(reinterpret_cast<const unsigned char*>(&probe.m_title) -
                               reinterpret_cast<const unsigned char*>(&probe));
  }
  static constexpr size_t kTitleBytes = sizeof(Record::m_title);
  static void Restore(const Entry* entry, Record* record);
  void Release(const Entry* entry);

  std::vector<Block> m_blocks;
  std::unordered_map<int32_t, Group> m_groups;
};

template <typename Record> void PendingGroups<Record>::Add(const Record& record) {
  size_t units = std::size(record.m_title);
  while (units > 0 && record.m_title[units - 1] == 0) --units;
  const size_t title_at = TitleAt();
  const size_t tail = sizeof(Record) - title_at - kTitleBytes;
  size_t size = sizeof(Entry) + title_at + units * sizeof(char16_t) + tail;
  size = (size + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
  if (m_blocks.empty() || m_blocks.back().used + size > kBlockBytes) {
    m_blocks.push_back(Block{std::unique_ptr<unsigned char[]>(new unsigned char[kBlockBytes]), 0, 0});
  }
  Block& block = m_blocks.back();
  auto* entry = new (block.bytes.get() + block.used)
      Entry{nullptr, static_cast<uint32_t>(m_blocks.size() - 1), static_cast<uint32_t>(units)};
  block.used += size;
  ++block.live;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  auto* out = reinterpret_cast<unsigned char*>(entry + 1);
  std::memcpy(out, bytes, title_at);
  std::memcpy(out + title_at, record.m_title, units * sizeof(char16_t));
  std::memcpy(out + title_at + units * sizeof(char16_t), bytes + title_at + kTitleBytes, tail);

  Group& group = m_groups[record.m_pid];
  if (group.last != nullptr) {
    group.last->next = entry;
  } else {
    group.first = entry;
  }
  group.last = entry;
  ++group.count;
}

// record is zeroed, so the title's tail comes back as the zeros it was.
template <typename Record> void PendingGroups<Record>::Restore(const Entry* entry, Record* record) {
  const size_t title_at = TitleAt();
  const size_t title_bytes = entry->title_units * sizeof(char16_t);
  const auto* in = reinterpret_cast<const unsigned char*>(entry + 1);
  auto* bytes = reinterpret_cast<unsigned char*>(record);
  std::memcpy(bytes, in, title_at);
  std::memcpy(record->m_title, in + title_at, title_bytes);
  std::memcpy(bytes + title_at + kTitleBytes, in + title_at + title_bytes, sizeof(Record) - title_at - kTitleBytes);
}

template <typename Record> void PendingGroups<Record>::Release(const Entry* entry) {
  Block& block = m_blocks[entry->block];
  if (--block.live == 0) block.bytes.reset();
}

template <typename Record> Record* PendingGroups<Record>::Take(int32_t pid, int32_t* count) {
  *count = 0;
  auto it = m_groups.find(pid);
  if (it == m_groups.end()) return nullptr;
  const Group group = it->second;
  m_groups.erase(it);
  auto* records = new Record[group.count]();
  int32_t i = 0;
  for (const Entry* entry = group.first; entry != nullptr;) {
    const Entry* next = entry->next;
    Restore(entry, &records[i++]);
    Release(entry);
    entry = next;
  }
  *count = group.count;
  return records;
}

template <typename Record>
template <typename Fn>
void PendingGroups<Record>::ForEachLeft(Fn release) const {
  for (const auto& group : m_groups) {
    for (const Entry* entry = group.second.first; entry != nullptr; entry = entry->next) {
      Record record{};
      Restore(entry, &record);
      release(record);
    }
  }
}

// The records read from main's children, before and while they are linked.
class TreeBuilder {
public:
  // records: how many records the pre-scan counted, at most.
  TreeBuilder(UIMenuRecord* root, int64_t records) : m_root(root) {
    m_seen_iids.reserve(static_cast<size_t>(records) + 1);
    m_seen_iids.insert(root->m_iid);
  }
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
  PendingGroups<UIIconRecord> m_icons_under;
  PendingGroups<UIWidgetRecord> m_widgets_under;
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
    if (ReadInto(node, element, &icon)) m_icons_under.Add(icon);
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
    if (ReadInto(node, element, &widget)) m_widgets_under.Add(widget);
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

UIWindowRecord* TreeBuilder::TakeWindowUnder(int32_t iid) {
  return TakeOne(m_first_window_under, iid, m_windows, m_window_linked);
}

UIMenuRecord* TreeBuilder::TakeMenuUnder(int32_t iid) { return TakeOne(m_last_menu_under, iid, m_menus, m_menu_linked); }

void TreeBuilder::LinkMenu(UIMenuRecord* menu) {
  menu->m_icons = m_icons_under.Take(menu->m_iid, &menu->m_icon_count);
  for (int32_t i = 0; i < menu->m_icon_count; ++i) {
    UIIconRecord& icon = menu->m_icons[i];
    icon.m_window = TakeWindowUnder(icon.m_iid);
    icon.m_menu = TakeMenuUnder(icon.m_iid);
    if (icon.m_window != nullptr) m_windows_to_fill.push_back(icon.m_window);
    if (icon.m_menu != nullptr) m_menus_to_fill.push_back(icon.m_menu);
  }
}

void TreeBuilder::LinkWindow(UIWindowRecord* window) {
  window->m_widgets = m_widgets_under.Take(window->m_iid, &window->m_widget_count);
  for (int32_t i = 0; i < window->m_widget_count; ++i) {
    UIWidgetRecord& widget = window->m_widgets[i];
    widget.m_subwindow = TakeWindowUnder(widget.m_iid);
    if (widget.m_subwindow == nullptr) continue;
    widget.m_subwindow->m_owner = window;
    m_windows_to_fill.push_back(widget.m_subwindow);
  }
}

void TreeBuilder::Link() {
  std::unordered_set<int32_t>().swap(m_seen_iids);  // only reading needs it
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
  // Groups still waiting were taken by no menu or window.
  m_icons_under.ForEachLeft([](UIIconRecord& icon) {
    FreeBindingContents(icon.m_command);
    delete icon.m_command;
  });
  m_widgets_under.ForEachLeft([](UIWidgetRecord& widget) { FreeBindingContents(&widget.m_binding); });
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

// Builds the root from main and reads each of main's children as the walk
// hands it over.
class RecordReader : public MainVisitor {
public:
  explicit RecordReader(int64_t records) : m_records(records) {}
  void OnMain(const TiXmlElement& main) override {
    auto* root = new UIMenuRecord{};
    root->m_kind = KIND_MENU;
    root->m_iid = VSystem::SafeAtoi(main.Attribute("iid"));
    m_builder = std::make_unique<TreeBuilder>(root, m_records);
  }
  void OnChild(const TiXmlNode& child) override { m_builder->Read(&child); }
  std::unique_ptr<TreeBuilder> Take() { return std::move(m_builder); }

private:
  int64_t m_records;
  std::unique_ptr<TreeBuilder> m_builder;
};

// The records read from main's children, not yet linked; null for a
// description that is refused or has no main. Main's children are parsed one
// at a time, each freed once its record is read, and the padded copy of the
// text is gone when it returns, before the tree is built.
std::unique_ptr<TreeBuilder> ReadRecords(const char* text) {
  std::string buffer(text);
  buffer.append(kParsePadding, '\0');
  WidgetCount count;
  const XmlShape shape = MeasureXml(buffer.c_str(), UI_MAX_NESTING, UI_MAX_ATTRIBUTES, &CountWidget, &count);
  if (shape.refused || shape.depth > UI_MAX_NESTING || shape.attributes > UI_MAX_ATTRIBUTES) return nullptr;
  // Errors are not checked: what was parsed before an error is used.
  RecordReader reader(count.records);
  StreamMain(buffer.c_str(), &reader);
  return reader.Take();
}

}  // namespace

UIMenuRecord* ParseInterface(const char* text) {
  if (text == nullptr) return nullptr;
  std::unique_ptr<TreeBuilder> builder = ReadRecords(text);
  if (!builder) return nullptr;
  builder->Link();
  return builder->Root();
}
