#include "tests/media/MediaFixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

void SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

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

LoopbackHttpServer::LoopbackHttpServer(bool silent) : m_silent(silent)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int client : m_clients)
            shutdown(client, SHUT_RDWR);
    }
    for (std::thread& worker : m_workers)
        worker.join();
    for (int client : m_clients)
        close(client);
    close(m_listener);
}

std::string LoopbackHttpServer::Url(const std::string& name) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        m_clients.push_back(client);
        if (!m_silent)
            m_workers.emplace_back([this, client] { Serve(client); });
    }
}

void LoopbackHttpServer::Serve(int client)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }
    std::istringstream line(request);
    std::string method, target;
    line >> method >> target;
    const std::string name = target.substr(target.find_last_of('/') + 1);
    const std::string body = name.find("..") == std::string::npos ? ReadFile(FixtureDir() + "/" + name) : "";
    size_t from = 0;
    const size_t range = request.find("Range: bytes=");
    if (range != std::string::npos)
        from = std::min<size_t>(std::strtoull(request.c_str() + range + 13, nullptr, 10), body.size());
    std::ostringstream head;
    if (body.empty()) {
        head << "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    } else if (range != std::string::npos) {
        head << "HTTP/1.0 206 Partial Content\r\nContent-Length: " << body.size() - from
             << "\r\nContent-Range: bytes " << from << "-" << body.size() - 1 << "/" << body.size()
             << "\r\nAccept-Ranges: bytes\r\n\r\n";
    } else {
        head << "HTTP/1.0 200 OK\r\nContent-Length: " << body.size() << "\r\nAccept-Ranges: bytes\r\n\r\n";
    }
    const std::string header = head.str();
    SendAll(client, header.data(), header.size());
    if (method != "HEAD" && from < body.size())
        SendAll(client, body.data() + from, body.size() - from);
    shutdown(client, SHUT_WR);
}

}  // namespace media_test
