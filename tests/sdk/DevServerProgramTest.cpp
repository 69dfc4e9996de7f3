// The development server as a program: its options, the password from the
// environment or a file, and a real client session against it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "src/vsk_error/vskError.h"
#include "tests/sdk/ClientHarness.h"
#include "tests/sdk/SdkTestUtil.h"

// POSIX leaves it to the program to declare environ; Spawn builds the child's environment from it.
extern char** environ;

namespace {

// ZV_BIN_DIR has to be a string literal, since it is joined to the program name at compile time.
const std::string kProgram = ZV_BIN_DIR "/uvo-devserver";

// Standard error and output go to err_path when it is given.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
            const std::string& err_path = "") {
  // argv and env only point into kProgram, args, extra_env and environ. That is enough, because
  // the child has its own copy of the strings once posix_spawn returns, and callers may pass
  // temporaries.
  std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> env;
  // The password variable of the surrounding shell is dropped, so the child sees one only when
  // extra_env gives it. Without this, the cases that expect a missing password would depend on who
  // runs the tests.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("UVO_DEVSERVER_PASSWORD=", 0) != 0) env.push_back(*e);
  for (const auto& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!err_path.empty()) {
    // Descriptor 1 is made a duplicate of 2 rather than opened separately, so both share one file
    // offset and do not overwrite each other. O_TRUNC lets a caller use the same path for run
    // after run and read only the latest output.
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  pid_t pid = -1;
  posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, so a crash is not mistaken for exit code 0 or 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The temporary stream is closed at the end of the statement, so the text is in the file before a
// program started next reads it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(DevServerProgram, ServesAClientSession) {
  vaskel::g_log_flags = 0;
  sdktest::TempDir dir;
  Write(dir.Path() + "/ui.xml", "<ui/>");
  Write(dir.Path() + "/params", "# store\n42 hello\n43 hex:0A0B\n");
  Write(dir.Path() + "/pw", "from-file\n");
  // The program is told its port, so the test needs a free number beforehand: RefusedPort binds
  // one and releases it again.
  const std::string port = std::to_string(sdktest::RefusedPort());
  // The password is given both ways on purpose. The file must win, as the two Connect calls below
  // check, and the newline that ends the file is not part of the password.
  pid_t pid = Spawn({"--port", port, "--interface", dir.Path() + "/ui.xml", "--parameters", dir.Path() + "/params",
                     "--password-file", dir.Path() + "/pw", "--heartbeat-ms", "100"},
                    {"UVO_DEVSERVER_PASSWORD=ignored"});
  ASSERT_GT(pid, 0);
  vaskel::vskZorClient client;
  sdktest::WireCallbacks(client);
  sdktest::LogOf(&client).Clear();
  // Spawn returns before the server is listening, so early attempts may be refused; the connect is
  // repeated until it succeeds or kWaitMs has passed.
  EXPECT_TRUE(sdktest::Eventually([&] { return client.Connect("demo", "from-file", "127.0.0.1:" + port, 1); }));
  const int id = 43;
  client.Send_GetData(1, false);
  client.Send_GetKrelParameterValue(&id, false);
  EXPECT_TRUE(sdktest::LogOf(&client).WaitFor("data|1|<ui/>"));
  // The store's "hex:0A0B" is sent as two bytes, which the log writes as 0A0B again.
  EXPECT_TRUE(sdktest::LogOf(&client).WaitFor("value|43|0A0B"));
  client.Close();
  EXPECT_FALSE(client.Connect("demo", "ignored", "127.0.0.1:" + port, 1));
  // The program must catch SIGTERM and end by itself with 0; death by the signal would show as -1.
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitStatus(pid), 0);
}

