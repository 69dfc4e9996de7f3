// The OS description of the login text and the small system helpers.
#include "src/vsk_systemutility/vskSystemUtility.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "tests/sdk/SdkTestUtil.h"

using vaskel::vskSystemUtility;

// The spawned child at the end gets this environment.
extern char** environ;

namespace {

bool IsCleanField(const std::string& text) {
  for (char c : text) {
    // Where char is signed, the bytes of a multi-byte character are negative and would fail the
    // test for control characters without this cast.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '|' || u < 0x20 || u == 0x7F) return false;
  }
  return text.size() <= vaskel::VSK_OS_DESCRIPTION_MAX;
}

}  // namespace

TEST(SystemUtility, OsDescriptionIsOneCleanField) {
  const std::string here = vskSystemUtility::OsDescription();
  EXPECT_FALSE(here.empty());
  EXPECT_TRUE(IsCleanField(here)) << here;

  // PRETTY_NAME is taken without its quotes and NAME is passed over; kernel name, release and
  // machine follow after a comma.
  EXPECT_EQ(vskSystemUtility::DescribeOs("NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Linux",
                                         "6.1.0", "x86_64"),
            "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 x86_64");
  EXPECT_EQ(vskSystemUtility::DescribeOs("", "Linux", "6.1.0", "x86_64"), "Linux 6.1.0 x86_64");

  // Hostile contents: separators, control characters, a very long name with
  // multi-byte characters at the cut.
  std::string hostile = "PRETTY_NAME='Evil|OS\x01\t" + std::string(300, 'z') + "'\n";
  std::string long_utf8 = "PRETTY_NAME=" + std::string(157, 'a') + "\xC3\xA9\xC3\xA9\n";
  for (const std::string& os_release : {hostile, long_utf8}) {
    // The kernel fields carry separators and a newline as well, so cleaning only the release text
    // would not be enough.
    std::string d = vskSystemUtility::DescribeOs(os_release, "Li|nux", "1|2", "m\n");
    EXPECT_TRUE(IsCleanField(d)) << d;
    EXPECT_EQ(d.find('|'), std::string::npos);
  }
  std::string cut = vskSystemUtility::DescribeOs(long_utf8, "Linux", "", "");
  // 157 letters and one two-byte é make 159; the second é would make 161.
  EXPECT_EQ(cut.size(), 159u);  // the second é would cross the limit: cut before it, never inside
  EXPECT_EQ(cut.substr(157), "\xC3\xA9");
}

TEST(SystemUtility, TimeAndPathHelpers) {
  int hours = -1;
  uint8_t minutes = 0, seconds = 0;
  // 3725 = 1 * 3600 + 2 * 60 + 5.
  vskSystemUtility::SplitSeconds(3725, &hours, &minutes, &seconds);
  EXPECT_EQ(hours, 1);
  EXPECT_EQ(minutes, 2);
  EXPECT_EQ(seconds, 5);
  // A year before 1900 counts as 1900.
  EXPECT_EQ(vskSystemUtility::MakeTime(1899, 1, 1, 0, 0, 0), vskSystemUtility::MakeTime(1900, 1, 1, 0, 0, 0));
  // A path without a slash comes back whole, not as "." or empty.
  EXPECT_EQ(vskSystemUtility::DirectoryOf("name"), "name");
  EXPECT_EQ(vskSystemUtility::DirectoryOf("/usr/bin/prog"), "/usr/bin");
  const std::string self = vskSystemUtility::ModulePath();
  EXPECT_EQ(vskSystemUtility::DirectoryOf(self), std::filesystem::path(self).parent_path().string());
  EXPECT_TRUE(std::filesystem::exists(self));
  const std::string text = vskSystemUtility::TimeText();
  // The 24 characters of the ctime layout plus its newline. This must be an ASSERT, since back()
  // on an empty string is undefined.
  ASSERT_EQ(text.size(), 25u) << text;
  EXPECT_EQ(text.back(), '\n');
  int year = 0, month = -1;
  // Null is accepted for every value the caller does not want. Months count from 0, so -1 shows
  // one that was never set.
  vskSystemUtility::LocalTime(&year, nullptr, &month, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_GE(year, 2024);
  EXPECT_TRUE(month >= 0 && month <= 11);
}

TEST(SystemUtility, StubsAndCommands) {
  sdktest::ReportCapture reports;
  // These three do no work on this platform: they return fixed values, and the report is checked
  // once for all of them.
  EXPECT_EQ(vskSystemUtility::Ping("127.0.0.1"), 0);
  EXPECT_EQ(vskSystemUtility::IsReachable("127.0.0.1"), 0);
  EXPECT_EQ(vskSystemUtility::IsDeviceMounted("x"), -1);
  EXPECT_TRUE(reports.Contains("Not implemented under this platform."));
  // The result is the exit code itself, not the raw wait status, which would be 768 for 3. exit is
  // a shell builtin, so the command goes through a shell.
  EXPECT_EQ(vskSystemUtility::RunCommand("exit 3"), 3);
  EXPECT_EQ(vskSystemUtility::RunCommand("true"), 0);
}

TEST(SystemUtility, FindsAndKillsAProcessByName) {
  sdktest::TempDir dir;
  // The process id keeps test programs running side by side apart. The name has at most 8
  // characters, within the 15 Linux keeps of a process name.
  const std::string name = "zvk" + std::to_string(getpid() % 100000);
  const std::string program = dir.Path() + "/" + name;
  // A copy of sleep under its own name, so the search and the kill can hit no other sleep on the
  // machine.
  std::filesystem::copy_file("/bin/sleep", program);
  // Nothing runs under this name yet, and both calls must say so with -1.
  EXPECT_EQ(vskSystemUtility::FindProcess(name), -1);
  EXPECT_EQ(vskSystemUtility::KillProcess(name), -1);

  pid_t child;
  // The 30 seconds bound the child's life: if the kill fails, waitpid below still returns and
  // WIFSIGNALED then reports the normal exit.
  const char* argv[] = {program.c_str(), "30", nullptr};
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  // The child may not show its new name at once, so this polls for up to 200 * 10 ms = 2 s.
  for (int i = 0; i < 200 && vskSystemUtility::FindProcess(name) < 0; ++i) usleep(10000);
  // The prefix is in capitals here, so the search must ignore case.
  EXPECT_EQ(vskSystemUtility::FindProcess("ZVK" + name.substr(3)), child);
  EXPECT_EQ(vskSystemUtility::KillProcess(name), 0);
  int status = 0;
  // Collects the child, which would otherwise remain as a zombie, and gets the status that tells a
  // signal from a normal exit.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
}
