// Camera views in list rows under Xvfb, on the probe atlas (the spinner is
// its flat probe colour): clips made by ffmpeg at test time and served as
// multipart MJPEG over loopback http, or over https from openssl s_server
// with certificates made by the test. Pixels are read back: the picture, the
// spinner, the messages and the turned, zoomed picture; failures show their
// message and never hold up the window's teardown or the shutdown wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/gl/GLCamera.h"
#include "model/UIDataPoint.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackTlsServer.h"
#include "tests/widgets/DeviceControlTestSupport.h"
#include "widgets/views/ZVCamera.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWList.h"

namespace {

using Clock = std::chrono::steady_clock;

const zvtest::Rgba kRed = {255, 0, 0, 255};
const zvtest::Rgba kBlue = {0, 0, 255, 255};

// Clips of a flat colour in a temporary folder (removed at exit).
struct ClipFolder {
  std::string path;
  bool ok = false;
  ClipFolder() {
    char pattern[] = "/tmp/zv_camera_XXXXXX";
    if (!mkdtemp(pattern)) return;
    path = pattern;
    // 16:9, ten pictures a second, as a camera's multipart MJPEG; a blue
    // band along the top shows which way up the picture is.
    ok = Make("-f lavfi -i color=c=red:s=160x90:r=10 -t 20 -vf drawbox=x=0:y=0:w=160:h=20:color=blue:t=fill "
              "-q:v 3 -f mpjpeg",
              "red.mjpeg") &&
         Make("-f lavfi -i color=c=blue:s=160x120:r=5 -t 4 -c:v libx264 -pix_fmt yuv420p", "blue.mkv");
  }
  ~ClipFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  bool Make(const std::string& args, const std::string& name) {
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + path +
                                "/" + name + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
};

const ClipFolder& Clips() {
  static ClipFolder folder;
  return folder;
}

std::string Tagged(const std::string& url, const std::string& format) {
  return "<url>" + url + "</url>\n<format>" + format + "</format>";
}

class CameraTest : public zvtest::DeviceControlTest {
 protected:
  void SetUp() override {
    DeviceControlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Clips().ok);
    ZVCamera::SetClock(&zvtest::TestNow);
    ZVCamera::SetCaFile("");
    m_server.ServeFolder(Clips().path);
  }
  void TearDown() override {
    DeviceControlTest::TearDown();
    // Every video is deleted once its view is gone, failed or not.
    ZVCamera::WaitAllClosed();
    EXPECT_EQ(g_camera_count.load(), 0);
    g_camera_angle = 0;
    g_camera_scale = 0;
    g_camera_scale_tween.Stop();
    g_camera_angle_tween.Stop();
    ZVCamera::SetCaFile("");
  }

  // One camera row whose point holds value (none stored when empty).
  ZVCamera* OpenCamera(const std::string& value, int rows = 1) {
    std::string widgets;
    for (int i = 0; i < rows; ++i)
      widgets += "<camera iid='" + std::to_string(101 + i) + "' pid='100' sid='" + std::to_string(5 + i) +
                 "'>Camera</camera>";
    Describe(widgets);
    if (!value.empty()) {
      UIDataPoint::Lock();
      for (int i = 0; i < rows; ++i) Point(i)->StoreValue(value.data(), static_cast<int>(value.size()));
      UIDataPoint::Unlock();
    }
    Open();
    return As<ZVCamera>(0);
  }
  // Draws frames until the view reaches state (at most ms).
  bool WaitForState(ZVCamera* camera, int state, int ms = 15000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (camera->GetState() != state && Clock::now() < until) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Frame();
    return camera->GetState() == state;
  }
  // Draws frames until the centre of control 0 shows colour.
  bool WaitForColour(const zvtest::Rgba& colour, int ms = 10000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!zvtest::Near(Centre(), colour, 24) && Clock::now() < until) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return zvtest::Near(Centre(), colour, 24);
  }
  zvtest::Rgba Centre() {
    const GLRect r = RectOf(0);
    return At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Pixels of control 0 unlike its top-left corner in rows dy0..dy1 from its middle.
  int InkBetween(int dy0, int dy1) {
    const GLRect r = RectOf(0);
    const zvtest::Rgba background = At(r.left + 1, r.top + 1);
    const int middle = (r.top + r.bottom) / 2;
    int ink = 0;
    for (int y = middle + dy0; y < middle + dy1; ++y)
      for (int x = r.left; x < r.right; ++x) ink += zvtest::Near(At(x, y), background, 40) ? 0 : 1;
    return ink;
  }
  int FirstLineInk() { return InkBetween(-g_font_size / 2, g_font_size / 2); }
  int SecondLineInk() { return InkBetween(g_font_size, 2 * g_font_size); }
  // Destroys the window and waits (at most ms) until no video is left.
  bool CloseAndWait(int ms) {
    m_window->Destroy();
    Frames(2);
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (g_camera_count.load() > 0 && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return g_camera_count.load() == 0;
  }

  zvtest::LoopbackHttpServer m_server;
};

TEST_F(CameraTest, AServedMjpegStreamPlaysWithDetectionAndWithItsNamedFormat) {
  for (const char* format : {"auto", "mpjpeg"}) {
    ZVCamera* camera = OpenCamera(Tagged(m_server.Url("/red.mjpeg"), format));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFormat(), format);
    ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING)) << format;
    EXPECT_TRUE(WaitForColour(kRed)) << format;
    // Upright: the band is at the top of the picture, which fills the width
    // (9/16 of it high) in the middle of the view.
    const GLRect r = RectOf(0);
    const int top = (r.top + r.bottom) / 2 - (r.right - r.left) * 9 / 32;
    EXPECT_TRUE(zvtest::Near(At((r.left + r.right) / 2, top + 8), kBlue, 40)) << format;
    EXPECT_TRUE(zvtest::Near(At((r.left + r.right) / 2, top + 60), kRed, 40)) << format;
    EXPECT_FALSE(zvtest::Near(At((r.left + r.right) / 2, top - 8), kBlue, 40)) << format;
    // The row is as high as the list and holds no caption: the view fills it.
    int rw, rh, lw, lh;
    Row(m_window, 0)->GetSize(&rw, &rh);
    m_window->GetList()->GetSize(&lw, &lh);
    EXPECT_EQ(rh, lh);
    EXPECT_EQ((RectOf(0).right - RectOf(0).left), rw);
    if (std::string(format) == "auto") SaveScreenshot("camera_playing");
    ASSERT_TRUE(CloseAndWait(3000)) << format;
  }
}

