#include "base/VPtrList.h"

#include <gtest/gtest.h>

namespace {

int a, b, c;

TEST(VPtrList, AddGetAndBounds) {
    VPtrList list;
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Data(), nullptr);
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_TRUE(list.Add(&a));
    EXPECT_TRUE(list.Add(&b));
    EXPECT_TRUE(list.AddFront(&c));
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Get(0), &c);
    EXPECT_EQ(list.Get(1), &a);
    EXPECT_EQ(list.Get(2), &b);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.Data()[1], &a);
}

}  // namespace
