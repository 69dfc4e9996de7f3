// Data points against the development server over loopback: value requests
// after a parse, the server's values, and local changes on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/ParseInterface.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/model/TreeHelpers.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"

namespace {

using vaskel::vskZorClient;

// An upper bound, not a delay. The waits return as soon as their condition holds, so only a
// failing test spends the full ten seconds.
constexpr int kWaitMs = 10000;
const char kPassword[] = "home-pw";

// The bytes are copied in the host's own order. A change's expected body is built as Int32(id)
// followed by the value bytes, so both helpers must give exactly four bytes.
std::string Int32(int32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

std::string FloatBytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string rather than an error, so callers have to check for it.
std::string ReadDemo() {
  std::ifstream in(std::string(ZV_DATA_DIR) + "/demo.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parameter ids of the value requests the server received, in order.
std::vector<int> RequestedSids(zvdev::DevServer& server) {
  std::vector<int> sids;
  for (const zvdev::DevRecord& record : server.Records()) {
    // Login records are skipped before the code is looked at. The parameter id is the first four
    // bytes of the body.
    if (!record.login && record.link == zvdev::Link::kRequest && record.code == vaskel::CMD_GET_KREL_PARAMETER_VALUE)
      sids.push_back(zvdev::ReadInt32(record.body, 0));
  }
  return sids;
}

// Bodies of the parameter changes the server received, in order.
std::vector<std::string> Changes(zvdev::DevServer& server) {
  std::vector<std::string> bodies;
  for (const zvdev::DevRecord& record : server.Records()) {
    if (!record.login && record.link == zvdev::Link::kRequest && record.code == vaskel::CMD_KREL_PARAMETER_CHANGE)
      bodies.push_back(record.body);
  }
  return bodies;
}

// Polls pred until it holds or the wait runs out.
bool WaitUntil(const std::function<bool()>& pred) {
  // The steady clock can't jump when the wall clock is set, so the wait keeps its length.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The predicate is not tried again after the last sleep, so a condition that turns true just as
  // time runs out still counts as a failure.
  return false;
}

// The same, reading the points under the data lock.
bool WaitUnderDataLock(const std::function<bool()>& pred) {
  return WaitUntil([&] {
    // The lock is held for one evaluation only and released before the sleep in WaitUntil. Holding
    // it across the sleep would keep out the thread that stores incoming values, and the condition
    // could not come true.
    UIDataPoint::Lock();
    const bool held = pred();
    UIDataPoint::Unlock();
    return held;
  });
}

// The tree the receive thread built from data item 1, as the application does.
std::atomic<UIMenuRecord*> g_received{nullptr};

void ParseReceivedInterface(vskZorClient*, int id, const char* data, int len) {
  // Replies to other items are ignored. A negative length must be turned away before the cast,
  // which would make it a huge size.
  if (id != 1 || len < 0) return;
  // The data comes with a length, while ParseInterface takes a C string. The copy supplies the
  // terminating NUL.
  const std::string text(data, static_cast<size_t>(len));
  g_received = ParseInterface(text.c_str());
}

class DataPointServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Demo mode is a global that outlives a test, so it is reset on both sides of each one.
    g_demo_mode = 0;
    // The client is attached before a test creates points, since a new point queues its value
    // request on the client.
    UIDataPoint::AttachClient(&m_client);
  }
  void TearDown() override {
    // The client closes first, so that its callback is finished before the tree it published is
    // taken and freed.
    m_client.Close();
    UIDataPoint::AttachClient(nullptr);
    // The exchange takes over the tree and leaves null for the next test, whose wait for a
    // non-null pointer would otherwise end at once on a freed tree.
    FreeInterface(g_received.exchange(nullptr));
    g_demo_mode = 0;
    if (m_server) m_server->Stop();
  }
  void StartServer(zvdev::DevServerOptions options) {
    // The password is set here whatever the caller passed, so that it matches the one Connect
    // sends.
    options.password = kPassword;
    m_server = std::make_unique<zvdev::DevServer>(std::move(options));
    ASSERT_TRUE(m_server->Start());
  }
  void Connect() {
    ASSERT_TRUE(m_client.Connect("demo", kPassword, m_server->Address(), vaskel::DEFAULT_PORT));
  }

  vskZorClient m_client;
  std::unique_ptr<zvdev::DevServer> m_server;
};

TEST_F(DataPointServerTest, ValueRequestsGoOutInCreationOrderAndValuesArrive) {
  zvdev::DevServerOptions options;
  options.parameters[11] = std::string(1, '\1');
  // None of the four bytes is zero. A zero byte would end the string when it is built from the
  // literal.
  options.parameters[12] = "\x10\x20\x30\xFF";
  options.parameters[10005] = "\x01\x02\x03\xFF";
  options.parameters[22] = "\x07";
  StartServer(options);
  // Parsed before the login: the requests wait in the queue and go out after it.
  UIMenuRecord* root = ParseInterface(
      "<uinterface><main iid=\"1\">"
      "<icon iid=\"2\" pid=\"1\" mode=\"1\" sid=\"900\"><name>All off</name></icon>"
      "<icon iid=\"3\" pid=\"1\">Room</icon><window iid=\"4\" pid=\"3\">Room</window>"
      "<switch iid=\"5\" pid=\"4\" sid=\"11\">Lamp</switch>"
      "<rgb iid=\"6\" pid=\"4\" sid=\"12\"><name>Strip</name></rgb>"
      "<seeker iid=\"7\" pid=\"4\" sid1=\"21\" sid2=\"22\">Music</seeker>"
      "</main></uinterface>");
  ASSERT_NE(root, nullptr);
  Connect();

  // The 18 ids follow the elements: the command icon, the lamp, then the strip with its colour,
  // its on/off point and twelve presets, then the seeker's two. The strip has no onoff child, yet
  // its on/off point exists with id -1 and is requested too.
  std::vector<int> expected{900, 11, 12, -1};
  for (int preset = 10001; preset <= 10012; ++preset) expected.push_back(preset);
  expected.push_back(21);
  expected.push_back(22);
  ASSERT_TRUE(m_server->WaitForCode(vaskel::CMD_GET_KREL_PARAMETER_VALUE, expected.size(), kWaitMs));
  EXPECT_EQ(RequestedSids(*m_server), expected);

  // Icon 0 is the command "All off" and leads nowhere. "Room" is icon 1.
  const UIWindowRecord* window = root->m_icons[1].m_window;
  ASSERT_NE(window, nullptr);
  UIDataPoint* lamp = window->m_widgets[0].m_binding.m_points[0];
  UIDataPoint* rgb = window->m_widgets[1].m_binding.m_points[0];
  // The colour is point 0, on/off is point 1 and the presets start at point 2 with 10001, so point
  // 6 is preset 10005, one of the values given to the server.
  UIDataPoint* preset = window->m_widgets[1].m_binding.m_points[6];
  UIDataPoint* next = window->m_widgets[2].m_binding.m_points[1];
  EXPECT_TRUE(WaitUnderDataLock([&] {
    return lamp->GetByte() == 1 && rgb->GetLength() == 4 && preset->GetLength() == 4 && next->GetByte() == 7;
  }));
  // GetBytes gives a pointer into the point's own value, so the lock is held until the bytes have
  // been copied into strings.
  UIDataPoint::Lock();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rgb->GetBytes()), 4), "\x10\x20\x30\xFF");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(preset->GetBytes()), 4), "\x01\x02\x03\xFF");
  UIDataPoint::Unlock();
  // This test parsed the tree itself and never stored it in g_received, so TearDown does not free
  // it.
  FreeInterface(root);
}

