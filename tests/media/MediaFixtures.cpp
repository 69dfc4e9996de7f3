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

std::vector<Taken> PlayToEnd(VMediaDecoder& decoder, int ms)
{
    std::vector<Taken> taken;
    if (!decoder.Play())
        return taken;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!decoder.IsReaderDone() && std::chrono::steady_clock::now() < until) {
        uint32_t size = 0;
        const int64_t now = static_cast<int64_t>(VClock::NowUs()) - decoder.GetClockStart();
        if (const uint8_t* picture = decoder.GetVideoNow(&size))
            taken.push_back({now, std::vector<uint8_t>(picture, picture + size)});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return taken;
}

LoopbackHttpServer::LoopbackHttpServer(bool silent)
{
    m_server.ServeFolder(FixtureDir());
    if (silent)
        m_server.StallAll();
}

}  // namespace media_test
