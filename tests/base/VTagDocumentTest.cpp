#include "base/VTagDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(VTagDocument, AddElementWritesTheElementAndCrLf) {
    VTagDocument doc;
    doc.AddElement("width", "320");
    EXPECT_EQ(doc.GetText(), "<width>320</width>\r\n");
    EXPECT_EQ(doc.GetValue("width"), "320");
}

}  // namespace