TEST_F(DataPointServerTest, DescriptionFromTheServerAsksForEveryPointsValue) {
  zvdev::DevServerOptions options;
  options.data[1] = ReadDemo();
  ASSERT_FALSE(options.data[1].empty());
  options.parameters[110] = std::string(1, '\1');
  options.parameters[115] = FloatBytes(21.5f);
  StartServer(options);
  // The callback is set before the login, so it is in place when the reply to Send_GetData
  // arrives.
  m_client.m_on_data = ParseReceivedInterface;
  Connect();
  ASSERT_TRUE(m_client.Send_GetData(1, false));
  // The pointer is stored only after ParseInterface has returned, so a non-null value means the
  // tree is complete.
  ASSERT_TRUE(WaitUntil([] { return g_received.load() != nullptr; }));
  const UIMenuRecord* root = g_received.load();

  std::vector<int> in_tree;
  TreeVisitor visitor;
  visitor.menu = [&](const UIMenuRecord& m) {
    for (int i = 0; i < m.m_icon_count; ++i) {
      if (m.m_icons[i].m_command == nullptr) continue;
      for (const PointId& p : Points(*m.m_icons[i].m_command)) in_tree.push_back(p.sid);
    }
  };
  visitor.window = [&](const UIWindowRecord& w) {
    for (int i = 0; i < w.m_widget_count; ++i) {
      for (const PointId& p : Points(w.m_widgets[i].m_binding)) in_tree.push_back(p.sid);
    }
  };
  visitor.Walk(root);
  ASSERT_TRUE(m_server->WaitForCode(vaskel::CMD_GET_KREL_PARAMETER_VALUE, in_tree.size(), kWaitMs));
  std::vector<int> requested = RequestedSids(*m_server);
  // The walk need not meet the points in the order they were created. Sorting ignores order but
  // keeps duplicates, so preset ids that repeat for each rgb widget must be requested just as
  // often.
  std::sort(requested.begin(), requested.end());
  std::sort(in_tree.begin(), in_tree.end());
  EXPECT_EQ(requested, in_tree);

  // The living room's ceiling light and thermostat have values on the server.
  const UIWindowRecord* living = root->m_icons[0].m_window;
  ASSERT_NE(living, nullptr);
  UIDataPoint* light = living->m_widgets[0].m_binding.m_points[0];
  UIDataPoint* thermo = living->m_widgets[4].m_binding.m_points[0];
  // The widgets are picked by position, so the ids are checked first. A reordered demo file then
  // fails here and not in a long wait below.
  ASSERT_EQ(light->GetSid(), 110);
  ASSERT_EQ(thermo->GetSid(), 115);
  // 21.5 has an exact float form and travels as raw bytes, so comparing with == is sound.
  EXPECT_TRUE(WaitUnderDataLock([&] { return light->GetByte() == 1 && thermo->GetFloat() == 21.5f; }));
}

