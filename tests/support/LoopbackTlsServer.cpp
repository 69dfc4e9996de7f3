/*
 * Makes throwaway certificates with the openssl command and runs an openssl child process as the
 * server. The constructor finds a free port, starts the child on it and tries to connect until the
 * port answers or the child ends. m_pid holds the state: above 0 there is a child that the
 * destructor must stop and reap, otherwise there is nothing to do. The certificates are separate
 * from the server, which takes whatever paths the caller passes.
 */
#include "tests/support/LoopbackTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace zvtest {

namespace {

// The command goes through the shell with its output thrown away; only exit status 0 counts as
// success.
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// The folder goes when the process ends.
struct CertificateFolder {
    TestCertificates made;
    CertificateFolder()
    {
        // mkdtemp writes the final name into this array, so it cannot be a literal. If it fails,
        // ok stays false and the empty folder tells the destructor to remove nothing.
        char pattern[] = "/tmp/zv_tls_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        TestCertificates& c = made;
        c.folder = pattern;
        const std::string f = c.folder + "/";
        c.ca = f + "ca.pem";
        c.signedCert = f + "signed.pem";
        c.signedKey = f + "signed.key";
        c.selfCert = f + "self.pem";
        c.selfKey = f + "self.key";
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string host = " -subj /CN=127.0.0.1";
        // Each step needs the files of those before it, and && stops at the first failure, so ok
        // means that all the files were made. The paths are set either way, so callers check ok
        // first. The address goes into the signed certificate through san.cnf at signing, since
        // the request does not carry it.
        c.ok = Run("openssl req -x509" + key + " -keyout " + f + "ca.key -out " + c.ca +
                   " -days 2 -subj /CN=zv-test-authority"
                   " -addext basicConstraints=critical,CA:TRUE"
                   " -addext keyUsage=critical,keyCertSign,cRLSign") &&
               WriteText(f + "san.cnf", "subjectAltName=IP:127.0.0.1\n") &&
               Run("openssl req" + key + " -keyout " + c.signedKey + " -out " + f + "signed.csr" + host) &&
               Run("openssl x509 -req -in " + f + "signed.csr -CA " + c.ca + " -CAkey " + f +
                   "ca.key -CAcreateserial -days 2 -extfile " + f + "san.cnf -out " + c.signedCert) &&
               Run("openssl req -x509" + key + " -keyout " + c.selfKey + " -out " + c.selfCert +
                   " -days 2" + host + " -addext subjectAltName=IP:127.0.0.1");
    }
    ~CertificateFolder()
    {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!made.folder.empty())
            std::filesystem::remove_all(made.folder, ignored);
    }
};

// Binds to port 0 to have the kernel choose, reads the number and closes the socket so that
// openssl can bind it. Returns 0 on failure.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A plain TCP connect, closed at once: it shows that something listens, without a TLS handshake.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}  // namespace

const TestCertificates& MakeTestCertificates()
{
    // Built by the first call, while other threads that call meanwhile wait; the reference holds
    // until the process's statics are destroyed.
    static CertificateFolder folder;
    return folder.made;
}

LoopbackTlsServer::LoopbackTlsServer(const std::string& folder, const std::string& cert, const std::string& key)
{
    m_port = FreePort();
    if (!m_port)
        return;
    const std::string accept = "127.0.0.1:" + std::to_string(m_port);
    std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-WWW", "-http_server_binmode",
                                     "-accept", accept, "-cert", cert, "-key", key};
    // argv points into the strings of args, so it is filled once args is complete, and args must
    // outlive the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // -WWW serves files relative to the working directory. The child opens the certificate and key
    // after this change too, so relative paths to them would be looked up in folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    m_pid = pid;
    // At most 2500 tries with 2 ms between them, so about 5 seconds or more.
    for (int i = 0; i < 2500 && !Accepts(m_port); ++i) {
        // The child has ended and is now reaped. Its pid is forgotten, because the destructor
        // could otherwise signal an unrelated process that got the same number.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Waits for the child to end, so that no zombie is left.
    waitpid(m_pid, nullptr, 0);
}

std::string LoopbackTlsServer::Url(const std::string& name) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + "/" + name;
}

}  // namespace zvtest
