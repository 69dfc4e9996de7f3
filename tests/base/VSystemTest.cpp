#include "base/VSystem.h"

#include <gtest/gtest.h>

namespace {

TEST(VSystem, Utf8RoundTrip) {
    EXPECT_EQ(VSystem::Utf8ToWide(std::string("caf\xC3\xA9")), u"caf\u00E9");
    EXPECT_EQ(VSystem::WideToUtf8(std::u16string(u"caf\u00E9")), "caf\xC3\xA9");
}

}  // namespace
