// A window of on/off controls talking to the in-process development server
// over loopback: a tap made with XTest on the main window reaches the server
// as a parameter change, the row shows its pending mark until the server's
// echo, a change the server pushes redraws the control, and a pulse lets go
// on release, on a lost release and when it is destroyed while held.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/gl/GLInput.h"
#include "framework/gl/GLWindowManager.h"
#include "model/UIDataPoint.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "tests/platform/XTestHelpers.h"
#include "tests/widgets/ListTestSupport.h"
#include "tests/widgets/ServerTestSupport.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/DevWire.h"
#include "widgets/controls/ZVSwitch.h"
#include "widgets/list/ZVWElement.h"
#include "widgets/list/ZVWindow.h"

namespace {

using vaskel::vskZorClient;
using zvtest::WaitUntil;

const char kPassword[] = "home-pw";
constexpr int kSwitchSid = 301, kPowerSid = 302, kPulseSid = 303, kSceneSid = 304;
const zvtest::Rgba kPendingMark{255, 200, 0, 255};

class ListServerTest : public zvtest::ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    if (HasFatalFailure()) return;
    zvdev::DevServerOptions options;
    options.password = kPassword;
    options.parameters[kSwitchSid] = std::string(1, '\0');
    options.parameters[kPowerSid] = std::string(1, '\0');
    options.parameters[kPulseSid] = std::string(1, '\0');
    m_server = std::make_unique<zvdev::DevServer>(options);
    ASSERT_TRUE(m_server->Start());
    UIDataPoint::AttachClient(&m_client);
    ASSERT_TRUE(m_client.Connect("demo", kPassword, m_server->Address(), vaskel::DEFAULT_PORT));
    m_record = Tree("<switch iid='101' pid='100' sid='301'>Light</switch>"
                    "<power iid='102' pid='100' sid='302'>Fan</power>"
                    "<pulse iid='103' pid='100' sid='303'>Gate</pulse>"
                    "<scene iid='104' pid='100' sid='304' color='FF5030'>Evening</scene>");
    ASSERT_NE(m_record, nullptr);
    // Every point has the server's answer before the controls read it.
    ASSERT_TRUE(WaitUntil([this] {
      UIDataPoint::Lock();
      const bool answered = Point(0)->GetLength() == 1 && Point(1)->GetLength() == 1 &&
                            Point(2)->GetLength() == 1;
      UIDataPoint::Unlock();
      return answered;
    }));
    m_window = OpenWindow(m_record);
    Frames(3);
  }
  void TearDown() override {
    ListTest::TearDown();
    m_client.Close();
    UIDataPoint::AttachClient(nullptr);
    if (m_server) m_server->Stop();
  }

  UIDataPoint* Point(unsigned i) { return m_record->m_widgets[i].m_binding.m_points[0]; }
  // Bodies of the parameter changes the server received for sid, in order.
  std::vector<std::string> ChangesFor(int sid) { return zvtest::ParameterChanges(*m_server, sid); }
  bool WaitForChanges(int sid, size_t count) {
    return WaitUntil([&] { return ChangesFor(sid).size() >= count; });
  }
  bool Pending(unsigned i) { return Point(i)->IsPending(); }
  // The server has count changes of sid and its echoes have all come back:
  // the point holds value and waits for nothing (an echo arriving after the
  // next gesture would otherwise make the unforced setter drop it).
  bool WaitForSettled(unsigned i, int sid, size_t count, uint8_t value) {
    if (!WaitForChanges(sid, count)) return false;
    return WaitUntil([&] {
      UIDataPoint::Lock();
      const bool settled = !Pending(i) && Point(i)->GetLength() == 1 && Point(i)->GetByte() == value;
      UIDataPoint::Unlock();
      return settled;
    });
  }
  // Frames until the switch's row mark is as asked (the receive thread
  // stores the echo in its own time).
  bool WaitForMark(bool shown) {
    return WaitUntil([&] {
      Frame();
      const GLRect row = ScreenRectOf(Row(m_window, 0));
      return (At(row.left, row.top + 20) == kPendingMark) == shown;
    });
  }

  vskZorClient m_client;
  std::unique_ptr<zvdev::DevServer> m_server;
  UIWindowRecord* m_record = nullptr;
  ZVWindow* m_window = nullptr;
};

