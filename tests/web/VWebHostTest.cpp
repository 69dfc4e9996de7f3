// The browser host with the real helper: what each kind of page gives, what
// shows, and what a hostile page cannot do. One helper per case.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/web/WebTestSupport.h"

// POSIX leaves this declaration to the program. TlsServer hands it to posix_spawnp so that openssl
// starts with the test's own environment.
extern char** environ;

using namespace webtest;
using zvtest::HttpPage;
using zvtest::LoopbackHttpServer;
using zvtest::Rgba;

namespace {

// An upper bound, not a delay: WaitFor returns as soon as its condition holds, so only a failing
// case spends the whole time.
constexpr int kWaitMs = 30000;
// A host always gives its first result by its own load deadline; a starved
// helper can take most of it, so the test waits that long and some more.
constexpr int kFirstResultMs = kWebLoadTimeoutMs + kWaitMs;
// The same colour as #3366cc in ColourPage and kHostilePage; change them together, since the pixel
// checks compare exactly. Alpha is 255 because ScreenshotOf sets it so for each pixel.
const Rgba kPageColour{0x33, 0x66, 0xcc, 255};

// In the 320 x 480 test window this leaves 40 pixels free on the left and right, so tests can
// sample outside the page. Its centre is (160, 200), the point they sample for the page colour.
const VWebRect kRect = Rect(40, 100, 280, 300);

std::string ColourPage()
{
    return "<html><body style='margin:0;background:#3366cc'></body></html>";
}

// Error pages get the coloured body too. If the host showed a 404 page by mistake, its colour
// would appear at the sampled point and fail the case.
HttpPage Page(int status, const std::string& body = ColourPage())
{
    HttpPage page;
    page.status = status;
    page.body = body;
    return page;
}

// Port 0 in the zeroed address lets the kernel choose, and getsockname then tells which port it
// took. The socket never listens and is closed before returning, so a connection there is refused
// until someone else, such as openssl, binds the port.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// `openssl s_server` with a fresh self-signed certificate; stopped by pid.
class TlsServer {
public:
    // When no certificate can be made, m_port and m_pid stay 0. Ready() then polls in vain and
    // gives false, and the destructor has only the folder to remove.
    TlsServer()
    {
        char pattern[] = "/tmp/zv_tls_XXXXXX";
        m_folder = mkdtemp(pattern);
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " +
                                 m_folder + "/key.pem -out " + m_folder + "/cert.pem > /dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        m_port = FreePort();
        const std::string accept = std::to_string(m_port), cert = m_folder + "/cert.pem",
                          key = m_folder + "/key.pem";
        // posix_spawnp needs the closing null pointer. The strings behind accept, cert and key are
        // named locals so that their c_str() pointers stay valid through the call.
        const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                              "-cert", cert.c_str(), "-key", key.c_str(), nullptr};
        posix_spawnp(&m_pid, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ);
    }
    ~TlsServer()
    {
        // A pid of 0 would make kill signal the test's whole process group. waitpid then reaps
        // openssl, so it has ended before its key and certificate are deleted.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_folder);
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // Accepting connections.
    bool Ready() const
    {
        // Each try uses a new socket, because one whose connect failed cannot be relied on for
        // another attempt. The connection is closed at once; it only shows that openssl has begun
        // to listen.
        return WaitFor([this] {
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(m_port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(probe);
            return up;
        }, 5000);
    }

private:
    std::string m_folder;
    int m_port = 0;
    pid_t m_pid = 0;
};

// Everything a page must not reach: a pop-up, a dialog that would wait, the
// position, a download. Each step asks the server for a marker, so the test
// knows how far the script came.
const char kHostilePage[] = R"(<html><body style='margin:0;background:#3366cc'>
<a id='file' href='/attachment'>file</a>
<script>
var sent = [];
function note(path) { sent.push(fetch(path)); }
// The link's navigation cancels the page's fetches still in flight, so the
// click waits until every note has reached the server.
function clickFile() {
  Promise.allSettled(sent).then(function() { document.getElementById('file').click(); });
}
alert('hello');
note('/after-alert');
var opened = window.open('/popup', '_blank');
note(opened ? '/popup-object' : '/popup-null');
navigator.geolocation.getCurrentPosition(
  function() { note('/geo-allowed'); clickFile(); }, function() { note('/geo-denied'); clickFile(); });
</script></body></html>)";

// gtest builds a new fixture for each test, so the window, server and log start fresh there.
// Within one test they are shared: a test that loads several pages must call End() and clear the
// log between them.
class VWebHostTest : public ::testing::Test {
protected:
    // Creates a host on url, waits for its first result and checks it.
    Result Load(const std::string& url)
    {
        m_host = VWebHost::Create(m_window.Id(), &kRect, 0, 0, url.c_str(), ResultLog::Callback, &m_log);
        // A fatal ASSERT cannot stand in a function that returns a value, so a null host is only
        // recorded as a failure and the call goes on to First().
        EXPECT_NE(m_host, nullptr);
        return m_log.First(kFirstResultMs);
    }
    // The first result and the painted pixels need not come at the same moment, so this polls,
    // with a new screenshot for each try.
    bool PageShows()
    {
        return WaitFor([this] { return m_window.Pixel(160, 200) == kPageColour; }, kWaitMs);
    }
    // Load overwrites m_host without destroying the old host, so this comes before the next Load.
    void End()
    {
        VWebHost::Destroy(m_host);
        m_host = nullptr;
    }

