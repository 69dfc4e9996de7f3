// Error texts and the log sinks (standard output, the capped file, throw).
#include "src/vsk_error/vskError.h"

#include <gtest/gtest.h>

#include "tests/sdk/SdkTestUtil.h"

using namespace vaskel;

namespace {

// Restores the log globals after each test.
class Log : public ::testing::Test {
 protected:
  // The log path, size counter, cap and flags are globals, so each test starts with its own path
  // and a counter of 0 that matches a log not yet written.
  void SetUp() override {
    g_log_path = dir.Path() + "/vsk_system.log";
    g_log_size = 0;
  }
  // Runs before dir is destroyed, so the log path no longer points into the temporary directory by
  // the time that goes away.
  void TearDown() override {
    g_log_flags = LOG_STDOUT;
    g_log_max_size = 512000;
    g_log_size = 0;
    g_log_path = "vsk_system.log";
  }
  // A notice whose whole text is exactly n bytes ("Info Message : " + detail + "\n").
  static vskError NoticeOfSize(size_t n, char fill) { return vskError(0, std::string(n - 16, fill)); }

  // GoogleTest builds a new fixture object for each test, so no test finds the log file of
  // another.
  sdktest::TempDir dir;
};

}  // namespace

TEST(Error, Texts) {
  // Number 0 makes a plain notice: the file, function and line passed here do not appear in its
  // text, unlike the report with number 5 below.
  EXPECT_EQ(vskErrorMake(0, "The socket closed connection externally.", "f", "g", 1).GetText(),
            "Info Message : The socket closed connection externally.\n");
  EXPECT_EQ(vskErrorMake(5, "Can not allocate vskNetDataMessage", "vsk_zorclient", "vaskel::vskZorClient::add_message", 760)
                .GetText(),
            "vskError Number : 5\n"
            "Out of memory.\n"
            "File ----------- : vsk_zorclient\n"
            "Function ------- : vaskel::vskZorClient::add_message\n"
            "Line Number ---- : 760\n"
            "Custom Message - : Can not allocate vskNetDataMessage\n");
  // 13 has no description and yields a fallback text, and a negative number must yield the same
  // one.
  EXPECT_EQ(vskErrorToString(13), "vskError description not found. Update vskErrorToString function.!");
  EXPECT_EQ(vskErrorToString(-1), vskErrorToString(13));
  EXPECT_EQ(vskErrorToString(1), "The operation failed.");
  EXPECT_EQ(vskErrorWindowsToString(0), "0 No error");
  // rfind with start 0 can match only at the beginning, so this checks the prefix "2 " and leaves
  // the wording after it open.
  EXPECT_EQ(vskErrorWindowsToString(2).rfind("2 ", 0), 0u);
}

TEST(Error, FunctionNameOfThePrettyName) {
  // The return type, specifiers and parameter list must go while the qualified name stays. The
  // constructor has no return type, so there is nothing to strip before its name.
  const std::pair<const char*, const char*> cases[] = {
      {"bool vaskel::vskSocket::Recv(char*, unsigned int)", "vaskel::vskSocket::Recv"},
      {"vaskel::vskSocket::vskSocket()", "vaskel::vskSocket::vskSocket"},
      {"static void vaskel::vskString::DataCrypt(char*, unsigned int, std::string)", "vaskel::vskString::DataCrypt"},
  };
  for (const auto& c : cases) EXPECT_EQ(vskErrorFunctionName(c.first), c.second);
}