TEST(DevServerProgram, RefusesToRunWithoutAPasswordOrWithBadOptions) {
  // Spawn has removed any inherited password, so here none is given at all. The next two cases
  // supply one, which leaves the option as the reason for the refusal.
  EXPECT_EQ(ExitStatus(Spawn({"--port", "1"}, {})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--port", "70000"}, {"UVO_DEVSERVER_PASSWORD=x"})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--answer", "maybe"}, {"UVO_DEVSERVER_PASSWORD=x"})), 2);
  EXPECT_EQ(ExitStatus(Spawn({"--password", "x"}, {})), 2);  // no such option: never on the command line
}

// Every bad command line is refused with exit code 2 and a message that says
// why, naming the value or the file; --help is no error.
TEST(DevServerProgram, BadCommandLinesSayWhy) {
  sdktest::TempDir dir;
  const std::string d = dir.Path();
  Write(d + "/pw", "pw\n");
  Write(d + "/ui.xml", "<ui/>");
  Write(d + "/empty-pw", "\n");
  Write(d + "/odd", "# store\n\n42 hex:0A0\n");
  Write(d + "/nonhex", "42 hex:0G\n");
  Write(d + "/bare", "# store\n42\n");
  Write(d + "/badid", "\n\nx1 on\n");
  const std::string missing = d + "/missing.xml";
  // A valid password file and interface precede every case, so the only fault is the one the case
  // adds. A case that repeats one of these options relies on the later value being examined.
  const std::vector<std::string> base{"--password-file", d + "/pw", "--interface", d + "/ui.xml"};
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{"--port", "99999"}, "--port: 99999 is not a port (1-65535)"},
      {{"--port", "0"}, "--port: 0 is not a port"},
      {{"--port", "80x"}, "--port: 80x is not a number"},
      {{"--port"}, "--port: needs a value"},
      {{"--heartbeat-ms", "-1"}, "--heartbeat-ms: -1 is negative"},
      {{"--client-id", "-3"}, "--client-id: -3 is negative"},
      {{"--answer", "bogus"}, "--answer: unknown kind 'bogus' (one of normal, user-disabled,"},
      {{"--user", ""}, "--user: the name is empty"},
      {{"--password"}, "unknown option '--password'"},
      {{"--interface", missing}, "--interface: cannot read " + missing + ": No such file or directory"},
      {{"--interface", d}, "--interface: cannot read " + d + ": Is a directory"},
      {{"--password-file", d}, "--password-file: cannot read " + d + ": Is a directory"},
      {{"--password-file", d + "/empty-pw"}, "holds no password"},
      {{"--parameters", missing}, "--parameters: cannot read " + missing + ": No such file"},
      {{"--parameters", d + "/odd"}, d + "/odd:3: hex value of odd or no length"},
      {{"--parameters", d + "/nonhex"}, d + "/nonhex:1: '0G' is not a hex byte"},
      {{"--parameters", d + "/bare"}, d + "/bare:2: id 42 has no value"},
      {{"--parameters", d + "/badid"}, d + "/badid:3: 'x1' is not a numeric id"},
      {{"--data", "x=" + d + "/ui.xml"}, "is not ID=PATH with a positive numeric ID"},
      {{"--data", "0=" + d + "/ui.xml"}, "'0=" + d + "/ui.xml' is not ID=PATH"},
      {{"--data", d + "/ui.xml"}, "is not ID=PATH"},
      {{"--data", "5=" + missing}, "--data: cannot read " + missing},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string out = d + "/out";
    EXPECT_EQ(ExitStatus(Spawn(args, {}, out)), 2) << c.reason;
    // The reason is searched for anywhere in the output, so a case may list just the part that
    // matters.
    EXPECT_NE(sdktest::ReadAll(out).find(c.reason), std::string::npos) << sdktest::ReadAll(out);
  }
  const std::string out = d + "/help";
  // Help must work without a password or any other option.
  EXPECT_EQ(ExitStatus(Spawn({"--help"}, {}, out)), 0);
  EXPECT_NE(sdktest::ReadAll(out).find("usage: uvo-devserver"), std::string::npos);
}
