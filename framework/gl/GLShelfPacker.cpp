/*
 * Stacks shelves upward from row 0, each cut into equal columns. Place tries a shelf already cut
 * for exactly this size, then opens a new one in the rows left, and last re-cuts an empty shelf;
 * Remove frees the column for a later Place. Shelves are never erased, so the shelf index in a
 * slot stays valid.
 */
#include "framework/gl/GLShelfPacker.h"

bool GLShelfPacker::Place(int width, int height, GLShelfSlot* slot) {
    if (width <= 0 || height <= 0 || width > m_side || height > m_side) return false;
    for (int i = 0; i < int(m_shelves.size()); ++i) {
        const Shelf& s = m_shelves[i];
        if (s.boxHeight == height && s.boxWidth == width && TakeFrom(i, slot)) return true;
    }
    if (m_side - m_top >= height) {
        Shelf shelf;
        shelf.y = m_top;
        shelf.height = height;
        Prepare(shelf, width, height);
        m_shelves.push_back(shelf);
        m_top += height;
        return TakeFrom(int(m_shelves.size()) - 1, slot);
    }
    // The tightest empty shelf that the box fits in.
    int best = -1;
    for (int i = 0; i < int(m_shelves.size()); ++i) {
        const Shelf& s = m_shelves[i];
        if (s.used != 0 || s.height < height) continue;
        if (best < 0 || s.height < m_shelves[best].height) best = i;
    }
    if (best < 0) return false;
    // Re-cutting keeps the shelf's y and height, so a box 10 high on a shelf 16 high leaves 6 rows
    // idle.
    Prepare(m_shelves[best], width, height);
    return TakeFrom(best, slot);
}

void GLShelfPacker::Remove(const GLShelfSlot& slot) {
    if (slot.shelf < 0 || slot.shelf >= int(m_shelves.size())) return;
    Shelf& s = m_shelves[slot.shelf];
    if (slot.index < 0 || slot.index >= int(s.taken.size()) || !s.taken[slot.index]) return;
    s.taken[slot.index] = false;
    --s.used;
    --m_placed;
}

bool GLShelfPacker::TakeFrom(int shelf, GLShelfSlot* slot) {
    Shelf& s = m_shelves[shelf];
    for (int i = 0; i < int(s.taken.size()); ++i) {
        if (s.taken[i]) continue;
        s.taken[i] = true;
        ++s.used;
        ++m_placed;
        slot->x = i * s.boxWidth;
        slot->y = s.y;
        slot->shelf = shelf;
        slot->index = i;
        return true;
    }
    return false;
}

// Only for an empty shelf: it holds boxes of this width from now on.
void GLShelfPacker::Prepare(Shelf& shelf, int width, int height) {
    shelf.boxWidth = width;
    shelf.boxHeight = height;
    // In a square of side 1024, width 130 gives 7 columns (910 texels), and the last 114 stay
    // unused.
    shelf.taken.assign(size_t(m_side / width), false);
}
