#pragma once
// The client's one list type: an array of untyped pointers kept at exactly
// its item count, so Data() is a plain array of Count() entries. The list
// never owns what its items point to. Items may repeat and may be null.
//
// Not locked: every owner guards its list with its own lock or keeps it on
// one thread.

#include <cstddef>

class VPtrList {
public:
    VPtrList() = default;
    ~VPtrList();
    VPtrList(const VPtrList&) = delete;
    VPtrList& operator=(const VPtrList&) = delete;

    unsigned Count() const { return m_count; }
    // Null when empty; valid until the next change.
    void** Data() const { return m_items; }
    // Null when the index is out of range.
    void* Get(unsigned index) const;
    bool Contains(const void* item) const;

    // False (list unchanged) when the larger array cannot be allocated.
    bool Add(void* item);
    bool AddFront(void* item);
    // At index (at most Count()); the later items move up by one.
    bool Insert(unsigned index, void* item);
    // Removal always succeeds, even when the smaller array cannot be
    // allocated: callers remove objects that they are about to delete.
    void RemoveAt(unsigned index);
    // Removes the first occurrence; nothing when absent.
    void Remove(const void* item);
    void Clear();

private:
    unsigned m_count = 0;
    void** m_items = nullptr;  // exactly m_count entries, null when empty
};
