#pragma once
// An HTTP server on 127.0.0.1 for tests that load pages or media over the
// network: pages held in memory (status, body, extra headers, a delay, a
// redirect, or a stall that never answers), files of a folder as a fallback
// (with "Range: bytes=N-"), and a log of every request. One answer per
// connection ("Connection: close").
//
// Threads: any thread configures and reads the log (m_lock guards the pages,
// the folder, the log and the connections); one worker thread per
// connection. The destructor ends every connection, stalled ones included.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {

struct HttpPage {
    int status = 200;
    std::string body;
    std::string type = "text/html; charset=utf-8";
    std::vector<std::string> headers;  // more "Name: value" lines
    std::string location;              // sent as Location (a redirect with a 3xx status)
    int delay_ms = 0;                  // before the answer
    bool stall = false;                // read the request, never answer
};

struct HttpRequest {
    std::string method;
    std::string target;  // as sent, query included
    std::string head;    // the whole request head
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // path starts with "/"; the query is not part of it.
    void SetPage(const std::string& path, const HttpPage& page);
    // Paths without a page are files of this folder ("" = none: 404).
    void ServeFolder(const std::string& folder);
    // Every request from now on stalls.
    void StallAll();

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    std::vector<HttpRequest> Requests() const;
    // Whether a request whose target starts with prefix came, waiting at
    // most ms for it.
    bool WaitForRequest(const std::string& prefix, int ms) const;
    bool HasRequest(const std::string& prefix) const;

private:
    void AcceptLoop();
    void Serve(int client);
    bool FindPage(const std::string& path, HttpPage* page);
    void Answer(int client, const HttpRequest& request, const HttpPage& page);
    void AnswerFile(int client, const HttpRequest& request, const std::string& path);
    // Sleeps ms, or until the server ends (false then).
    bool Pause(int ms);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;  // a request came, or the server ends
    std::map<std::string, HttpPage> m_pages;
    std::string m_folder;
    bool m_stall_all = false;
    std::vector<HttpRequest> m_log;
    std::vector<int> m_clients;
    std::vector<std::thread> m_workers;
};

}  // namespace zvtest
