/*
 * Keeps the array at its item count: an insertion or removal normally copies the items into a new
 * array and frees the old one, so its cost grows with the list. Add and AddFront go through
 * Insert, and Remove goes through RemoveAt.
 */
#include "base/VPtrList.h"

#include <algorithm>
#include <limits>
#include <new>

VPtrList::~VPtrList() { delete[] m_items; }

void* VPtrList::Get(unsigned index) const {
    return index < m_count ? m_items[index] : nullptr;
}

bool VPtrList::Contains(const void* item) const {
    return std::find(m_items, m_items + m_count, item) != m_items + m_count;
}

bool VPtrList::Add(void* item) { return Insert(m_count, item); }

bool VPtrList::AddFront(void* item) { return Insert(0, item); }

bool VPtrList::Insert(unsigned index, void* item) {
    if (index > m_count || m_count == std::numeric_limits<unsigned>::max())
        return false;
    void** grown = new (std::nothrow) void*[static_cast<size_t>(m_count) + 1];
    if (!grown)
        return false;
    // The old array stays untouched until both copies are done. Inserting X at 1 into A, B, C
    // gives A, X, B, C.
    std::copy(m_items, m_items + index, grown);
    std::copy(m_items + index, m_items + m_count, grown + index + 1);
    grown[index] = item;
    delete[] m_items;
    m_items = grown;
    ++m_count;
    return true;
}

void VPtrList::RemoveAt(unsigned index) {
    if (index >= m_count)
        return;
    const unsigned left = m_count - 1;
    // The last item goes through Clear so that Data() is null for an empty list instead of a
    // zero-length array.
    if (left == 0) {
        Clear();
        return;
    }
    void** shrunk = new (std::nothrow) void*[left];
    if (!shrunk) {
        // Close the gap inside the old array; it keeps one spare slot.
        std::copy(m_items + index + 1, m_items + m_count, m_items + index);
        m_count = left;
        return;
    }
    std::copy(m_items, m_items + index, shrunk);
    std::copy(m_items + index + 1, m_items + m_count, shrunk + index);
    delete[] m_items;
    m_items = shrunk;
    m_count = left;
}

void VPtrList::Remove(const void* item) {
    const auto found = std::find(m_items, m_items + m_count, item);
    if (found != m_items + m_count)
        RemoveAt(static_cast<unsigned>(found - m_items));
}

void VPtrList::Clear() {
    delete[] m_items;
    m_items = nullptr;
    m_count = 0;
}
