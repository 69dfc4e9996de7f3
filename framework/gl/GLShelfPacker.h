// GLShelfPacker: places boxes in a square of texels, in shelves (rows) that
// each hold boxes of one size side by side, so that boxes of the sizes a
// screen's windows come in are placed and freed without ever moving another.
// A shelf left empty may take boxes of another size no taller than it.
// Plain arithmetic, no OpenGL; one thread at a time (no lock).
#pragma once

#include <cstddef>
#include <vector>

struct GLShelfSlot {
    int x = 0, y = 0;  // bottom-left corner of the box
    int shelf = -1;
    int index = -1;
};

class GLShelfPacker {
public:
    explicit GLShelfPacker(int side) : m_side(side) {}

    // False when the box is empty, wider or taller than the square, or no
    // shelf has room for it.
    bool Place(int width, int height, GLShelfSlot* slot);
    // Frees a slot that Place gave (others are ignored).
    void Remove(const GLShelfSlot& slot);
    bool IsEmpty() const { return m_placed == 0; }

private:
    struct Shelf {
        int y = 0;
        int height = 0;  // rows the shelf spans
        int boxWidth = 0;
        int boxHeight = 0;
        int used = 0;
        std::vector<bool> taken;
    };

    bool TakeFrom(int shelf, GLShelfSlot* slot);
    void Prepare(Shelf& shelf, int width, int height);

    int m_side;
    int m_top = 0;  // first row above the last shelf
    int m_placed = 0;
    std::vector<Shelf> m_shelves;
};
