// Browser host lifetimes: whose callback gets a result, what Destroy and
// Shutdown wait for, a helper that dies or stops, the host limit, and what the
// helper inherits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/LoopbackHttpServer.h"
#include "tests/web/WebTestSupport.h"

using namespace webtest;
using zvtest::HttpPage;
using zvtest::LoopbackHttpServer;
using zvtest::Rgba;

namespace {

constexpr int kWaitMs = 30000;
// A host always gives its first result by its own load deadline; a starved
// helper can take most of it, so a wait that spans a helper's start (for its
// first result or its first request) is that long and some more.
constexpr int kFirstResultMs = kWebLoadTimeoutMs + kWaitMs;
const Rgba kPageColour{0x33, 0x66, 0xcc, 255};
const VWebRect kRect = Rect(40, 100, 280, 300);

HttpPage ColourPage(int status = 200)
{
    HttpPage page;
    page.status = status;
    page.body = "<html><body style='margin:0;background:#3366cc'></body></html>";
    return page;
}

class VWebHostLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.SetPage("/ok", ColourPage());
        m_server.SetPage("/missing", ColourPage(404));
        HttpPage stall;
        stall.stall = true;
        m_server.SetPage("/stall", stall);
    }
    VWebHost* Create(const std::string& path, ResultLog* log, const VWebRect& rect = kRect)
    {
        const std::string url = m_server.Url(path);
        return VWebHost::Create(m_window.Id(), &rect, 0, 0, url.c_str(), ResultLog::Callback, log);
    }
    bool AllEnded() { return WaitFor([] { return VWebHost::Count() == 0; }, kWaitMs); }

    HostWindow m_window;
    LoopbackHttpServer m_server;
};

TEST_F(VWebHostLifetimeTest, EachHostGetsOnlyItsOwnResults)
{
    ResultLog first, second, stalled;
    // The global callback serves the hosts created after it was set.
    VWebHost::SetGlobalCallback(ResultLog::Callback, &first);
    const std::string ok = m_server.Url("/ok");
    VWebHost* a = VWebHost::Create(m_window.Id(), &kRect, 0, 0, ok.c_str());
    VWebHost::SetGlobalCallback(ResultLog::Callback, &second);
    const std::string missing = m_server.Url("/missing");
    const VWebRect lower = Rect(40, 320, 280, 400);
    VWebHost* b = VWebHost::Create(m_window.Id(), &lower, 0, 0, missing.c_str());
    VWebHost::SetGlobalCallback(nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.First(kFirstResultMs).result, 1);
    EXPECT_EQ(second.First(kFirstResultMs).text, "404");

    // Destroyed while its page stalls: nothing reaches its callback.
    VWebHost* c = Create("/stall", &stalled);
    ASSERT_TRUE(m_server.WaitForRequest("/stall", kFirstResultMs));
    VWebHost::Destroy(c);
    VWebHost::Destroy(a);
    VWebHost::Destroy(b);
    ASSERT_TRUE(AllEnded());
    EXPECT_EQ(first.All().size(), 1u);
    EXPECT_EQ(second.All().size(), 1u);
    EXPECT_TRUE(stalled.All().empty());
    // Destroying again is nothing.
    VWebHost::Destroy(c);
}

TEST_F(VWebHostLifetimeTest, DestroyNeverWaitsForAStoppedHelper)
{
    ResultLog log;
    VWebHost* host = Create("/stall", &log);
    ASSERT_TRUE(m_server.WaitForRequest("/stall", kFirstResultMs));
    const int pid = host->HelperPid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGSTOP);
    VWebHost::Destroy(host);
    // Back before the helper could have been ended: it needs SIGKILL after
    // its grace time.
    EXPECT_TRUE(ProcessAlive(pid));
    EXPECT_EQ(VWebHost::Count(), 1);
    ASSERT_TRUE(AllEnded());
    EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_TRUE(log.All().empty());
}

TEST_F(VWebHostLifetimeTest, ShutdownEndsHelpersAndTheirWebKitProcesses)
{
    ResultLog log;
    VWebHost* host = Create("/ok", &log);
    ASSERT_EQ(log.First(kFirstResultMs).result, 1);
    const int pid = host->HelperPid();
    std::vector<int> processes = Descendants(pid);
    EXPECT_FALSE(processes.empty());
    processes.push_back(pid);
    VWebHost::Shutdown();
    EXPECT_EQ(VWebHost::Count(), 0);
    EXPECT_TRUE(WaitFor([&] { return std::none_of(processes.begin(), processes.end(), ProcessAlive); }, kWaitMs));
}

