// Pixel points and rectangles of the window framework: 32-bit integers,
// measured from a top-left corner with y downwards.
#pragma once

#include <cstdint>

struct GLPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// right = left + width, bottom = top + height.
struct GLRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline bool operator==(const GLRect& a, const GLRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const GLRect& a, const GLRect& b) { return !(a == b); }
