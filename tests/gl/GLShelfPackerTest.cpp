// Placing boxes in shelves: boxes never overlap and stay inside the square,
// freed boxes are placed again, an emptied shelf takes another size, and a
// full square or a bad box is refused.
#include "framework/gl/GLShelfPacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Box {
    GLShelfSlot slot;
    int w, h;
};

// The comparisons are strict, so boxes that only share an edge do not overlap: one at x 0 with
// width 50 and one at x 50 are neighbours.
bool Overlap(const Box& a, const Box& b) {
    return a.slot.x < b.slot.x + b.w && b.slot.x < a.slot.x + a.w && a.slot.y < b.slot.y + b.h &&
           b.slot.y < a.slot.y + a.h;
}

void ExpectDisjointInside(const std::vector<Box>& boxes, int side) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        EXPECT_TRUE(a.slot.x >= 0 && a.slot.y >= 0 && a.slot.x + a.w <= side &&
                    a.slot.y + a.h <= side)
            << "box " << i;
        // Starting at i + 1 checks each pair once and never a box against itself.
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            EXPECT_FALSE(Overlap(a, boxes[j])) << "boxes " << i << " and " << j;
        }
    }
}

}  // namespace

TEST(GLShelfPacker, MixedSizesFillTheSquareWithoutOverlap) {
    constexpr int kSide = 256;
    GLShelfPacker packer(kSide);
    const int sizes[][2] = {{34, 34}, {66, 34}, {34, 18}, {130, 66}, {18, 18}};
    std::vector<Box> boxes;
    // Forty boxes of each size add up to 516640 units of area against 65536 in the square, so many
    // are bound to be refused; only the placed ones are kept.
    for (int round = 0; round < 200; ++round) {
        const int* s = sizes[round % 5];
        Box box{{}, s[0], s[1]};
        if (packer.Place(box.w, box.h, &box.slot)) boxes.push_back(box);
    }
    ExpectDisjointInside(boxes, kSide);
    EXPECT_GT(boxes.size(), 20u);
    // Full for the tallest size now.
    GLShelfSlot slot;
    EXPECT_FALSE(packer.Place(130, 130, &slot));
}

TEST(GLShelfPacker, FreedBoxesArePlacedAgain) {
    GLShelfPacker packer(100);
    std::vector<Box> boxes;
    Box box{{}, 50, 50};
    while (packer.Place(50, 50, &box.slot)) boxes.push_back(box);
    // Two shelves of two boxes each: 50 goes twice into 100 both ways.
    ASSERT_EQ(boxes.size(), 4u);
    packer.Remove(boxes[2].slot);
    packer.Remove(boxes[2].slot);  // twice: the second is ignored
    Box again{{}, 50, 50};
    ASSERT_TRUE(packer.Place(50, 50, &again.slot));
    EXPECT_EQ(again.slot.x, boxes[2].slot.x);
    EXPECT_EQ(again.slot.y, boxes[2].slot.y);
    // Had the repeated Remove freed a second place, this box would fit.
    EXPECT_FALSE(packer.Place(50, 50, &again.slot));
    // The new box took over the place of boxes[2], so removing the four original slots frees it
    // too and leaves nothing behind.
    for (const Box& b : boxes) packer.Remove(b.slot);
    EXPECT_TRUE(packer.IsEmpty());
}

TEST(GLShelfPacker, AnEmptiedShelfTakesAnotherSize) {
    GLShelfPacker packer(64);
    GLShelfSlot a, b;
    ASSERT_TRUE(packer.Place(32, 64, &a));  // the one shelf, as tall as the square
    ASSERT_TRUE(packer.Place(32, 64, &b));
    GLShelfSlot small;
    // The two boxes use the full width of the shelf, and the shelf the full height, so there is
    // neither room beside them nor for a new shelf.
    EXPECT_FALSE(packer.Place(16, 16, &small));
    packer.Remove(a);
    EXPECT_FALSE(packer.Place(16, 16, &small)) << "the shelf still holds a box";
    packer.Remove(b);
    std::vector<Box> boxes;
    Box box{{}, 16, 16};
    while (packer.Place(16, 16, &box.slot)) boxes.push_back(box);
    // The height of 64 would hold four rows, but a shelf is a single row: 64 / 16 = 4 boxes, not
    // 16.
    EXPECT_EQ(boxes.size(), 4u) << "one row of the emptied shelf";
    ExpectDisjointInside(boxes, 64);
}

TEST(GLShelfPacker, BadBoxesAndBadSlotsAreRefused) {
    GLShelfPacker packer(64);
    GLShelfSlot slot;
    // Zero and negative sides, then 65, one more than the square's side, in each direction.
    const int bad[][2] = {{0, 10}, {10, 0}, {-5, 10}, {65, 10}, {10, 65}};
    for (const auto& b : bad) EXPECT_FALSE(packer.Place(b[0], b[1], &slot)) << b[0] << "x" << b[1];
    EXPECT_TRUE(packer.IsEmpty());
    // Slots that Place never filled in: one names a shelf in a packer that has none, the other is
    // default-made. Remove must ignore both.
    GLShelfSlot never;
    never.shelf = 7;
    never.index = 3;
    packer.Remove(never);
    packer.Remove(GLShelfSlot());
    EXPECT_TRUE(packer.IsEmpty());
}
