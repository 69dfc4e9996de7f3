// The streamed read of main holds what TinyXML's whole document holds there,
// on the markup where the two could part: what comes before and around main,
// errors inside and around it, cut texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/model/StreamAgainstDocument.h"

namespace {

// One text and the shape its document must have. The children field counts the nodes directly
// under main, text and comments among them, not just elements: the case
// text_and_other_nodes_in_main gives 8, made up of " x ", a, "y &amp; z", the CDATA, the DOCTYPE,
// the pi, the comment and c.
struct StreamCase {
  const char* name;
  std::string text;
  bool found;
  size_t children;
};

class StreamTable : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTable, HoldsWhatTheDocumentHolds) {
  const StreamCase& c = GetParam();
  std::string padded = c.text;
  // DocumentMain needs 4 readable bytes past the NUL. The first appended NUL ends the text and the
  // rest are slack, which matters most for the case that stops after two bytes of a three-byte
  // character.
  padded.append(8, '\0');
  const MainPrint document = DocumentMain(padded.c_str());
  const MainPrint streamed = StreamedMain(padded.c_str());
  // The expected shape keeps the comparison from passing on two empty reads.
  EXPECT_EQ(document.found, c.found);
  EXPECT_EQ(document.children.size(), c.children);
  // Compared part by part, so a failure shows which one differs. StreamedMain adds a marker to the
  // attributes when StreamMain's result disagrees with its callbacks, so the next check catches
  // that too.
  EXPECT_EQ(streamed.found, document.found);
  EXPECT_EQ(streamed.attributes, document.attributes);
  EXPECT_EQ(streamed.children, document.children);
}

// Counts as two children, icon and window, because the text A belongs to icon.
const char kMain[] = "<main iid=\"1\"><icon iid=\"2\" pid=\"1\">A</icon><window iid=\"3\" pid=\"2\"/></main>";

// The counts pin down where parsing stops. In mismatched_end_in_a_child the wrong end tag leaves a
// as the only child and c is not reached, while cut_inside_a_child keeps both a and the unfinished
// switch. The last argument turns each name into a test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stream, StreamTable,
    ::testing::Values(
        StreamCase{"plain", std::string("<uinterface>") + kMain + "</uinterface>", true, 2},
        StreamCase{"empty", "", false, 0},
        StreamCase{"declaration_comment_and_bom_before",
                   std::string("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x --><uinterface>") + kMain + "</uinterface>",
                   true, 2},
        StreamCase{"other_elements_before_uinterface",
                   std::string("<x><main iid=\"9\"><a/></main></x><uinterface>") + kMain + "</uinterface>", true, 2},
        StreamCase{"second_main_and_uinterface_ignored",
                   std::string("<uinterface><mainx iid=\"7\"><a/></mainx><foo/>") + kMain +
                       "<main iid=\"2\"><b/></main></uinterface><uinterface><main iid=\"3\"/></uinterface>",
                   true, 2},
        StreamCase{"self_closed_main", "<uinterface><main iid=\"5\" x='y'/></uinterface>", true, 0},
        StreamCase{"no_main", "<uinterface><menu iid=\"1\"/></uinterface><main iid=\"1\"><a/></main>", false, 0},
        StreamCase{"self_closed_uinterface", "<uinterface/><uinterface><main iid=\"1\"/></uinterface>", false, 0},
        StreamCase{"text_and_other_nodes_in_main",
                   "<uinterface>hello<main iid=\"1\"> x <a/>y &amp; z<![CDATA[<b/>]]><!DOCTYPE q><?pi?><!-- c -->"
                   "<c>t</c></main></uinterface>",
                   true, 8},
        StreamCase{"end_tags_with_spaces", "<uinterface ><main iid=\"1\" ><a/></main   ><b/></uinterface  >", true, 1},
        StreamCase{"cut_inside_a_child", "<uinterface><main iid=\"1\"><a/><switch iid=\"2\" pid=\"1\" si", true, 2},
        StreamCase{"cut_in_mains_start_tag", "<uinterface><main iid=\"4\" pi", true, 0},
        StreamCase{"cut_in_mains_name", "<uinterface><main", true, 0},
        StreamCase{"cut_multibyte_at_the_end", "<uinterface><main iid=\"1\"><a/><b t=\"\xE2\x82", true, 2},
        StreamCase{"repeated_attribute_in_main", "<uinterface><main iid=\"1\" iid=\"2\"><a/></main></uinterface>", true,
                   0},
        StreamCase{"mismatched_end_in_a_child", "<uinterface><main iid=\"1\"><a><b></a><c/></main></uinterface>", true,
                   1},
        StreamCase{"main_closed_by_uinterfaces_end", "<uinterface><main iid=\"1\"><a/></uinterface><b/>", true, 1},
        StreamCase{"stray_text_at_the_top", std::string("stray<uinterface>") + kMain + "</uinterface>", false, 0},
        StreamCase{"names_are_case_sensitive", std::string("<UINTERFACE>") + kMain + "</UINTERFACE>", false, 0},
        StreamCase{"bad_markup_in_uinterface_before_main",
                   std::string("<uinterface><a x/>") + kMain + "</uinterface>", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stream, HoldsWhatTheDocumentHoldsForTheDemoDescription) {
  // Read as binary so that the parsers get the file's bytes with no line end conversion.
  std::ifstream file(std::string(ZV_DATA_DIR) + "/demo.xml", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  std::string padded = text.str();
  padded.append(8, '\0');
  const MainPrint document = DocumentMain(padded.c_str());
  ASSERT_TRUE(document.found);
  // A floor on the size, so that two equal but nearly empty reads can't pass.
  ASSERT_GT(document.children.size(), 20u);
  EXPECT_EQ(StreamedMain(padded.c_str()), document);
}

}  // namespace
