/*
 * Checks a list of untyped pointers whose array is made anew as it changes, with failing
 * allocations among the cases. The program's array allocation operators are replaced here, and a
 * flag makes the non-throwing form return null. An add that gets no memory must leave the list as
 * it was, while a removal must work regardless. The items are addresses of a static array and are
 * never read through.
 */
#include "base/VPtrList.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

// Array allocations of this test program go through these, so a test can make
// the next ones fail. Every array form maps onto the plain forms, so the
// sanitizers still see matching allocation and release.
namespace {
// Shared by the whole program, so it is set through FailArrays, which clears it at the end of its
// scope.
bool g_fail_arrays = false;
}

// The throwing form ignores the flag; only new (std::nothrow) T[n] can be made to fail.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return g_fail_arrays ? nullptr : ::operator new(size, std::nothrow);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

namespace {

int items[6];

// On an empty list Data() is null and Count() is 0, which makes a valid empty range.
std::vector<void*> Contents(const VPtrList& list) {
    return std::vector<void*>(list.Data(), list.Data() + list.Count());
}

// The caller owns the returned list; the tests put it straight into a unique_ptr.
VPtrList* Filled(std::initializer_list<void*> values) {
    VPtrList* list = new VPtrList;
    for (void* v : values)
        list->Add(v);
    return list;
}

// Keep its scope to the calls under test, so that later adds get memory again even when a check
// fails in between.
struct FailArrays {
    FailArrays() { g_fail_arrays = true; }
    ~FailArrays() { g_fail_arrays = false; }
};

TEST(VPtrList, AddAddFrontGetAndBounds) {
    VPtrList list;
    EXPECT_EQ(list.Get(0), nullptr);
    EXPECT_EQ(list.Data(), nullptr);
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_TRUE(list.AddFront(&items[0]));  // on an empty list
    EXPECT_EQ(Contents(list), (std::vector<void*>{&items[0]}));
    EXPECT_TRUE(list.Add(&items[1]));
    EXPECT_TRUE(list.AddFront(&items[2]));
    EXPECT_TRUE(list.Add(nullptr));
    EXPECT_EQ(Contents(list), (std::vector<void*>{&items[2], &items[0], &items[1], nullptr}));
    EXPECT_EQ(list.Get(list.Count()), nullptr);
    EXPECT_TRUE(list.Contains(nullptr));
    EXPECT_TRUE(list.Contains(&items[1]));
    EXPECT_FALSE(list.Contains(&items[3]));
}

TEST(VPtrList, Removal) {
    void* const a = &items[0];
    void* const b = &items[1];
    void* const c = &items[2];
    struct Case {
        const char* what;
        std::vector<void*> before;
        void (*remove)(VPtrList&);
        std::vector<void*> after;
    };
    const Case cases[] = {
        {"last index", {a, b, c}, [](VPtrList& l) { l.RemoveAt(2); }, {a, b}},
        {"first index", {a, b, c}, [](VPtrList& l) { l.RemoveAt(0); }, {b, c}},
        {"middle index", {a, b, c}, [](VPtrList& l) { l.RemoveAt(1); }, {a, c}},
        {"index out of range", {a, b}, [](VPtrList& l) { l.RemoveAt(2); }, {a, b}},
        {"first of two occurrences", {b, a, b}, [](VPtrList& l) { l.Remove(&items[1]); }, {a, b}},
        {"absent item", {a, b}, [](VPtrList& l) { l.Remove(&items[2]); }, {a, b}},
        {"null item", {a, nullptr}, [](VPtrList& l) { l.Remove(nullptr); }, {a}},
        {"empty list", {}, [](VPtrList& l) { l.RemoveAt(0); l.Remove(nullptr); }, {}},
        {"clear", {a, b}, [](VPtrList& l) { l.Clear(); }, {}},
    };
    // Each case builds its own list, so no removal sees what an earlier one left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VPtrList list;
        for (void* v : c.before)
            list.Add(v);
        c.remove(list);
        EXPECT_EQ(Contents(list), c.after);
        EXPECT_EQ(list.Count(), c.after.size());
    }
}

TEST(VPtrList, RemovingTheOnlyItemLeavesNoArray) {
    VPtrList list;
    list.Add(&items[0]);
    list.Remove(&items[0]);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Data(), nullptr);
    EXPECT_TRUE(list.Add(&items[1]));  // and the list is usable again
    EXPECT_EQ(list.Get(0), &items[1]);
}

TEST(VPtrList, AFailedAddLeavesTheListUnchanged) {
    std::unique_ptr<VPtrList> list(Filled({&items[0], &items[1]}));
    // The array's address is kept as well as its contents, to show that a failed add does not even
    // swap the array.
    void** const before = list->Data();
    {
        FailArrays fail;
        EXPECT_FALSE(list->Add(&items[2]));
        EXPECT_FALSE(list->AddFront(&items[2]));
    }
    EXPECT_EQ(list->Data(), before);
    EXPECT_EQ(Contents(*list), (std::vector<void*>{&items[0], &items[1]}));
}

// Callers remove objects they are about to delete, so a removal cannot fail.
TEST(VPtrList, RemovalSucceedsWhenTheSmallerArrayCannotBeAllocated) {
    std::unique_ptr<VPtrList> list(Filled({&items[0], &items[1], &items[2], &items[3]}));
    {
        FailArrays fail;
        // {0, 1, 2, 3} becomes {0, 2, 3}, and then index 2 is item 3, which leaves {0, 2}.
        list->Remove(&items[1]);
        list->RemoveAt(2);
    }
    EXPECT_EQ(Contents(*list), (std::vector<void*>{&items[0], &items[2]}));
    // Later changes work on the kept array as usual.
    EXPECT_TRUE(list->Add(&items[4]));
    // The add made {0, 2, 4}; without its first item the list is {2, 4}.
    list->RemoveAt(0);
    EXPECT_EQ(Contents(*list), (std::vector<void*>{&items[2], &items[4]}));
    {
        FailArrays fail;
        // Removing the last item needs no new array, so the list must end up with a null array
        // here too.
        list->RemoveAt(0);
        list->RemoveAt(0);
    }
    EXPECT_EQ(list->Count(), 0u);
    EXPECT_EQ(list->Data(), nullptr);
}

}  // namespace
