// Which addresses a web view may open: the server's url element is untrusted.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/web/WebAddressAllowed.h"

namespace {

namespace fs = std::filesystem;

// A data folder with a page, a sub-folder, and a link that leads out of it.
class WebAddressAllowedTest : public ::testing::Test {
protected:
    // secret.html lies beside the data folder and really exists. Addresses that reach it by ".."
    // or by the link are therefore refused for where they lead, not because the file is missing.
    void SetUp() override
    {
        char pattern[] = "/tmp/zv_webaddr_XXXXXX";
        m_root = mkdtemp(pattern);
        fs::create_directories(m_root + "/data/web");
        // The temporary stream closes at the end of the statement, so the page is fully written
        // before a test looks at it.
        std::ofstream(m_root + "/data/web/page.html") << "<html></html>";
        std::ofstream(m_root + "/secret.html") << "secret";
        fs::create_symlink(m_root + "/secret.html", m_root + "/data/web/link.html");
    }
    void TearDown() override { fs::remove_all(m_root); }
    std::string Data() const { return m_root + "/data/"; }
    std::string FileUrl(const std::string& path) const { return "file://" + path; }

    std::string m_root;
};

// A user name, a port or empty brackets do not make up for a missing host. Of the byte cases, c3
// a9 is a whole UTF-8 character, while c3 alone is cut short. c0 af is an overlong slash, ed a0 80
// the surrogate U+D800, and f4 90 80 80 is U+110000, just past the last code point.
TEST_F(WebAddressAllowedTest, NetworkAddressesNeedHttpAndAHost)
{
    struct Case {
        std::string address;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/page", true},
        {"https://example.com", true},
        {"HTTP://example.com/a?b=c#d", true},
        {"http://user:pw@host/", true},
        {"http://[::1]:80/", true},
        {"http://", false},
        {"http:///path", false},
        {"https://:443/", false},
        {"http://user@/x", false},
        {"http://[]/", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/file", false},
        {"about:blank", false},
        {"example.com", false},
        {"", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\t", false},
        {"http://example.com/\x7f", false},
        {"http://example.com/\x01", false},
        {"http://example.com/\xc3\xa9", true},
        {"http://example.com/\xc3", false},
        {"http://example.com/\xc0\xaf", false},
        {"http://example.com/\xed\xa0\x80", false},
        {"http://example.com/\xf4\x90\x80\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebAddressAllowed(c.address.c_str(), Data()), c.allowed) << c.address;
    // A null address is refused like an empty one and must not crash.
    EXPECT_FALSE(WebAddressAllowed(nullptr, Data()));
}

TEST_F(WebAddressAllowedTest, AtMost1023Bytes)
{
    const std::string head = "http://example.com/";
    // The head is 19 bytes, so 1004 letters fill the address to exactly 1023. One more letter
    // takes it to 1024, which is refused.
    const std::string longest = head + std::string(kWebAddressMax - head.size(), 'a');
    EXPECT_TRUE(WebAddressAllowed(longest.c_str(), Data()));
    EXPECT_FALSE(WebAddressAllowed((longest + "a").c_str(), Data()));
}

// The rule is about where the path ends up, not how it is spelt. "%70age.html" decodes to
// page.html, and "web/../web" stays inside, so both pass. "%2e%2e/%2e%2e" climbs from web to the
// root, and link.html lies inside but points out, so both fail. The folder itself is no page, and
// %00 and the unfinished "%2" are refused.
TEST_F(WebAddressAllowedTest, FilePagesMustLieInTheDataFolder)
{
    const std::string page = m_root + "/data/web/page.html";
    struct Case {
        std::string address;
        bool allowed;
    } cases[] = {
        {FileUrl(page), true},
        {"file://localhost" + page, true},
        {"file:" + page, true},
        {FileUrl(page) + "?x=1#top", true},
        {FileUrl(m_root + "/data/web/%70age.html"), true},
        {FileUrl(m_root + "/data/web/../web/page.html"), true},
        {FileUrl(m_root + "/data/../secret.html"), false},
        {FileUrl(m_root + "/data/web/%2e%2e/%2e%2e/secret.html"), false},
        {FileUrl(m_root + "/data/web/link.html"), false},
        {FileUrl(m_root + "/secret.html"), false},
        {FileUrl("/etc/passwd"), false},
        {FileUrl(m_root + "/data/web/missing.html"), false},
        {FileUrl(m_root + "/data"), false},
        {FileUrl(m_root + "/data/web/page.html%00.txt"), false},
        {FileUrl(m_root + "/data/web/page%2"), false},
        {"file://otherhost" + page, false},
        {"file:relative/page.html", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebAddressAllowed(c.address.c_str(), Data()), c.allowed) << c.address;
    // A data folder that does not exist holds nothing.
    EXPECT_FALSE(WebAddressAllowed(FileUrl(page).c_str(), m_root + "/nowhere/"));
}

}  // namespace
