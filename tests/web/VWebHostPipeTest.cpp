// The host's side of the pipe against stand-in helpers (shell scripts): what
// the helper is given, and which result lines count.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/web/WebTestSupport.h"

using namespace webtest;

namespace {

const VWebRect kRect = Rect(40, 100, 280, 300);
const char kUrl[] = "http://127.0.0.1:1/page?a=1";
constexpr int kResultWaitMs = 20000;

class VWebHostPipeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zv_webpipe_XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        VWebHost::Shutdown();
        std::filesystem::remove_all(m_folder);
    }
    // A helper that runs body with fd 3 as its pipe.
    void UseHelper(const std::string& body)
    {
        const std::string path = m_folder + "/helper.sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0700);
        VWebHost::SetHelperPath(path);
    }
    Result Load()
    {
        m_host = VWebHost::Create(m_window.Id(), &kRect, 0, 0, kUrl, ResultLog::Callback, &m_log);
        if (!m_host) {
            ADD_FAILURE() << "no host: " << VWebHost::Count() << " hosts exist";
            return Result();
        }
        return m_log.First(kResultWaitMs);
    }
    // Destroy returns at once and the host ends its helper afterwards; a
    // case that starts before then would find the host limit taken by the
    // ones still ending (and rewrite the script of a helper still running).
    void DestroyAndWaitForTheEnd()
    {
        VWebHost::Destroy(m_host);
        m_host = nullptr;
        ASSERT_TRUE(WaitFor([] { return VWebHost::Count() == 0; }, kResultWaitMs));
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(m_folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    HostWindow m_window;
    std::string m_folder;
    ResultLog m_log;
    VWebHost* m_host = nullptr;
};

TEST_F(VWebHostPipeTest, TheAddressTravelsOverThePipeNotOnTheCommandLine)
{
    UseHelper("echo \"$@\" > " + m_folder + "/args\n"
              "read command <&3; echo \"$command\" > " + m_folder + "/command\n"
              "echo 'loaded 200' >&3\n"
              "while read command <&3; do echo \"$command\" >> " + m_folder + "/command; done");
    EXPECT_EQ(Load().result, 1);
    std::istringstream args(Read("args"));
    std::string window, width, height, data;
    args >> window >> width >> height >> data;
    EXPECT_GT(std::stoul(window), 0u);
    EXPECT_EQ(width, "240");
    EXPECT_EQ(height, "200");
    EXPECT_EQ(data, ZV_DATA_DIR "/");
    EXPECT_EQ(Read("args").find("127.0.0.1"), std::string::npos);
    // The shown page is drawn again once shown and after every place, a new
    // size (and only that) following first: the server exposes only what
    // came into view, and WebKit paints an exposed part unreliably.
    m_host->Place(Rect(50, 100, 290, 300), kRect);
    m_host->Place(Rect(40, 100, 300, 350), Rect(0, 0, 320, 480));
    const std::string expected = std::string("load ") + kUrl + "\nredraw\nredraw\nsize 260 250\nredraw\n";
    EXPECT_TRUE(WaitFor([&] { return Read("command").size() >= expected.size(); }, kResultWaitMs));
    EXPECT_EQ(Read("command").substr(0, expected.size()), expected);
}

TEST_F(VWebHostPipeTest, OnlyWholeKnownLinesCount)
{
    struct Case {
        std::string lines;  // what the helper writes
        int result;
        const char* text;
    } cases[] = {
        // An over-long line is dropped whole, even when it starts like a result.
        {"printf 'loaded 200%05000d\\n' 0 >&3; echo 'hello there' >&3; echo 'loaded 404' >&3", -1, "404"},
        {"echo 'failed connection refused' >&3", -1, "connection refused"},
        {"echo 'failed anything the page likes' >&3", -1, nullptr},
        {"echo 'failed' >&3", -1, nullptr},
        {"echo 'loaded 0' >&3", 1, nullptr},
        {"echo 'loaded 99999999999' >&3; echo 'loaded x' >&3; echo 'loaded 500' >&3", -1, "500"},
        {"printf 'loaded 200' >&3; exit 0", -1, "browser ended"},  // ended inside a line
        {"exit 0", -1, "browser ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        m_log.Clear();
        UseHelper("read command <&3\n" + c.lines + "\nsleep 30");
        const Result result = Load();
        EXPECT_EQ(result.result, c.result);
        EXPECT_EQ(result.has_text, c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(result.text, c.text);
        }
        DestroyAndWaitForTheEnd();
    }
}

TEST_F(VWebHostPipeTest, HelperThatIgnoresSigtermIsKilled)
{
    UseHelper("trap '' TERM\nread command <&3\necho 'loaded 200' >&3\nwhile :; do sleep 1; done");
    ASSERT_EQ(Load().result, 1);
    const int pid = m_host->HelperPid();
    VWebHost::Shutdown();
    EXPECT_EQ(VWebHost::Count(), 0);
    EXPECT_FALSE(ProcessAlive(pid));
}

TEST_F(VWebHostPipeTest, MissingHelperFailsWithoutText)
{
    VWebHost::SetHelperPath(m_folder + "/no-such-helper");
    const Result result = Load();
    EXPECT_EQ(result.result, -1);
    EXPECT_FALSE(result.has_text);
}

}  // namespace
