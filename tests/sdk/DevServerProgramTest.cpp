// The development server as a program: its options, the password from the
// environment or a file, and a real client session against it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "src/vsk_error/vskError.h"
#include "tests/sdk/ClientHarness.h"
#include "tests/sdk/SdkTestUtil.h"

extern char** environ;

namespace {

const std::string kProgram = ZV_BIN_DIR "/uvo-devserver";

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("UVO_DEVSERVER_PASSWORD=", 0) != 0) env.push_back(*e);
  for (const auto& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, kProgram.c_str(), nullptr, nullptr, argv.data(), env.data());
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(DevServerProgram, ServesAClientSession) {
  vaskel::g_log_flags = 0;
  sdktest::TempDir dir;
  Write(dir.Path() + "/ui.xml", "<ui/>");
  Write(dir.Path() + "/params", "# store\n42 hello\n43 hex:0A0B\n");
  Write(dir.Path() + "/pw", "from-file\n");
  const std::string port = std::to_string(sdktest::RefusedPort());
  pid_t pid = Spawn({"--port", port, "--interface", dir.Path() + "/ui.xml", "--parameters", dir.Path() + "/params",
                     "--password-file", dir.Path() + "/pw", "--heartbeat-ms", "100"},
                    {"UVO_DEVSERVER_PASSWORD=ignored"});
  ASSERT_GT(pid, 0);
  vaskel::vskZorClient client;
  sdktest::WireCallbacks(client);
  sdktest::LogOf(&client).Clear();
  EXPECT_TRUE(sdktest::Eventually([&] { return client.Connect("demo", "from-file", "127.0.0.1:" + port, 1); }));
  const int id = 43;
  client.Send_GetData(1, false);
  client.Send_GetKrelParameterValue(&id, false);
  EXPECT_TRUE(sdktest::LogOf(&client).WaitFor("data|1|<ui/>"));
  EXPECT_TRUE(sdktest::LogOf(&client).WaitFor("value|43|0A0B"));
  client.Close();
  EXPECT_FALSE(client.Connect("demo", "ignored", "127.0.0.1:" + port, 1));
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitStatus(pid), 0);
}

TEST(DevServerProgram, RefusesToRunWithoutAPasswordOrWithBadOptions) {
  EXPECT_EQ(ExitStatus(Spawn({"--port", "1"}, {})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--port", "70000"}, {"UVO_DEVSERVER_PASSWORD=x"})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--answer", "maybe"}, {"UVO_DEVSERVER_PASSWORD=x"})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--password", "x"}, {})), 2);  // no such option: never on the command line
}