TEST_F(VWebHostLifetimeTest, LoadedPageFollowsPlaceAndDiesAlone)
{
    // A descriptor the client forgot to mark close-on-exec.
    char marker_path[] = "/tmp/zv_webfd_XXXXXX";
    const int marker = mkstemp(marker_path);
    fcntl(marker, F_SETFD, 0);
    ResultLog log;
    VWebHost* host = Create("/ok", &log);
    ASSERT_EQ(log.First(kFirstResultMs).result, 1);
    ASSERT_TRUE(WaitFor([&] { return m_window.Pixel(160, 200) == kPageColour; }, kWaitMs));

    const int pid = host->HelperPid();
    std::vector<std::string> files = OpenFiles(pid);
    for (const std::string& file : files)
        EXPECT_EQ(file.find(marker_path), std::string::npos) << file;
    EXPECT_FALSE(HasGtk());

    // Moved down and clipped at y 250 (a row scrolled under the title).
    host->Place(Rect(40, 200, 280, 400), Rect(0, 250, 320, 480));
    EXPECT_TRUE(WaitFor([&] { return m_window.Pixel(160, 300) == kPageColour; }, kWaitMs));
    EXPECT_NE(m_window.Pixel(160, 240), kPageColour);
    EXPECT_NE(m_window.Pixel(160, 120), kPageColour);
    m_window.Save("host_page_clipped_320x480");
    host->Place(Rect(40, 200, 280, 400), VWebRect());
    EXPECT_FALSE(host->IsShown());
    EXPECT_NE(m_window.Pixel(160, 300), kPageColour);
    host->Place(Rect(40, 200, 280, 400), Rect(0, 0, 320, 480));
    EXPECT_TRUE(host->IsShown());

    // The helper dies: the page goes, the client lives on.
    kill(pid, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return log.All().size() == 2; }, kWaitMs));
    EXPECT_EQ(log.All()[1].result, -1);
    EXPECT_EQ(log.All()[1].text, "browser ended");
    EXPECT_FALSE(host->IsShown());
    EXPECT_NE(m_window.Pixel(160, 300), kPageColour);
    VWebHost::Destroy(host);
    close(marker);
    unlink(marker_path);
}

TEST_F(VWebHostLifetimeTest, AtMostFourHostsAndIdleOnesCount)
{
    const int counted = g_web_host_count.load();
    ResultLog log;
    VWebHost* hosts[kMaxWebHosts];
    for (VWebHost*& host : hosts) {
        host = VWebHost::Create(m_window.Id(), &kRect, 0, 0, "", ResultLog::Callback, &log);
        ASSERT_NE(host, nullptr);
    }
    EXPECT_EQ(VWebHost::Create(m_window.Id(), &kRect, 0, 0, "", ResultLog::Callback, &log), nullptr);
    VWebHost::Destroy(hosts[0]);
    hosts[0] = VWebHost::Create(m_window.Id(), nullptr, 0, 0, "http://x/", ResultLog::Callback, &log);
    EXPECT_NE(hosts[0], nullptr);
    for (VWebHost* host : hosts)
        VWebHost::Destroy(host);
    EXPECT_EQ(VWebHost::Count(), 0);
    EXPECT_EQ(g_web_host_count.load(), counted);
    EXPECT_TRUE(log.All().empty());
}

TEST_F(VWebHostLifetimeTest, RefusedAddressStartsNoHelper)
{
    for (const char* url : {"ftp://example.com/", "javascript:alert(1)", "file:///etc/passwd"}) {
        ResultLog log;
        VWebHost* host = VWebHost::Create(m_window.Id(), &kRect, 0, 0, url, ResultLog::Callback, &log);
        const Result result = log.First(kWaitMs);
        EXPECT_EQ(result.result, -1) << url;
        EXPECT_EQ(result.text, "Invalid URL") << url;
        EXPECT_EQ(host->HelperPid(), 0);
        EXPECT_TRUE(Descendants(getpid()).empty());
        VWebHost::Destroy(host);
    }
    EXPECT_TRUE(AllEnded());
}

}  // namespace