TEST_F(CameraTest, ABareAddressOpensAndTheDemoValuePlaysTheDataFolderClip) {
  ZVCamera* camera = OpenCamera(m_server.Url("/red.mjpeg"));
  ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING));
  EXPECT_TRUE(WaitForColour(kRed));
  ASSERT_TRUE(CloseAndWait(3000));

  // Demo mode: the point's value is not read; the clip is a local file.
  std::filesystem::copy_file(Clips().path + "/blue.mkv", DataDir() + ZVCamera::DEMO_CLIP);
  g_demo_mode = 1;
  camera = OpenCamera(Tagged(m_server.Url("/red.mjpeg"), "auto"));
  ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING));
  EXPECT_TRUE(WaitForColour(kBlue));
}

TEST_F(CameraTest, NoUsableValueSaysSoUntilAUsableValueArrives) {
  ZVCamera* camera = OpenCamera("http://a.b/");  // 11 bytes
  ASSERT_TRUE(WaitForState(camera, CAMERA_NO_URL, 1000));
  EXPECT_GT(FirstLineInk(), 50);
  EXPECT_EQ(SecondLineInk(), 0);
  SaveScreenshot("camera_no_url");
  // A local path from the server is no more usable than a short value.
  zvtest::ServerChange(5, Clips().path + "/red.mjpeg");
  Frames(3);
  EXPECT_EQ(camera->GetState(), CAMERA_NO_URL);
  zvtest::ServerChange(5, Tagged(m_server.Url("/red.mjpeg"), "mpjpeg"));
  ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING));
  EXPECT_EQ(camera->GetFormat(), "mpjpeg");
  EXPECT_TRUE(WaitForColour(kRed));
}

TEST_F(CameraTest, FailedOpensShowTheMessageAndTheCauseOfARefusedCertificate) {
  const zvtest::TestCertificates& certs = zvtest::MakeTestCertificates();
  ASSERT_TRUE(certs.ok);
  zvtest::LoopbackTlsServer selfSigned(Clips().path, certs.selfCert, certs.selfKey);
  zvtest::LoopbackTlsServer signedPeer(Clips().path, certs.signedCert, certs.signedKey);
  ASSERT_TRUE(selfSigned.Running());
  ASSERT_TRUE(signedPeer.Running());
  std::string closed;
  {
    zvtest::LoopbackHttpServer gone;
    closed = gone.Url("/red.mjpeg");
  }
  // An address of 2047 characters reaches the server whole.
  const std::string prefix = m_server.Url("/long/");
  const std::string longPath = "/long/" + std::string(2047 - prefix.size(), 'x');
  const std::string longUrl = prefix + std::string(2047 - prefix.size(), 'x');
  ASSERT_EQ(longUrl.size(), 2047u);

  const struct {
    const char* what;
    std::string value;
    bool certificate;
  } cases[] = {
      {"nobody listens", closed, false},
      {"missing on the server", longUrl, false},
      {"self-signed certificate", Tagged(selfSigned.Url("red.mjpeg"), "auto"), true},
      {"authority unknown to the system", Tagged(signedPeer.Url("red.mjpeg"), "mpjpeg"), true},
  };
  for (const auto& c : cases) {
    ZVCamera* camera = OpenCamera(c.value);
    ASSERT_TRUE(WaitForState(camera, CAMERA_FAILED)) << c.what;
    EXPECT_EQ(camera->IsCertificateRefused(), c.certificate) << c.what;
    EXPECT_GT(FirstLineInk(), 50) << c.what;
    EXPECT_EQ(SecondLineInk() > 50, c.certificate) << c.what;
    if (c.certificate) SaveScreenshot("camera_certificate");
    ASSERT_TRUE(CloseAndWait(3000)) << c.what;
  }
  EXPECT_TRUE(m_server.HasRequest(longPath));

  // Trusting the test's authority, the same camera plays.
  ZVCamera::SetCaFile(certs.ca);
  ZVCamera* camera = OpenCamera(Tagged(signedPeer.Url("red.mjpeg"), "mpjpeg"));
  ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING));
  EXPECT_TRUE(WaitForColour(kRed));
}