TEST_F(Log, SinksFollowTheFlags) {
  // With no sink chosen the report goes nowhere, yet its number still comes back to the caller.
  g_log_flags = 0;
  EXPECT_EQ(vskErrorLog(vskError(6, "quiet")), 6);

  g_log_flags = LOG_STDOUT;
  testing::internal::CaptureStdout();
  EXPECT_EQ(vskErrorLog(vskError(0, "to stdout")), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Info Message : to stdout\n");

  g_log_flags = LOG_THROW | LOG_MESSAGE_BOX;
  testing::internal::CaptureStderr();
  try {
    vskErrorLog(vskError(1, "thrown"));
    // Reached only if vskErrorLog returns. ADD_FAILURE records the failure without throwing, so
    // the catch below does not pick it up.
    ADD_FAILURE() << "no exception";
  } catch (const vskError& e) {
    EXPECT_EQ(e.GetNumber(), 1);
    EXPECT_NE(e.GetText().find("thrown"), std::string::npos);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the throw skips the message box

  g_log_flags = LOG_MESSAGE_BOX;
  testing::internal::CaptureStderr();
  vskErrorLog(vskError(1, "boxed"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("boxed"), std::string::npos);
  // No step of this test set LOG_FILE, so the log file must hold nothing.
  EXPECT_EQ(sdktest::ReadAll(g_log_path), "");
}

TEST_F(Log, FileKeepsTheTailWhenOverTheCap) {
  g_log_flags = LOG_FILE;
  // The first report fits with 25000 bytes; the second would bring the file to 25000 + 16000 =
  // 41000, over the cap, and so forces the rebuild.
  g_log_max_size = 40000;
  vskErrorLog(NoticeOfSize(25000, 'a'));
  EXPECT_EQ(sdktest::ReadAll(g_log_path).size(), 25000u);
  vskErrorLog(NoticeOfSize(16000, 'b'));
  const std::string file = sdktest::ReadAll(g_log_path);
  // 20000 bytes kept from the old log plus the 16000 of the new report.
  ASSERT_EQ(file.size(), 36000u);
  EXPECT_EQ(file.substr(0, 5), "aaaaa");  // the tail of the first report
  EXPECT_EQ(file.substr(20000, 15), "Info Message : ");
  // After the rebuild the counter stands at the 20000 bytes kept, not at the 36000 the file now
  // holds.
  EXPECT_EQ(g_log_size, 20000u);
}

TEST_F(Log, SmallCapNeverRewrites) {
  g_log_flags = LOG_FILE;
  // The second report already takes the file past this cap (40000 bytes), yet nothing is cut: all
  // three stay, 60000 bytes in total.
  g_log_max_size = 32000;
  for (int i = 0; i < 3; ++i) vskErrorLog(NoticeOfSize(20000, 'c'));
  EXPECT_EQ(sdktest::ReadAll(g_log_path).size(), 60000u);
  vskErrorLogClear();
  EXPECT_EQ(sdktest::ReadAll(g_log_path), "");
}

// The rebuild holds the whole old log in memory; when that memory cannot be
// had, the report says so and the log goes on, on whatever thread reported.
TEST_F(Log, RebuildWithoutMemoryReportsOutOfMemory) {
  g_log_flags = LOG_FILE;
  // Same cap and sizes as in the tail test, so the second report is again the one that needs a
  // rebuild.
  g_log_max_size = 40000;
  vskErrorLog(NoticeOfSize(25000, 'a'));
  vskErrorFailRebuildAllocationForTest(true);
  testing::internal::CaptureStdout();
  // The report would return 0 and the failure returns 5, so -1 remains only if the call threw
  // before assigning.
  int result = -1;
  EXPECT_NO_THROW(result = vskErrorLog(NoticeOfSize(16000, 'b')));
  const std::string printed = testing::internal::GetCapturedStdout();
  // The switch stays on until it is cleared, and the last report of this test needs a rebuild that
  // works.
  vskErrorFailRebuildAllocationForTest(false);
  EXPECT_EQ(result, 5);
  // Only LOG_FILE is set, but the out-of-memory report is expected on standard output.
  EXPECT_NE(printed.find("vskError Number : 5\nOut of memory.\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Can not allocate buffer for to rebuild log error file."), std::string::npos);
  // The old log is untouched and the 'b' notice is not in it: 15 bytes of prefix, 24984 of fill
  // and the newline make the first 25000.
  EXPECT_EQ(sdktest::ReadAll(g_log_path), std::string(25000 - 16, 'a').insert(0, "Info Message : ") + "\n");

  // Once memory is back the next report rebuilds as usual.
  vskErrorLog(NoticeOfSize(16000, 'c'));
  EXPECT_EQ(sdktest::ReadAll(g_log_path).size(), 36000u);
}
