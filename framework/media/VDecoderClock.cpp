// The clock (play and pause) and the hand-over of due pictures and chunks.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/VClock.h"
#include "framework/media/VMediaDecoder.h"

// ---------------------------------------------------------------- clock and hand-over

bool VMediaDecoder::Play()
{
    if (!m_ready || m_readerDone)
        return false;
    const int64_t now = static_cast<int64_t>(VClock::NowUs());
    // Resuming moves the start forward by the length of the pause, so the clock goes on from where
    // it stood: paused at 5 s for 2 s, it reads 5 s again.
    if (m_pauseTime != 0) {
        m_clockStart += now - m_pauseTime;
        m_pauseTime = 0;
    } else {
        // A seek made before the first Play decides where the clock starts.
        const int64_t first = m_seekedBeforePlay.exchange(false)
                                  ? m_seekTime.load()
                                  : std::max(m_videoStart.load(), m_audioStart.load());
        // Makes the clock read first at this moment. With stream starts of 0 and 40000 the later
        // one counts, so it begins at 40000 us.
        m_clockStart = now - first;
    }
    m_paused = false;
    m_playing = true;
    return true;
}

bool VMediaDecoder::Pause()
{
    if (!m_ready || m_readerDone)
        return false;
    // The reader and decode loops test this flag on each turn and take no new packets while it is
    // set.
    m_paused = true;
    // A second Pause keeps the first one's time, and a clock that has not
    // started has nothing to hold.
    if (m_clockStart != 0 && m_pauseTime == 0)
        m_pauseTime = static_cast<int64_t>(VClock::NowUs());
    return true;
}

// Call with the ring's lock held. Slots are reused by index, so ring order says nothing about time
// order; the takers compare times instead.
VFrameSlot* VMediaDecoder::FindFreeSlot(VFrameSlot* ring, int count)
{
    if (!ring)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (!ring[i].valid)
            return &ring[i];
    return nullptr;
}

// Frees every due slot and returns the latest of them: with times 10, 20 and 30 and t = 25, 10 is
// dropped, 20 returned and 30 stays. The returned slot is already marked free, so its contents
// hold only while the caller keeps the ring lock.
VFrameSlot* VMediaDecoder::TakeFrameAt(VFrameSlot* ring, int count, int64_t t)
{
    if (!ring)
        return nullptr;
    VFrameSlot* kept = nullptr;
    for (int i = 0; i < count; ++i) {
        VFrameSlot& slot = ring[i];
        // Compared as unsigned, a negative slot time is huge and not due for an ordinary t, while
        // t = -1 makes every valid slot due.
        if (!slot.valid || static_cast<uint64_t>(slot.time) > static_cast<uint64_t>(t))
            continue;
        if (!kept || slot.time >= kept->time)
            kept = &slot;
        slot.valid = 0;
    }
    return kept;
}

int64_t VMediaDecoder::EarliestDueTime(const VFrameSlot* ring, int count)
{
    if (!ring)
        return -1;
    int64_t earliest = -1;
    for (int i = 0; i < count; ++i) {
        const VFrameSlot& slot = ring[i];
        // Negative times are passed over, as -1 is the answer for nothing waiting.
        if (slot.valid && slot.time >= 0 && (earliest < 0 || slot.time < earliest))
            earliest = slot.time;
    }
    return earliest;
}

// Hands out the newest due slot through buffer, which the next call for the same stream
// overwrites. On failure size is 0 and time is left untouched.
const uint8_t* VMediaDecoder::CopyDue(std::vector<VFrameSlot>& ring, VCriticalSection& lock,
                                      VFrameBytes& buffer, int64_t t, uint32_t* size, int64_t* time)
{
    if (size)
        *size = 0;
    if (!m_ringsReady || ring.empty() || buffer.empty())
        return nullptr;
    // Held until the data is out, since a decode thread could otherwise refill the slot just
    // freed.
    std::lock_guard<VCriticalSection> guard(lock);
    VFrameSlot* slot = TakeFrameAt(ring.data(), static_cast<int>(ring.size()), t);
    if (!slot || slot->data.empty())
        return nullptr;
    const size_t bytes = std::min<size_t>(slot->size, buffer.size());
    // The slot is free now: when its buffer has the hand-out buffer's size the
    // two are exchanged instead of copied.
    if (slot->data.size() == buffer.size())
        std::swap(buffer, slot->data);
    else
        std::memcpy(buffer.data(), slot->data.data(), bytes);
    if (size)
        *size = static_cast<uint32_t>(bytes);
    if (time)
        *time = slot->time;
    return buffer.data();
}

const uint8_t* VMediaDecoder::GetVideoAt(int64_t t, uint32_t* size)
{
    return CopyDue(m_videoRing, m_threads->m_videoRingLock, m_frameBuffer, t, size, nullptr);
}

const uint8_t* VMediaDecoder::GetAudioAt(int64_t t, uint32_t* size, int64_t* time)
{
    return CopyDue(m_audioRing, m_threads->m_audioRingLock, m_audioBuffer, t, size, time);
}

int64_t VMediaDecoder::NextDueTime(const std::vector<VFrameSlot>& ring, VCriticalSection& lock) const
{
    if (!m_ringsReady || ring.empty())
        return -1;
    std::lock_guard<VCriticalSection> guard(lock);
    return EarliestDueTime(ring.data(), static_cast<int>(ring.size()));
}

int64_t VMediaDecoder::GetNextVideoTime()
{
    return NextDueTime(m_videoRing, m_threads->m_videoRingLock);
}

int64_t VMediaDecoder::GetNextAudioTime()
{
    return NextDueTime(m_audioRing, m_threads->m_audioRingLock);
}

const uint8_t* VMediaDecoder::GetVideoNow(uint32_t* size)
{
    // Read once into a local because the reader thread zeroes the clock at the end of the input; a
    // second read could give 0 after the test and make every frame look due.
    const int64_t start = m_clockStart;
    if (!start) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return GetVideoAt(static_cast<int64_t>(VClock::NowUs()) - start, size);
}

const uint8_t* VMediaDecoder::GetAudioNow(uint32_t* size)
{
    const int64_t start = m_clockStart;
    if (!start) {
        if (size)
            *size = 0;
        return nullptr;
    }
    return GetAudioAt(static_cast<int64_t>(VClock::NowUs()) - start, size);
}

int VMediaDecoder::GetEndState() const
{
    return EndStateOf(m_inputEnded, m_videoEnded, m_audioEnded);
}