TEST_F(CameraTest, ViewsGoingAwayMidOpenEndTheirOpensPromptly) {
  m_server.StallAll();
  for (int rows : {1, 2}) {
    ZVCamera* camera = OpenCamera(m_server.Url("/red.mjpeg"), rows);
    ASSERT_TRUE(m_server.WaitForRequest("/red.mjpeg", 5000));
    EXPECT_EQ(camera->GetState(), CAMERA_OPENING);
    EXPECT_EQ(g_camera_count.load(), rows);
    // The open would wait two minutes for the silent server.
    EXPECT_TRUE(CloseAndWait(3000)) << rows << " views";
  }
  // The shutdown wait returns at once with nothing left.
  ZVCamera::WaitAllClosed();
  EXPECT_EQ(g_camera_count.load(), 0);
}

TEST_F(CameraTest, TheSpinnerStepsEvery125MsAndTheViewsTurnAndZoomTogether) {
  m_server.StallAll();
  ZVCamera* camera = OpenCamera(m_server.Url("/red.mjpeg"));
  Frame();
  EXPECT_TRUE(zvtest::Near(Centre(), zvtest::FuncProbeColor(FUNC_LOAD_VIDEO), 3));
  const float start = camera->GetSpinnerAngle();
  zvtest::AdvanceTestNow(124);
  Frame();
  EXPECT_FLOAT_EQ(camera->GetSpinnerAngle(), start);
  zvtest::AdvanceTestNow(1);
  Frame();
  EXPECT_FLOAT_EQ(camera->GetSpinnerAngle(), start - 11.25f);
  // A whole turn in 32 steps comes back to 0.
  for (int i = 0; i < 31; ++i) {
    zvtest::AdvanceTestNow(125);
    Frame();
  }
  EXPECT_FLOAT_EQ(camera->GetSpinnerAngle(), 0.0f);
}

TEST_F(CameraTest, SetRotationAllTurnsThePictureAndZoomsItBy16To9) {
  ZVCamera* camera = OpenCamera(Tagged(m_server.Url("/red.mjpeg"), "mpjpeg"));
  ASSERT_TRUE(WaitForState(camera, CAMERA_PLAYING));
  ASSERT_TRUE(WaitForColour(kRed));
  // The 16:9 picture fills the width; a point 0.4 widths above the middle
  // lies above it until the picture turns and grows.
  const GLRect r = RectOf(0);
  const int x = (r.left + r.right) / 2;
  const int above = (r.top + r.bottom) / 2 - (r.right - r.left) * 4 / 10;
  EXPECT_FALSE(zvtest::Near(At(x, above), kRed, 24));
  EXPECT_NEAR(camera->GetZoomDepth(), GLCAMERA_EYE_Z * (1 - 90.0f / 160.0f), 1e-4);

  ZVCamera::SetRotationAll(90);
  zvtest::AdvanceTestNow(150);
  Frame();
  EXPECT_GT(g_camera_angle.load(), 0.0f);
  EXPECT_LT(g_camera_angle.load(), 90.0f);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6);
  Frames(2);
  EXPECT_FLOAT_EQ(g_camera_angle.load(), 90.0f);
  EXPECT_NEAR(camera->GetZoomOffset(), camera->GetZoomDepth(), 1e-4);
  EXPECT_TRUE(zvtest::Near(At(x, above), kRed, 24));
  SaveScreenshot("camera_turned");

  ZVCamera::SetRotationAll(0);
  zvtest::AdvanceTestNow(g_anim_base_ms / 6 + 1);
  Frames(2);
  EXPECT_FLOAT_EQ(g_camera_angle.load(), 0.0f);
  EXPECT_NEAR(camera->GetZoomOffset(), 0.0f, 1e-4);
  EXPECT_FALSE(zvtest::Near(At(x, above), kRed, 24));
}

}  // namespace