TEST_F(ListServerTest, ATapReachesTheServerAndItsEchoClearsThePendingMark) {
  auto* sw = dynamic_cast<ZVSwitch*>(Control(m_window, 0));
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(SlotAt(PictureCentre(sw)), FUNC_SWITCH_OFF);
  // The echo waits on the receive thread while this thread holds the data
  // lock (the tap on this thread takes it again: the lock is recursive), so
  // the mark is sure to be drawn before the echo can clear it.
  std::unique_lock<VCriticalSection> echoWaits(g_data_lock);
  const GLPoint p = PictureCentre(sw);
  GLInput input;
  input.Attach(&Window());
  std::atomic<bool> tapped{false};
  std::thread desktop([&] {
    DesktopConnection desk;
    desk.PlaceApart(Window().NativeWindow());
    desk.Focus(Window().NativeWindow());
    desk.Move(p.x, p.y);
    desk.Button(1, true);
    desk.Button(1, false);
    tapped = true;
  });
  // The main window's events, handled on this thread as the main loop does.
  ASSERT_TRUE(WaitUntil([&] {
    while (Window().HasEvent()) input.HandleEvent(Window().NextEvent(0));
    return tapped.load() && sw->GetState() == 1;
  }));
  desktop.join();
  input.Detach();
  EXPECT_TRUE(Pending(0));
  EXPECT_TRUE(WaitForMark(true));
  EXPECT_EQ(SlotAt(PictureCentre(sw)), FUNC_SWITCH_ON);
  SaveScreenshot("server_pending");
  ASSERT_TRUE(WaitForChanges(kSwitchSid, 1));
  EXPECT_EQ(ChangesFor(kSwitchSid), (std::vector<std::string>{"\x01"}));
  echoWaits.unlock();
  // The server's echo of the accepted change ends the wait.
  EXPECT_TRUE(WaitForMark(false));
  EXPECT_FALSE(Pending(0));
  // A change the server pushes redraws the switch.
  m_server->PushParameterChange(kSwitchSid, std::string(1, '\0'));
  ASSERT_TRUE(WaitUntil([&] { return sw->GetState() == 0; }));
  Frame();
  EXPECT_EQ(SlotAt(PictureCentre(sw)), FUNC_SWITCH_OFF);
}

TEST_F(ListServerTest, APulseLetsGoOnReleaseOnALostReleaseAndWhenDestroyedWhileHeld) {
  const GLPoint p = PictureCentre(Control(m_window, 2));
  Press(p.x, p.y);
  Release(p.x, p.y);
  ASSERT_TRUE(WaitForSettled(2, kPulseSid, 2, 0));
  Press(p.x, p.y);
  LostRelease(p.x, p.y);
  ASSERT_TRUE(WaitForSettled(2, kPulseSid, 4, 0));
  Press(p.x, p.y);
  m_window->Destroy();
  Frame();
  ASSERT_TRUE(WaitForChanges(kPulseSid, 6));
  const std::string on(1, '\1'), off(1, '\0');
  EXPECT_EQ(ChangesFor(kPulseSid), (std::vector<std::string>{on, off, on, off, on, off}));
}

TEST_F(ListServerTest, PowerAndSceneSendTheirBytes) {
  const GLPoint power = PictureCentre(Control(m_window, 1));
  const GLPoint scene = PictureCentre(Control(m_window, 3));
  Click(power.x, power.y);
  Click(scene.x, scene.y);
  Click(scene.x, scene.y);
  ASSERT_TRUE(WaitForChanges(kPowerSid, 1));
  ASSERT_TRUE(WaitForChanges(kSceneSid, 2));
  EXPECT_EQ(ChangesFor(kPowerSid), (std::vector<std::string>{"\x01"}));
  EXPECT_EQ(ChangesFor(kSceneSid), (std::vector<std::string>{"\x01", "\x01"}));
}

}  // namespace
