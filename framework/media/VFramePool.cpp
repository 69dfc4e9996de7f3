/*
 * Recycles byte buffers through one process-wide list: Give puts a buffer at the front, and Take
 * searches from there, falling back to a fresh allocation. The byte total counts capacities, not
 * sizes, and changes with the list under one lock. Buffer memory is allocated and freed outside
 * that lock.
 */
#include "framework/media/VFramePool.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

struct Kept {
    std::mutex lock;
    std::deque<VFrameBytes> buffers;  // the most recently given first
    size_t bytes = 0;
};

Kept& Pool()
{
    // Never destroyed: a camera's teardown worker may still give buffers
    // back while the process exits.
    static Kept* const kept = new Kept;
    return *kept;
}

}  // namespace

VFrameBytes VFramePool::Take(size_t bytes)
{
    VFrameBytes taken;
    if (bytes == 0)
        return taken;
    {
        Kept& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.lock);
        for (auto it = pool.buffers.begin(); it != pool.buffers.end(); ++it) {
            // For 1000 bytes, capacities from 1000 to 2001 fit, since the halving rounds down.
            if (it->capacity() < bytes || it->capacity() / 2 > bytes)
                continue;
            // Must come before the move, which leaves the entry without a capacity to subtract.
            pool.bytes -= it->capacity();
            taken = std::move(*it);
            pool.buffers.erase(it);
            break;
        }
    }
    taken.resize(bytes);
    return taken;
}

void VFramePool::Give(VFrameBytes&& buffer)
{
    const size_t bytes = buffer.capacity();
    if (bytes == 0)
        return;
    VFrameBytes given = std::move(buffer);
    std::deque<VFrameBytes> freed;
    {
        Kept& pool = Pool();
        std::lock_guard<std::mutex> guard(pool.lock);
        if (bytes > MAX_KEPT_BYTES)
            return;  // freed on the way out, after the lock
        pool.buffers.push_front(std::move(given));
        pool.bytes += bytes;
        // The new buffer fits the limit alone, so the loop never evicts it: 14 MiB given to 20 MiB
        // kept makes 34, and buffers leave from the back until at most 32 remain.
        while (pool.bytes > MAX_KEPT_BYTES) {
            pool.bytes -= pool.buffers.back().capacity();
            freed.push_back(std::move(pool.buffers.back()));
            pool.buffers.pop_back();
        }
    }
}

size_t VFramePool::KeptBytes()
{
    Kept& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return pool.bytes;
}

void VFramePool::Clear()
{
    std::deque<VFrameBytes> freed;
    Kept& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    freed.swap(pool.buffers);
    pool.bytes = 0;
}
