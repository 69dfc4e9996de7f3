#pragma once
// Media files made at test time with Debian's ffmpeg command in a temporary
// folder (removed at exit), and the loopback HTTP server serving that folder.

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/VClock.h"
#include "framework/media/VMediaDecoder.h"
#include "tests/support/LoopbackHttpServer.h"

namespace media_test {

// The temporary folder, made on first use.
const std::string& FixtureDir();
// Runs `ffmpeg -y <args> <folder>/<name>` once per name and returns the
// file's path ("" when ffmpeg failed).
std::string MakeFixture(const std::string& name, const std::string& args);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Polls every 2 ms until done() or the time is up; gives done().
template <typename Done>
bool WaitFor(Done done, int ms)
{
    for (int i = 0; i < ms / 2 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

// One picture or chunk taken from a decoder, with its media time.
struct Taken {
    int64_t time;
    std::vector<uint8_t> bytes;
};

// Whether a picture or chunk of media time `time` is due: at once when the
// clock no longer runs (the reader ended), else once the clock reached it.
bool IsDue(const VMediaDecoder& decoder, int64_t time);

// Takes the earliest waiting chunk of sound once it is due and gives its size
// (0 when none is due). Taken each at its own time, no chunk is lost to a
// test thread that was not scheduled for a while, as the newest due one alone
// (GetAudioNow) would lose the ones before it.
uint32_t TakeNextDueChunk(VMediaDecoder& decoder);

// Plays the open decoder and collects every picture in the order they come
// due, each once it is due, until the reader ended and the ring is empty (or
// the time is up; at least one look is made).
std::vector<Taken> PlayToEnd(VMediaDecoder& decoder, int ms);

// Serves the fixture folder over loopback HTTP; a silent one accepts
// connections and never answers.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(bool silent = false);
    std::string Url(const std::string& name) const { return m_server.Url("/" + name); }

private:
    zvtest::LoopbackHttpServer m_server;
};

}  // namespace media_test
