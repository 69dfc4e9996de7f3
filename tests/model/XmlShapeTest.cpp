// The pre-scan measures what TinyXML would recurse into and compare.
#include <gtest/gtest.h>

#include <string>

#include <tinyxml.h>

#include "model/XmlShape.h"
#include "tests/model/TinyXmlTreeDepth.h"

namespace {

constexpr int kNoLimit = 1 << 30;

XmlShape Measure(const std::string& text, int depth_limit = kNoLimit, int attribute_limit = kNoLimit) {
  std::string padded = text;
  padded.append(8, '\0');
  return MeasureXml(padded.c_str(), depth_limit, attribute_limit);
}

int Depth(const std::string& text, int limit = kNoLimit) { return Measure(text, limit).depth; }

int TreeDepth(const std::string& text) {
  TiXmlDocument document;
  std::string padded = text;
  padded.append(8, '\0');
  document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return TinyXmlTreeDepth(document);
}

struct DepthCase {
  const char* name;
  std::string text;
  int depth;
};

std::string FlatList(int count) {
  std::string text = "<uinterface><main iid=\"1\">";
  for (int i = 0; i < count; ++i) text += "<icon iid=\"2\" pid=\"1\"/>";
  return text + "</main></uinterface>";
}

class DepthTable : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthTable, CountsOpenElementsAsTheParserSeesThem) {
  const DepthCase& c = GetParam();
  EXPECT_EQ(Depth(c.text), c.depth);
  // Never below what the parser really nests (a self-closed leaf adds one).
  EXPECT_LE(TreeDepth(c.text), c.depth + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scan, DepthTable,
    ::testing::Values(
        DepthCase{"empty", "", 0}, DepthCase{"self_closing", "<a/>", 0}, DepthCase{"open_close", "<a></a>", 1},
        DepthCase{"text_child", "<a><b>text</b></a>", 2}, DepthCase{"flat_10000", FlatList(10000), 2},
        DepthCase{"unclosed", "<a><b><c>", 3}, DepthCase{"declaration", "<?xml version=\"1.0\"?><a><b/></a>", 1},
        DepthCase{"comment", "<a><!-- <b><c><d> --></a>", 1},
        DepthCase{"cdata", "<a><![CDATA[<b><c><d>]]></a>", 1},
        DepthCase{"quoted_attribute_values", "<a x=\"<b><c>\" y='<d>'><e/></a>", 1},
        DepthCase{"self_close_inside_a_value", "<a x=\"/>\"><b></b></a>", 2},
        DepthCase{"byte_order_mark", "\xEF\xBB\xBF<a><b/></a>", 1},
        // Markup other than <?xml ...?> ends at its first ">", as in the parser.
        DepthCase{"instruction_ends_at_first_gt", "<?pi <a><b>?><c/></b>", 1},
        // A numeric entity runs to the next ";" whatever lies between its "x"s.
        DepthCase{"entity_swallows_a_comment_start", "<a>&#x<!--x41;<b><c></c></b>--></a>", 3},
        // A mismatched end tag ends the parse.
        DepthCase{"mismatched_end", "<a><b></a><c><d><e>", 2},
        // Text outside every element ends the parse.
        DepthCase{"text_at_top", "<a></a> stray <b><c>", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scan, StopsAsSoonAsALimitIsPassed) {
  std::string bomb;
  for (int i = 0; i < 100000; ++i) bomb += "<a>";
  EXPECT_EQ(Depth(bomb, 64), 65);
  EXPECT_EQ(Depth("<a><a></a></a>", 1), 2);
  EXPECT_EQ(Depth("<a><a></a></a>", 2), 2);

  std::string wide = "<a";
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
  wide += "/>";
  EXPECT_EQ(Measure(wide, 64, 64).attributes, 65);
  EXPECT_EQ(Measure("<a x='1' y='2'/><b z='3'><c/></b>").attributes, 2);
  EXPECT_EQ(Measure("<a x='1' y='2'/>", 64, 2).attributes, 2);
}

}  // namespace