    HostWindow m_window;
    LoopbackHttpServer m_server;
    ResultLog m_log;
    VWebHost* m_host = nullptr;
};

TEST_F(VWebHostTest, PagesGiveTheirOutcome)
{
    m_server.SetPage("/ok", Page(200));
    m_server.SetPage("/missing", Page(404));
    m_server.SetPage("/broken", Page(500));
    HttpPage to_file = Page(302, "");
    to_file.location = "file:///etc/passwd";
    m_server.SetPage("/to-file", to_file);
    // Too long for the address rule, fine for WebKit: only the helper's own
    // check of redirects stops it.
    HttpPage to_long = Page(302, "");
    to_long.location = m_server.Url("/long-" + std::string(1100, 'a'));
    m_server.SetPage("/to-long", to_long);
    // Nothing listens on a port that FreePort has just given back, which makes the connection
    // itself fail instead of the page.
    const std::string closed = "http://127.0.0.1:" + std::to_string(FreePort()) + "/";

    struct Case {
        std::string url;
        int result;
        const char* text;
        bool shows;
    } cases[] = {
        {m_server.Url("/ok"), 1, nullptr, true},
        {m_server.Url("/missing"), -1, "404", false},
        {m_server.Url("/broken"), -1, "500", false},
        {closed, -1, "connection refused", false},
        {m_server.Url("/to-long"), -1, "address refused", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // First() gives the oldest result in the log. Without this, the second case would read the
        // first case's result again.
        m_log.Clear();
        const Result result = Load(c.url);
        EXPECT_EQ(result.result, c.result);
        // has_text tells a null text from an empty one, as ResultLog stores both as "". Success
        // must come with null.
        EXPECT_EQ(result.has_text, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(result.text, c.text);
        }
        EXPECT_EQ(m_host->IsShown(), c.shows);
        if (c.shows) {
            // Fatal, because the samples below mean nothing until the page is painted: the outside
            // points would pass on a blank window.
            ASSERT_TRUE(PageShows());
            m_window.Save("host_page_320x480");
            // Only inside the rectangle.
            EXPECT_NE(m_window.Pixel(kRect.left - 2, 200), kPageColour);
            EXPECT_NE(m_window.Pixel(kRect.right + 1, 200), kPageColour);
            EXPECT_NE(m_window.Pixel(160, kRect.top - 2), kPageColour);
            EXPECT_NE(m_window.Pixel(160, kRect.bottom + 1), kPageColour);
            // Points just inside two opposite corners, (41, 101) and (278, 298), show that the
            // page fills the rectangle and not only its middle.
            EXPECT_EQ(m_window.Pixel(kRect.left + 1, kRect.top + 1), kPageColour);
            EXPECT_EQ(m_window.Pixel(kRect.right - 2, kRect.bottom - 2), kPageColour);
        } else {
            EXPECT_NE(m_window.Pixel(160, 200), kPageColour);
        }
        End();
    }
    // The redirect must be stopped before its target is asked for, not after the answer has come.
    EXPECT_FALSE(m_server.HasRequest("/long-"));

    // WebKit refuses a redirect of a network page to a file itself, by ending
    // the page's process.
    m_log.Clear();
    const Result to_file_result = Load(m_server.Url("/to-file"));
    EXPECT_EQ(to_file_result.result, -1);
    EXPECT_TRUE(to_file_result.text == "address refused" || to_file_result.text == "page crashed")
        << to_file_result.text;
    EXPECT_FALSE(m_host->IsShown());
    End();
}

TEST_F(VWebHostTest, SelfSignedCertificateIsRefused)
{
    TlsServer tls;
    // Without a listening server, Load would also give -1, but for a refused connection. The
    // certificate would not be tested at all.
    ASSERT_TRUE(tls.Ready());
    const Result result = Load(tls.Url());
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "certificate refused");
    EXPECT_FALSE(m_host->IsShown());
}

TEST_F(VWebHostTest, HostilePageReachesNothing)
{
    char pattern[] = "/tmp/zv_webhome_XXXXXX";
    const std::string home = mkdtemp(pattern);
    // Copied into a string, since the setenv below may invalidate the pointer that getenv gave.
    const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    // Set before Load so that the helper inherits the empty folder as its home. It is put back
    // once the first result shows that the helper is running.
    setenv("HOME", home.c_str(), 1);
    HttpPage attachment = Page(200, "secret download");
    // The type and the Content-Disposition header together make the link a download, not a page to
    // show.
    attachment.type = "application/octet-stream";
    attachment.headers = {"Content-Disposition: attachment; filename=\"taken.bin\""};
    m_server.SetPage("/attachment", attachment);
    m_server.SetPage("/hostile", Page(200, kHostilePage));

    const Result result = Load(m_server.Url("/hostile"));
    setenv("HOME", old_home.c_str(), 1);
    EXPECT_EQ(result.result, 1);
    // These waits follow the script. /after-alert shows that the dialog did not block it,
    // /popup-null that window.open gave nothing, /geo-denied that the position was refused, and
    // /attachment that the link was really followed.
    EXPECT_TRUE(m_server.WaitForRequest("/after-alert", kWaitMs));
    EXPECT_TRUE(m_server.WaitForRequest("/popup-null", kWaitMs));
    EXPECT_TRUE(m_server.WaitForRequest("/geo-denied", kWaitMs));
    EXPECT_TRUE(m_server.WaitForRequest("/attachment", kWaitMs));
    EXPECT_TRUE(PageShows());
    // Checked only after the waits: by now the script has run to its last step, so a missing
    // request means that it was refused, not that it is still to come.
    for (const auto& request : m_server.Requests())
        EXPECT_NE(request.target, "/popup");
    EXPECT_FALSE(m_server.HasRequest("/geo-allowed"));
    EXPECT_EQ(m_window.HelperTopLevelCount(), 0);
    End();
    // Nothing but the libraries' caches (the sandbox's note of its
    // processes, GStreamer's plug-in registry); no download anywhere.
    const std::string caches = home + "/.cache/";
    // The file name is checked everywhere, the caches included. Other regular files must have the
    // cache folder as the start of their path, while folders may lie anywhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const std::string path = entry.path().string();
        EXPECT_NE(entry.path().filename().string(), "taken.bin") << path;
        if (entry.is_regular_file()) {
            EXPECT_EQ(path.compare(0, caches.size(), caches), 0) << path;
        }
    }
    std::filesystem::remove_all(home);
}