TEST_F(DataPointServerTest, LocalChangesReachTheServerAsParameterChanges) {
  StartServer({});
  Connect();
  // The echoes wait until the pending mark has been seen.
  m_server->HoldEchoes(true);
  UIDataPoint thermo(KIND_THERMO, 31);
  UIDataPoint label(KIND_INFO, 32);
  UIDataPoint scene(KIND_SCENE, 33);
  thermo.SetFloat(21.5f);
  thermo.SetFloat(21.5f);  // unchanged: not sent
  label.SetValue("ab", 2, false);
  label.SetValue("abc", 3, false);  // longer, starting with the stored bytes: sent
  scene.SetValue("\x01", 1, true);
  scene.SetValue("\x01", 1, true);  // forced: sent again

  // Six calls give five bodies, because the repeated thermostat value is dropped. A body is the
  // four id bytes and then the value alone, so "ab" makes six bytes, with no length and no NUL.
  const std::vector<std::string> expected{Int32(31) + FloatBytes(21.5f), Int32(32) + "ab", Int32(32) + "abc",
                                          Int32(33) + "\x01", Int32(33) + "\x01"};
  ASSERT_TRUE(m_server->WaitForCode(vaskel::CMD_KREL_PARAMETER_CHANGE, expected.size(), kWaitMs));
  EXPECT_EQ(Changes(*m_server), expected);
  // The server has recorded the change, but its echo is still held back, so the mark must still be
  // set.
  EXPECT_TRUE(thermo.IsPending());
  // The server echoes each accepted change; the echo clears the pending mark.
  m_server->HoldEchoes(false);
  EXPECT_TRUE(WaitUnderDataLock([&] { return !thermo.IsPending() && label.GetLength() == 3; }));
}

TEST_F(DataPointServerTest, DemoModeQueuesNothing) {
  StartServer({});
  g_demo_mode = 1;
  {
    UIDataPoint demo(KIND_SWITCH, 41);
    // Creating the point would queue a value request and setting it a parameter change. Both are
    // tried, and then the whole demo description is parsed, all before the client connects.
    demo.SetByte(1);
    UIMenuRecord* root = ParseInterface(ReadDemo().c_str());
    ASSERT_NE(root, nullptr);
    FreeInterface(root);
  }
  // Demo mode has to be off before the marker is created, or the marker's own request would not be
  // queued.
  g_demo_mode = 0;
  UIDataPoint marker(KIND_SWITCH, 42);
  Connect();
  // The queue keeps its order: once the marker's request is in, nothing from
  // demo mode came before it.
  ASSERT_TRUE(m_server->WaitForCode(vaskel::CMD_GET_KREL_PARAMETER_VALUE, 1, kWaitMs));
  EXPECT_EQ(RequestedSids(*m_server), std::vector<int>{42});
  EXPECT_TRUE(Changes(*m_server).empty());
}

TEST_F(DataPointServerTest, ServerPushesReachEveryPointOfTheId) {
  StartServer({});
  Connect();
  // A push reaches connected clients only. Without this wait it could go out to none and return 0
  // instead of 1.
  ASSERT_TRUE(m_server->WaitForClients(1, kWaitMs));
  UIDataPoint first(KIND_SWITCH, 51);
  // The two points differ in kind but share an id, which shows that delivery goes by id alone.
  UIDataPoint second(KIND_POWER, 51);
  // The value is one zero byte. The length is checked along with GetByte, so that a stored zero is
  // told apart from no value at all.
  EXPECT_EQ(m_server->PushParameterChange(51, std::string(1, '\0')), 1);
  EXPECT_TRUE(WaitUnderDataLock([&] {
    return first.GetLength() == 1 && first.GetByte() == 0 && second.GetLength() == 1 && second.GetByte() == 0;
  }));
  // An empty value is a value too: it takes both lengths from 1 back to 0.
  EXPECT_EQ(m_server->PushParameterValue(51, ""), 1);
  EXPECT_TRUE(WaitUnderDataLock([&] { return first.GetLength() == 0 && second.GetLength() == 0; }));
}

}  // namespace
