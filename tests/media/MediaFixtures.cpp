#include "tests/media/MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/VClock.h"

namespace media_test {

namespace {

struct TempDir {
    TempDir()
    {
        char pattern[] = "/tmp/zv_media_XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

}  // namespace

const std::string& FixtureDir()
{
    static TempDir dir;
    return dir.path;
}

std::string MakeFixture(const std::string& name, const std::string& args)
{
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const std::string path = FixtureDir() + "/" + name;
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" +
                                path + "' > /dev/null 2>&1";
    const std::string result = std::system(command.c_str()) == 0 ? path : "";
    made[name] = result;
    return result;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool IsDue(const VMediaDecoder& decoder, int64_t time)
{
    const int64_t start = decoder.GetClockStart();
    return start == 0 || time <= static_cast<int64_t>(VClock::NowUs()) - start;
}

uint32_t TakeNextDueChunk(VMediaDecoder& decoder)
{
    const int64_t next = decoder.GetNextAudioTime();
    uint32_t size = 0;
    if (next < 0 || !IsDue(decoder, next) || !decoder.GetAudioAt(next, &size))
        return 0;
    return size;
}

std::vector<Taken> PlayToEnd(VMediaDecoder& decoder, int ms)
{
    std::vector<Taken> taken;
    if (!decoder.Play())
        return taken;
    // Each picture is taken at its own time, never later ones with it, so a
    // test thread that is not scheduled for a while misses none. None is
    // taken before the clock reaches it: taken faster than real time, the
    // decoder would stamp generated times no later than the clock allows.
    // Once the reader is done the ring holds what is left.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        const bool done = decoder.IsReaderDone();
        const int64_t next = decoder.GetNextVideoTime();
        if (next < 0 && done)
            break;
        uint32_t size = 0;
        const uint8_t* picture = next >= 0 && IsDue(decoder, next) ? decoder.GetVideoAt(next, &size) : nullptr;
        if (picture) {
            taken.push_back({next, std::vector<uint8_t>(picture, picture + size)});
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return taken;
}

LoopbackHttpServer::LoopbackHttpServer(bool silent)
{
    m_server.ServeFolder(FixtureDir());
    if (silent)
        m_server.StallAll();
}

}  // namespace media_test