TEST_F(VWebHostTest, StalledPageTimesOut)
{
    HttpPage stall;
    stall.stall = true;
    m_server.SetPage("/stall", stall);
    // Must follow the fixture's HostWindow, whose constructor sets the usual timeout, and come
    // before Load. The next HostWindow sets the usual value again.
    VWebHost::SetLoadTimeout(1500);
    const Result result = Load(m_server.Url("/stall"));
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "timed out");
    EXPECT_FALSE(m_host->IsShown());
}

}  // namespace

namespace {

// The demo's page, offline from the data folder, at both screen sizes.
TEST(VWebHostDemoTest, DemoPageShowsAtBothSizes)
{
    const Rgba body{0x22, 0x2c, 0x38, 255};
    for (const auto& size : {std::make_pair(320, 480), std::make_pair(480, 800)}) {
        HostWindow window(size.first, size.second);
        // The page lies between 60 pixel strips at top and bottom: rows 60 to 420 at 320 x 480,
        // and 60 to 740 at 480 x 800. So (4, 64) is inside it and (4, 30) above it.
        const VWebRect rect = Rect(0, 60, size.first, size.second - 60);
        ResultLog log;
        const std::string url = VWebHost::DemoAddress();
        VWebHost* host = VWebHost::Create(window.Id(), &rect, 0, 0, url.c_str(), ResultLog::Callback, &log);
        const Result result = log.First(kFirstResultMs);
        EXPECT_EQ(result.result, 1) << url << " " << result.text;
        EXPECT_TRUE(WaitFor([&] { return window.Pixel(4, 64) == body; }, kWaitMs));
        EXPECT_NE(window.Pixel(4, 30), body);
        window.Save("host_demo_" + std::to_string(size.first) + "x" + std::to_string(size.second));
        // The host was given a pointer to log, so it is destroyed while log still exists.
        VWebHost::Destroy(host);
    }
}

}  // namespace
