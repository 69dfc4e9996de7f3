/*
 * Answers HTTP requests on a loopback port that the kernel picks. The accept thread hands each
 * connection to a worker of its own, which reads one request head, logs it, wakes the waiting
 * tests and then answers from a stored page, a file or a 404. Tests and workers meet only under
 * m_lock, and m_changed signals both a logged request and the stop, so each wait on it checks its
 * own condition again. Client descriptors stay open until the destructor has joined the workers.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zvtest {

namespace {

// Checked before each read, so a head can pass it by almost one buffer. A head this long is not
// refused: Serve parses what has come.
constexpr size_t kMaxHead = 65536;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
// into an error here; without it SIGPIPE would end the test process. The rest of the answer is
// then dropped.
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

void SendAll(int fd, const std::string& bytes)
{
    SendAll(fd, bytes.data(), bytes.size());
}

const char* StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// A file that cannot be opened reads as an empty string, which AnswerFile answers with 404.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// The port is left at 0 for bind to choose one, and getsockname reads the choice back. If a step
// fails, m_port stays 0 and no thread starts.
LoopbackHttpServer::LoopbackHttpServer()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

// The order matters. The stop is set under the lock, so no Pause can miss the wake-up between its
// check and its sleep, and shutdown frees workers blocked on a socket. The acceptor is joined
// before m_workers is walked, because it adds to that list. Descriptors are closed last, so that
// no number is reused while a worker still holds it.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (int client : m_clients)
            shutdown(client, SHUT_RDWR);
    }
    m_changed.notify_all();
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& worker : m_workers)
        worker.join();
    for (int client : m_clients)
        close(client);
    close(m_listener);
}

void LoopbackHttpServer::SetPage(const std::string& path, const HttpPage& page)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pages[path] = page;
}

void LoopbackHttpServer::ServeFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_folder = folder;
}

void LoopbackHttpServer::StallAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stall_all = true;
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_log;
}

bool LoopbackHttpServer::HasRequest(const std::string& prefix) const
{
    return WaitForRequest(prefix, 0);
}

// The log is checked before any sleep, so a request that came earlier counts, and with ms 0 this
// is a plain look. The prefix "/ok" also matches "/ok?a=1" and "/okay".
bool LoopbackHttpServer::WaitForRequest(const std::string& prefix, int ms) const
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        return std::any_of(m_log.begin(), m_log.end(), [&](const HttpRequest& request) {
            return request.target.compare(0, prefix.size(), prefix) == 0;
        });
    });
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The short timeout lets the loop see m_stopping while no client connects; nothing else
        // wakes this poll at the end.
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        // Checked again under the lock: once the destructor has walked m_clients, a client added
        // later would never be shut down, and joining its worker could hang.
        if (m_stopping) {
            close(client);
            return;
        }
        m_clients.push_back(client);
        m_workers.emplace_back([this, client] { Serve(client); });
    }
}

// A logged request also signals m_changed, but the condition sends the wait back to sleep for the
// time that is left.
bool LoopbackHttpServer::Pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return !m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

// Copies the page out under the lock, so SetPage may replace it while the answer is being sent.
bool LoopbackHttpServer::FindPage(const std::string& path, HttpPage* page)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_pages.find(path);
    if (it == m_pages.end())
        return false;
    *page = it->second;
    return true;
}

void LoopbackHttpServer::Serve(int client)
{
    std::string head;
    char buffer[4096];
    // The head may come in pieces; searching all of it finds an end mark split between two reads.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        const ssize_t got = recv(client, buffer, sizeof buffer, 0);
        // A client that leaves before its head is complete is not logged.
        if (got <= 0)
            return;
        head.append(buffer, static_cast<size_t>(got));
    }
    HttpRequest request;
    std::istringstream line(head);
    line >> request.method >> request.target;
    request.head = head;
    bool stall = false;
    std::string folder;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Logged before any stall or delay, so a test can wait for a request that gets no answer.
        m_log.push_back(request);
        stall = m_stall_all;
        folder = m_folder;
    }
    m_changed.notify_all();
    // "/ok?a=1" looks up "/ok"; without a "?" find gives npos and substr keeps the whole target.
    const std::string path = request.target.substr(0, request.target.find('?'));
    HttpPage page;
    const bool found = FindPage(path, &page);
    if (stall || (found && page.stall)) {
        // A day stands for no end: in practice the destructor wakes it.
        Pause(24 * 3600 * 1000);
        return;
    }
    if (found) {
        if (page.delay_ms > 0 && !Pause(page.delay_ms))
            return;
        Answer(client, request, page);
    } else if (!folder.empty() && path.find("..") == std::string::npos) {
        AnswerFile(client, request, folder + path);
    } else {
        HttpPage missing;
        missing.status = 404;
        Answer(client, request, missing);
    }
    // Ends only the sending side, so the client sees the end of the answer; the destructor closes
    // the descriptor.
    shutdown(client, SHUT_WR);
}

// For HEAD the Content-Length is still that of the body, which is not sent.
void LoopbackHttpServer::Answer(int client, const HttpRequest& request, const HttpPage& page)
{
    std::ostringstream head;
    head << "HTTP/1.1 " << page.status << " " << StatusText(page.status) << "\r\n"
         << "Content-Type: " << page.type << "\r\nContent-Length: " << page.body.size()
         << "\r\nConnection: close\r\n";
    if (!page.location.empty())
        head << "Location: " << page.location << "\r\n";
    for (const std::string& header : page.headers)
        head << header << "\r\n";
    head << "\r\n";
    SendAll(client, head.str());
    if (request.method != "HEAD")
        SendAll(client, page.body);
}

// An empty file is answered like a missing one. Only the start of a range counts: with a body of
// 10 bytes, "Range: bytes=4-" gives length 6 and "bytes 4-9/10", and an end after the dash is
// ignored.
void LoopbackHttpServer::AnswerFile(int client, const HttpRequest& request, const std::string& path)
{
    const std::string body = ReadFile(path);
    if (body.empty()) {
        HttpPage missing;
        missing.status = 404;
        Answer(client, request, missing);
        return;
    }
    size_t from = 0;
    const size_t range = request.head.find("Range: bytes=");
    // 13 is the length of "Range: bytes=". The number stops at the dash, and a start past the end
    // is cut to the body's size, which keeps the subtractions below from wrapping.
    if (range != std::string::npos)
        from = std::min<size_t>(std::strtoull(request.head.c_str() + range + 13, nullptr, 10), body.size());
    std::ostringstream head;
    if (range != std::string::npos) {
        head << "HTTP/1.0 206 Partial Content\r\nContent-Length: " << body.size() - from
             << "\r\nContent-Range: bytes " << from << "-" << body.size() - 1 << "/" << body.size()
             << "\r\nAccept-Ranges: bytes\r\n\r\n";
    } else {
        head << "HTTP/1.0 200 OK\r\nContent-Length: " << body.size() << "\r\nAccept-Ranges: bytes\r\n\r\n";
    }
    SendAll(client, head.str());
    if (request.method != "HEAD" && from < body.size())
        SendAll(client, body.data() + from, body.size() - from);
}

}  // namespace zvtest
