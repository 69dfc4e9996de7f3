// Descriptions that break the rules of ids and links, cut-off and deeply
// nested texts, and chains long enough to overflow a recursive walk.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "model/ParseInterface.h"
#include "tests/model/TreeHelpers.h"

namespace {

// The attributes are pasted right behind the element name, so they must start with a space: "
// iid=\"1\"" gives a main with iid 1, and "" gives a main without one.
std::string Describe(const std::string& main_attributes, const std::string& children) {
  return "<uinterface><main" + main_attributes + ">" + children + "</main></uinterface>";
}

// Parses text, checks that the registry grew by exactly the points the tree
// holds, hands the tree to check, frees it and checks the registry is back.
template <typename Check> void ParseCheckAndFree(const std::string& text, Check check) {
  // Only differences are compared, since points of an enclosing test may already be registered.
  const size_t before = RegisteredPoints();
  UIMenuRecord* root = ParseInterface(text.c_str());
  ASSERT_NE(root, nullptr);
  // A record that was dropped but kept its points makes the registry grow by more than the tree
  // holds.
  EXPECT_EQ(RegisteredPoints() - before, PointsInTree(root));
  // An ASSERT that fails inside check returns from check alone, so the tree is still freed and the
  // registry still compared.
  check(*root);
  FreeInterface(root);
  EXPECT_EQ(RegisteredPoints(), before);
}

// All elements share one id space, whatever their kind. Main holds 1, the icon 2 and the first
// window 3, so the second window, the switch with iid 1 and the menu with iid 2 are dropped. Of
// the three switches under window 3 only the first with iid 4 is left.
TEST(LoaderHostile, FirstElementWithAnIidWinsAndMainsIidCounts) {
  ParseCheckAndFree(Describe(" iid=\"1\"",
                             "<icon iid=\"2\" pid=\"1\">Home</icon>"
                             "<window iid=\"3\" pid=\"2\">First</window>"
                             "<window iid=\"3\" pid=\"2\">Second</window>"
                             "<switch iid=\"1\" pid=\"3\" sid=\"5\">Shares main's iid</switch>"
                             "<switch iid=\"4\" pid=\"3\" sid=\"6\">Kept</switch>"
                             "<switch iid=\"4\" pid=\"3\" sid=\"7\">Repeated</switch>"
                             "<menu iid=\"2\" pid=\"1\">Shares the icon's iid</menu>"),
                    [](const UIMenuRecord& root) {
                      ASSERT_EQ(root.m_icon_count, 1);
                      const UIIconRecord& icon = root.m_icons[0];
                      EXPECT_EQ(icon.m_menu, nullptr);
                      ASSERT_NE(icon.m_window, nullptr);
                      EXPECT_EQ(Title(icon.m_window->m_title), u"First");
                      ASSERT_EQ(icon.m_window->m_widget_count, 1);
                      EXPECT_EQ(Title(icon.m_window->m_widgets[0].m_title), u"Kept");
                    });
}

// "x7" reads as 0, and so does the missing iid of main, which came first. The icon is therefore
// dropped as a duplicate, while icon 8 with pid 0 hangs under main.
TEST(LoaderHostile, NonNumericIidReadsAsZeroLikeAMainWithoutIid) {
  const size_t before = RegisteredPoints();
  ParseCheckAndFree(Describe("",
                             "<icon iid=\"x7\" pid=\"0\" mode=\"1\" sid=\"3\"><name>Zero</name></icon>"
                             "<icon iid=\"8\" pid=\"0\">Eight</icon>"),
                    [&](const UIMenuRecord& root) {
                      ASSERT_EQ(root.m_icon_count, 1);
                      EXPECT_EQ(Title(root.m_icons[0].m_title), u"Eight");
                      // The dropped icon asked for a command on sid 3. The unchanged count shows
                      // that no point was made for it.
                      EXPECT_EQ(RegisteredPoints(), before);
                    });
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
struct LinkCase {
  const char* name;
  std::string children;
  // Titles of the records the root reaches, menus and windows, in walk order.
  std::vector<std::u16string> reached;
};

std::vector<std::u16string> ReachedTitles(const UIMenuRecord& root) {
  std::vector<std::u16string> titles;
  TreeVisitor visitor;
  visitor.menu = [&](const UIMenuRecord& m) {
    // The root is left out by its address and not by its title, so a linked menu is listed
    // whatever it is called.
    if (&m != &root) titles.push_back(m.m_title);
  };
  visitor.window = [&](const UIWindowRecord& w) { titles.push_back(w.m_title); };
  visitor.Walk(&root);
  return titles;
}

std::vector<LinkCase> LinkCases() {
  const std::string home = "<icon iid=\"2\" pid=\"1\">Home</icon>";
  // This ends an icon element that the case has opened. The command gives the icon a data point,
  // so if an unreachable icon were not freed, the registry check would show it.
  const std::string command = "mode=\"1\" sid=\"9\"><name>Cmd</name></icon>";
  // An empty list means that nothing beyond the root's own icon is reached. Rings such as icon 5
  // under menu 7 under icon 5 have no way up to main and must be freed. When several menus claim
  // one icon the last wins, but with windows the first wins, under an icon and under a widget
  // alike. In menu_chain_back_to_mains_iid the last menu repeats main's iid and is dropped, so
  // icon 4 leads nowhere.
  return {
      {"icon_and_menu_point_at_each_other",
       home + "<icon iid=\"5\" pid=\"7\" " + command + "<menu iid=\"7\" pid=\"5\">Loop</menu>", {}},
      {"window_whose_pid_is_its_own_widget",
       home + "<window iid=\"3\" pid=\"4\">Loop</window><switch iid=\"4\" pid=\"3\" sid=\"1\"/>", {}},
      {"menu_under_itself", home + "<menu iid=\"7\" pid=\"7\">Self</menu><icon iid=\"8\" pid=\"7\" " + command, {}},
      {"menu_chain_back_to_mains_iid",
       home + "<menu iid=\"3\" pid=\"2\">Sub</menu><icon iid=\"4\" pid=\"3\">Back</icon>"
              "<menu iid=\"1\" pid=\"4\">Main again</menu>",
       {u"Sub"}},
      {"two_menus_under_one_icon_keep_the_last",
       home + "<menu iid=\"3\" pid=\"2\">First</menu><menu iid=\"4\" pid=\"2\">Last</menu>"
              "<icon iid=\"5\" pid=\"3\" " + command + "<icon iid=\"6\" pid=\"4\">In last</icon>",
       {u"Last"}},
      {"two_windows_under_one_icon_keep_the_first",
       home + "<window iid=\"3\" pid=\"2\">First</window><window iid=\"4\" pid=\"2\">Second</window>"
              "<switch iid=\"5\" pid=\"4\" sid=\"1\"/><rgb iid=\"6\" pid=\"4\" sid=\"2\"/>",
       {u"First"}},
      {"two_subwindows_under_one_widget_keep_the_first",
       home + "<window iid=\"3\" pid=\"2\">Room</window><switch iid=\"4\" pid=\"3\" sid=\"1\"/>"
              "<window iid=\"5\" pid=\"4\">Sub one</window><window iid=\"6\" pid=\"4\">Sub two</window>"
              "<seeker iid=\"7\" pid=\"6\" sid1=\"1\" sid2=\"2\"/>",
       {u"Room", u"Sub one"}},
      {"widgets_and_icons_under_nothing",
       home + "<switch iid=\"3\" pid=\"99\" sid=\"1\"/><icon iid=\"4\" pid=\"98\" " + command +
           "<window iid=\"5\" pid=\"97\">Orphan</window><menu iid=\"6\" pid=\"96\">Orphan</menu>",
       {}},
      {"icon_under_a_window_is_not_linked",
       home + "<window iid=\"3\" pid=\"2\">Room</window><icon iid=\"4\" pid=\"3\" " + command, {u"Room"}},
  };
}

class LinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkTable, BuildsATreeAndFreesEverythingElse) {
  const LinkCase& c = GetParam();
  // Two things are checked per case: the titles show what was linked, and the registry counts show
  // that what was not linked is gone.
  ParseCheckAndFree(Describe(" iid=\"1\"", c.children),
                    [&](const UIMenuRecord& root) { EXPECT_EQ(ReachedTitles(root), c.reached); });
}

INSTANTIATE_TEST_SUITE_P(LoaderHostile, LinkTable, ::testing::ValuesIn(LinkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The text is kept short because the truncation test parses it once for each possible length.
const char kThreeSwitches[] =
    "<uinterface><main iid=\"1\"><icon iid=\"2\" pid=\"1\">Home</icon><window iid=\"3\" pid=\"2\">Room</window>"
    "<switch iid=\"4\" pid=\"3\" sid=\"1\">One</switch><switch iid=\"5\" pid=\"3\" sid=\"2\">Two</switch>"
    "<switch iid=\"6\" pid=\"3\" sid=\"3\">Three</switch></main></uinterface>";

// Counts the widgets of all windows the walk reaches, so root must not be null.
int WidgetCount(const UIMenuRecord* root) {
  int count = 0;
  TreeVisitor visitor;
  visitor.window = [&](const UIWindowRecord& w) { count += w.m_widget_count; };
  visitor.Walk(root);
  return count;
}

TEST(LoaderHostile, TruncatedTextGivesThePartBeforeTheCut) {
  const std::string full = kThreeSwitches;
  const size_t third = full.find("<switch iid=\"6\"");
  // The first cut ends in "<switch ii", so the third switch has neither iid nor pid and is
  // dropped. The second ends just before its tag. Both leave the two complete switches.
  for (const size_t cut : {third + 10, third}) {
    const std::string text = full.substr(0, cut);
    UIMenuRecord* root = ParseInterface(text.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(WidgetCount(root), 2) << text;
    FreeInterface(root);
  }
  // Every cut is handled: null before main, a consistent tree after it.
  const size_t before = RegisteredPoints();
  // "<uinterface>" has 12 characters and "<main" 5, so a tree is expected from length 17 on. At 16
  // the text ends in "<mai", which is another name.
  const size_t main_named = full.find("<main") + std::string("<main").size();
  // The upper bound is included, so the uncut text is tried as well.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    const std::string text = full.substr(0, cut);
    UIMenuRecord* root = ParseInterface(text.c_str());
    EXPECT_EQ(root == nullptr, cut < main_named) << text;
    if (root != nullptr) {
      EXPECT_EQ(RegisteredPoints() - before, PointsInTree(root)) << text;
    }
    // For the short cuts root is null here, so this also relies on FreeInterface accepting null.
    FreeInterface(root);
    EXPECT_EQ(RegisteredPoints(), before);
  }
}

// The nest is closed again before the icon, so finding the icon proves that the loader got through
// all levels and out again.
std::string Nested(int levels) {
  std::string text = "<uinterface><main iid=\"1\">";
  for (int i = 0; i < levels; ++i) text += "<x>";
  for (int i = 0; i < levels; ++i) text += "</x>";
  return text + "<icon iid=\"2\" pid=\"1\">Deep</icon></main></uinterface>";
}

TEST(LoaderHostile, RefusesNestingBeyondTheLimit) {
  // The uinterface and main elements are two levels themselves, so UI_MAX_NESTING - 2 inner
  // elements reach the limit exactly and one more exceeds it.
  UIMenuRecord* at_limit = ParseInterface(Nested(UI_MAX_NESTING - 2).c_str());
  ASSERT_NE(at_limit, nullptr);
  EXPECT_EQ(at_limit->m_icon_count, 1);
  FreeInterface(at_limit);
  EXPECT_EQ(ParseInterface(Nested(UI_MAX_NESTING - 1).c_str()), nullptr);

  // A million levels that are never closed. TinyXML descends by recursion, so the text has to be
  // refused before it gets there, or the stack would run out.
  std::string bomb = "<uinterface><main iid=\"1\">";
  for (int i = 0; i < 1000000; ++i) bomb += "<a x='1'>";
  EXPECT_EQ(ParseInterface(bomb.c_str()), nullptr);
}

std::string WithAttributes(int count) {
  std::string icon = "<icon iid=\"2\" pid=\"1\"";
  // The iid and pid are the first two attributes, so the loop starts at 2 and the element ends up
  // with count of them. The names are numbered because XML does not allow one to repeat within an
  // element.
  for (int i = 2; i < count; ++i) icon += " extra" + std::to_string(i) + "=\"1\"";
  return Describe(" iid=\"1\"", icon + "/>");
}

TEST(LoaderHostile, RefusesAnElementWithTooManyAttributes) {
  UIMenuRecord* at_limit = ParseInterface(WithAttributes(UI_MAX_ATTRIBUTES).c_str());
  ASSERT_NE(at_limit, nullptr);
  // The icon is linked only if its iid and pid were still read from among all the others.
  EXPECT_EQ(at_limit->m_icon_count, 1);
  FreeInterface(at_limit);
  EXPECT_EQ(ParseInterface(WithAttributes(UI_MAX_ATTRIBUTES + 1).c_str()), nullptr);
  // Each new attribute is compared with all before it: this one would take minutes.
  EXPECT_EQ(ParseInterface(WithAttributes(200000).c_str()), nullptr);
}

TEST(LoaderHostile, FlatListOfSelfClosingElementsIsShallow) {
  std::string children;
  // Each icon opens and closes in one tag, so the depth stays at three. A depth count that missed
  // "/>" would climb to 10000 and refuse the list. The iids start at 2 because main has 1.
  for (int i = 0; i < 10000; ++i) children += "<icon iid=\"" + std::to_string(i + 2) + "\" pid=\"1\"/>";
  ParseCheckAndFree(Describe(" iid=\"1\"", children),
                    [](const UIMenuRecord& root) { EXPECT_EQ(root.m_icon_count, 10000); });
}

// One icon leading to one window of the given widgets (the icon counts as a
// record and, for the limit, as a point).
std::string OneWindowOf(int switches, int rgbs) {
  std::string children = "<icon iid=\"2\" pid=\"1\"/><window iid=\"3\" pid=\"2\"/>";
  // One iid counter runs through both loops. If the rgb loop started over, its widgets would be
  // dropped as duplicates and the totals would be wrong.
  int iid = 4;
  for (int i = 0; i < switches; ++i, ++iid)
    children += "<switch iid=\"" + std::to_string(iid) + "\" pid=\"3\" sid=\"" + std::to_string(iid) + "\"/>";
  for (int i = 0; i < rgbs; ++i, ++iid)
    children += "<rgb iid=\"" + std::to_string(iid) + "\" pid=\"3\" sid=\"" + std::to_string(iid) + "\"/>";
  return Describe(" iid=\"1\"", children);
}

// Descriptions at the record or the point limit build; one record or one
// point more is refused before anything is created.
TEST(LoaderHostile, WidgetLimits) {
  // Colour, on/off and twelve presets.
  constexpr int kRgbPoints = 14;
  // The icon and the window take two of the records. Main is not counted.
  const int switches_at_record_limit = static_cast<int>(UI_MAX_RECORDS) - 2;
  // One point is set aside for the icon, and the rest is filled with as many rgb widgets as fit.
  // Switches, with one point each, make up the remainder. If the limit were 100, 99 / 14 would
  // give 7 rgb widgets with 98 points and leave 1 switch: 1 + 98 + 1 = 100.
  const int rgbs = static_cast<int>((UI_MAX_DATA_POINTS - 1) / kRgbPoints);
  const int switches_at_point_limit = static_cast<int>(UI_MAX_DATA_POINTS - 1 - rgbs * kRgbPoints);
  struct Case {
    const char* what;
    int switches, rgbs;
    bool builds;
  };
  // Switches have one point per record and rgb widgets fourteen. The first pair of cases therefore
  // meets the record limit and the second the point limit, without running into the other one.
  const Case cases[] = {
      {"records at the limit", switches_at_record_limit, 0, true},
      {"one record more", switches_at_record_limit + 1, 0, false},
      {"points at the limit", switches_at_point_limit, rgbs, true},
      {"one point more", switches_at_point_limit + 1, rgbs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = OneWindowOf(c.switches, c.rgbs);
    if (!c.builds) {
      const size_t before = RegisteredPoints();
      EXPECT_EQ(ParseInterface(text.c_str()), nullptr);
      EXPECT_EQ(RegisteredPoints(), before);
      continue;
    }
    // The icon has no command and so no real point, although the limit counts one for it. At the
    // point limit the tree holds one point fewer than UI_MAX_DATA_POINTS, which is why the helper
    // compares actual counts.
    ParseCheckAndFree(text, [&](const UIMenuRecord& root) {
      ASSERT_EQ(root.m_icon_count, 1);
      ASSERT_NE(root.m_icons[0].m_window, nullptr);
      EXPECT_EQ(root.m_icons[0].m_window->m_widget_count, c.switches + c.rgbs);
    });
  }
}

// Elements no record reads count too: a flood of them is refused like one of
// records, since TinyXML would build a node for each.
TEST(LoaderHostile, ElementLimit) {
  // uinterface, main, icon, window and the switch are five of the elements.
  const auto window_with_fillers = [](int64_t fillers) {
    std::string children =
        "<icon iid=\"2\" pid=\"1\"/><window iid=\"3\" pid=\"2\"/><switch iid=\"4\" pid=\"3\" sid=\"9\"/>";
    // Each "<a/>" is four bytes, so this one reservation saves the string from growing again and
    // again.
    children.reserve(children.size() + 4 * fillers);
    for (int64_t i = 0; i < fillers; ++i) children += "<a/>";
    return Describe(" iid=\"1\"", children);
  };
  // With the five elements named above the total is exactly UI_MAX_ELEMENTS. The call further down
  // has one filler more.
  ParseCheckAndFree(window_with_fillers(UI_MAX_ELEMENTS - 5), [](const UIMenuRecord& root) {
    ASSERT_EQ(root.m_icon_count, 1);
    ASSERT_NE(root.m_icons[0].m_window, nullptr);
    EXPECT_EQ(root.m_icons[0].m_window->m_widget_count, 1);
  });
  const size_t before = RegisteredPoints();
  EXPECT_EQ(ParseInterface(window_with_fillers(UI_MAX_ELEMENTS - 4).c_str()), nullptr);
  EXPECT_EQ(RegisteredPoints(), before);
}

// A chain of links, each element hanging under the one before it.
std::string MenuChain(int links) {
  std::string children;
  // Link i gets iid i + 2 and the iid before it as pid, starting under main. Three links give icon
  // 2 under 1, menu 3 under 2 and icon 4 under 3.
  int parent = 1;
  for (int i = 0; i < links; ++i) {
    const int iid = i + 2;
    children += (i % 2 == 0 ? "<icon iid=\"" : "<menu iid=\"") + std::to_string(iid) + "\" pid=\"" +
                std::to_string(parent) + "\"/>";
    parent = iid;
  }
  return Describe(" iid=\"1\"", children);
}

// Alternates windows and widgets below a single icon: window 3 under icon 2, switch 4 in window 3,
// window 5 as the subwindow of switch 4, and so on. The iids start at 3 because main and the icon
// have the first two.
std::string WindowChain(int links) {
  std::string children = "<icon iid=\"2\" pid=\"1\"/>";
  int parent = 2;
  for (int i = 0; i < links; ++i) {
    const int iid = i + 3;
    children += (i % 2 == 0 ? "<window iid=\"" : "<switch sid=\"1\" iid=\"") + std::to_string(iid) + "\" pid=\"" +
                std::to_string(parent) + "\"/>";
    parent = iid;
  }
  return Describe(" iid=\"1\"", children);
}

// Counts each menu and window together with the icons or widgets it holds. The root is included,
// so the result is a little higher than the number of links.
int ChainLength(const UIMenuRecord* root) {
  int records = 0;
  TreeVisitor visitor;
  visitor.menu = [&](const UIMenuRecord& m) { records += 1 + m.m_icon_count; };
  visitor.window = [&](const UIWindowRecord& w) { records += 1 + w.m_widget_count; };
  visitor.Walk(root);
  return records;
}

// Carries the text into the thread and the results back. The length stays at -1 if the parse gives
// null, which then fails the comparison with kLinks.
struct ChainJob {
  std::string text;
  int length = -1;
  size_t points_left = 0;
};

// The entry function for pthread_create. It returns a value, and gtest's ASSERT macros need a void
// function, so the results go into the job and are checked after the join.
void* ParseAndFreeChain(void* arg) {
  auto* job = static_cast<ChainJob*>(arg);
  const size_t before = RegisteredPoints();
  UIMenuRecord* root = ParseInterface(job->text.c_str());
  if (root != nullptr) job->length = ChainLength(root);
  FreeInterface(root);
  job->points_left = RegisteredPoints() - before;
  return nullptr;
}

TEST(LoaderHostile, LongChainsBuildAndFreeOnTheReceiveThreadsStack) {
  constexpr int kLinks = 100000;
  // One mebibyte for 100000 links leaves about ten bytes of stack per link, less than any call
  // frame needs. Parsing, walking or freeing with one call per link would overflow.
  constexpr size_t kReceiveStack = 1 << 20;
  for (const std::string& text : {MenuChain(kLinks), WindowChain(kLinks)}) {
    ChainJob job;
    job.text = text;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kReceiveStack);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, ParseAndFreeChain, &job), 0);
    // The job lives on this stack and the thread writes to it, so the join must come before the
    // results are read and before the job goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // A menu chain counts 100001 records and a window chain 100002, because of the root and the
    // first icon. A lower bound covers both.
    EXPECT_GE(job.length, kLinks);
    EXPECT_EQ(job.points_left, 0u);
  }
}

}  // namespace

