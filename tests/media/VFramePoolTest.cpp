// The picture buffers kept between decoders: which buffer a request gets
// back, the bound on what is kept, and use from several threads.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/media/VFramePool.h"

namespace {

// Buffers are taken from the pool and given back, and the address of their memory tells whether a
// later Take got the same one again. KeptBytes shows what the pool holds in between. The pool is
// shared by the whole process, so the fixture empties it before and after each test; a leftover
// buffer would change both the addresses and the sums.
constexpr size_t MB = size_t{1} << 20;

class VFramePoolTest : public ::testing::Test {
protected:
    void SetUp() override { VFramePool::Clear(); }
    void TearDown() override { VFramePool::Clear(); }
};

TEST_F(VFramePoolTest, ABufferGivenBackServesRequestsItFitsWithoutWastingHalf)
{
    struct Case {
        size_t given, asked;
        bool reused;
    };
    // With 1000 bytes kept, a request for 500 uses exactly half and is served from the pool. One
    // for 499 would waste more than half, and 1001 does not fit, so both get fresh memory.
    for (const Case c : {Case{1000, 1000, true}, Case{1000, 600, true}, Case{1000, 500, true},
                         Case{1000, 499, false}, Case{1000, 1001, false}}) {
        SCOPED_TRACE(::testing::Message() << c.given << " given, " << c.asked << " asked");
        VFramePool::Clear();
        VFrameBytes buffer = VFramePool::Take(c.given);
        ASSERT_EQ(buffer.size(), c.given);
        // The address has to be noted now, since the move into Give leaves this variable without
        // the memory.
        const uint8_t* pages = buffer.data();
        VFramePool::Give(std::move(buffer));
        EXPECT_EQ(VFramePool::KeptBytes(), c.given);
        const VFrameBytes taken = VFramePool::Take(c.asked);
        EXPECT_EQ(taken.size(), c.asked);
        EXPECT_EQ(taken.data() == pages, c.reused);
        // A reused buffer leaves the pool whole: asking for 600 of 1000 bytes takes all 1000 off
        // the sum.
        EXPECT_EQ(VFramePool::KeptBytes(), c.reused ? 0u : c.given);
    }
}

TEST_F(VFramePoolTest, NothingAskedAndEmptyBuffersAreNoBuffers)
{
    EXPECT_TRUE(VFramePool::Take(0).empty());
    VFramePool::Give(VFrameBytes());
    EXPECT_EQ(VFramePool::KeptBytes(), 0u);
}

TEST_F(VFramePoolTest, TheNewestBuffersAreKeptUpToTheBound)
{
    // Growing a buffer touches none of its pages: these cost next to no memory.
    const size_t count = VFramePool::MAX_KEPT_BYTES / MB + 3;
    // All buffers are held at the same time before the first is given back, so none can be a reuse
    // of another and their addresses differ.
    std::vector<VFrameBytes> held;
    for (size_t i = 0; i < count; ++i)
        held.push_back(VFramePool::Take(MB));
    std::vector<const uint8_t*> pages;
    for (VFrameBytes& buffer : held) {
        pages.push_back(buffer.data());
        VFramePool::Give(std::move(buffer));
    }
    const size_t keptCount = VFramePool::KeptBytes() / MB;
    EXPECT_LE(VFramePool::KeptBytes(), VFramePool::MAX_KEPT_BYTES);
    EXPECT_GE(VFramePool::KeptBytes(), VFramePool::MAX_KEPT_BYTES - 2 * MB);
    // Taken back newest first; the oldest ones were freed.
    for (size_t i = 0; i < keptCount; ++i) {
        const VFrameBytes taken = VFramePool::Take(MB);
        // The last one given has index count - 1 and comes back first. Each taken buffer is freed
        // at the end of its round instead of being given back, so the pool runs empty.
        EXPECT_EQ(taken.data(), pages[count - 1 - i]) << i;
    }
    EXPECT_EQ(VFramePool::KeptBytes(), 0u);
}

TEST_F(VFramePoolTest, ABufferLargerThanTheBoundIsNotKept)
{
    VFramePool::Give(VFramePool::Take(VFramePool::MAX_KEPT_BYTES + 1));
    EXPECT_EQ(VFramePool::KeptBytes(), 0u);
}

TEST_F(VFramePoolTest, DecodersOnSeveralThreadsTakeAndGiveAtOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // The sizes cycle through 4096, 8192 and 12288 bytes, shifted by thread, so the
                // threads compete for buffers of one another's sizes.
                VFrameBytes buffer = VFramePool::Take(4096 * (1 + (i + t) % 3));
                buffer[0] = static_cast<uint8_t>(i);
                VFramePool::Give(std::move(buffer));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(VFramePool::KeptBytes(), VFramePool::MAX_KEPT_BYTES);
    // Each thread ends with a Give, so something must be left.
    EXPECT_GT(VFramePool::KeptBytes(), 0u);
}

}  // namespace
