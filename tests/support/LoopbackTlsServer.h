#pragma once
// An https server on 127.0.0.1 for tests of certificate checks: `openssl
// s_server -WWW` serving the files of one folder, started by the test and
// stopped by its pid. MakeTestCertificates makes, once per process, a test
// authority and two server certificates for 127.0.0.1: one signed by that
// authority, one self-signed.
//
// Threads: one thread makes and ends a server; Url may be called from any.

#include <string>
#include <sys/types.h>

namespace zvtest {

struct TestCertificates {
    std::string folder;
    std::string ca;           // the authority's certificate (PEM): a ca_file
    std::string signedCert;   // signed by the authority, for 127.0.0.1
    std::string signedKey;
    std::string selfCert;     // self-signed, for 127.0.0.1
    std::string selfKey;
    bool ok = false;
};

// Made with the openssl command in a temporary folder on first use (removed
// at exit).
const TestCertificates& MakeTestCertificates();

class LoopbackTlsServer {
public:
    // Serves folder with the given certificate and key; Running() says
    // whether it accepts connections.
    LoopbackTlsServer(const std::string& folder, const std::string& cert, const std::string& key);
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }
    // "https://127.0.0.1:PORT/" + name.
    std::string Url(const std::string& name) const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

}  // namespace zvtest