namespace {

// A copy of a text whose NUL is the last readable byte before a page that
// cannot be read, so any read past the NUL faults.
class GuardedText {
public:
  // Text and NUL together must fit in one page, since only the first of the two mapped pages can
  // be accessed.
  explicit GuardedText(const std::string& text) : m_page(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    m_base = static_cast<char*>(mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(m_base + m_page, m_page, PROT_NONE);
    // With a page of 4096 bytes and a text of 50, the text starts at offset 4045 and its NUL is at
    // 4095, the last byte before the protected page.
    m_text = m_base + m_page - text.size() - 1;
    std::memcpy(m_text, text.c_str(), text.size() + 1);
  }
  ~GuardedText() { munmap(m_base, 2 * m_page); }
  // The destructor unmaps the pages, so a copy would unmap them a second time.
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;
  const char* c_str() const { return m_text; }

private:
  size_t m_page;
  char* m_base;
  char* m_text;
};

// TinyXML steps over a whole multi-byte sequence even when the NUL is inside
// it; the loader must never let it read past the caller's text.
TEST(LoaderHostile, TextEndingInsideAMultiByteSequenceIsReadInBounds) {
  const std::string head = "<uinterface><main iid=\"1\"><icon iid=\"2\" pid=\"1\"";
  // Lead bytes that announce two, three and four bytes, each cut short. After a lone \xF0 a step
  // of four bytes would land three past the NUL.
  for (const char* cut : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF0"}) {
    // The cut is placed in element text, in an attribute value and in a comment, three places
    // where the parser scans character by character in its own way.
    for (const std::string& text : {head + ">Lamp " + cut, head + " color=\"" + cut, head + "><!--" + cut}) {
      GuardedText guarded(text);
      UIMenuRecord* root = ParseInterface(guarded.c_str());
      // Main was named before the cut, so there is a tree, as with other truncated texts.
      ASSERT_NE(root, nullptr);
      FreeInterface(root);
    }
  }
}

}  // namespace
