#include "app/AppStartup.h"

#include "app/AppFlow.h"
#include "app/AppFolders.h"
#include "app/AppScreens.h"
#include "app/AppSettings.h"
#include "app/BuildInterface.h"
#include "app/LoginAttempt.h"
#include "app/LoginFlow.h"
#include "app/StartupWindow.h"
#include "app/ZVMenu.h"
#include "app/ZVWWelcome.h"
#include "base/VSystem.h"
#include "base/WindowSizeFile.h"
#include "framework/gl/GLCamera.h"
#include "framework/gl/GLFontCache.h"
#include "framework/gl/GLWindowManager.h"
#include "framework/gl/VImage.h"
#include "model/UIDataPoint.h"
#include "platform/QuitRequest.h"
#include "src/vsk_error/vskError.h"
#include "src/vsk_zorclient/vskZorClient.h"
#include "widgets/views/ZVCamera.h"
#include "widgets/ZVElementKinds.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVRGBSkin.h"
#include "widgets/colour/ZVRGBSpectrum.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/frame/ZVMessageBox.h"
#include "widgets/text/ZVVKeyboard.h"
#include "widgets/controls/ZVThermo.h"
#include "widgets/controls/ZVTuner.h"
#include "widgets/views/ZVWeb.h"
#include "widgets/skin/ZVWinSkin.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

using vaskel::g_client;

std::atomic<int> g_shutdown_box_ms{80};
int g_requested_width = kMinWindowWidth;
int g_requested_height = kMinWindowHeight;
MainWindow g_main_window;
GLEnv g_main_env;
GLCamera g_main_camera;  // the first camera made: the default one
GLTex g_background;
VTagDocument g_settings_doc;

namespace {

std::atomic<unsigned> s_frames{0};

constexpr int kQueueDrainMs = 1000;
constexpr int kReadyWaitMs = 60000;

struct BackgroundVertex {
  float s, t, x, y, z;
};

// The window's picture for the desktop, rows from the top as 0xAARRGGBB.
bool LoadIcon(const std::string& path, PlatformIcon* icon) {
  VImage image;
  if (!image.Load(path.c_str()) || !image.ConvertToRgb()) return false;
  const int w = image.GetWidth(), h = image.GetHeight();
  const int channels = image.GetBitsPerPixel() / 8;
  if (w <= 0 || h <= 0 || (channels != 3 && channels != 4)) return false;
  icon->width = w;
  icon->height = h;
  icon->argb.resize(size_t(w) * size_t(h));
  const uint8_t* pixels = image.GetPixels();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + size_t(h - 1 - y) * size_t(w) * size_t(channels);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(x) * size_t(channels);
      const uint32_t a = channels == 4 ? p[3] : 255;
      icon->argb[size_t(y) * size_t(w) + size_t(x)] =
          a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  return true;
}

void BuildBackground() {
  const auto [w, h] = g_main_env.GetSize();
  g_background.SetEnvMode(float(GL_REPLACE));
  g_background.Open(g_data_folder + "fondo.vpg");
  const float a = h > 0 ? float(w) / float(h) : 1.0f;
  const float u = g_background.GetUsedU(), v = g_background.GetUsedV();
  const BackgroundVertex quad[] = {
      {0, 0, -a, -1, 0}, {0, v, -a, 1, 0}, {u, 0, a, -1, 0}, {u, v, a, 1, 0}};
  g_background.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
}

}  // namespace

MainWindowConfig PrepareMainWindow() {
  const WindowSize asked = ReadWindowSizeFile(g_user_folder + kWindowSizeFileName);
  const ScreenSize screen = PlatformScreenSize();
  const FrameExtents frame =
      asked.kind == WindowSizeKind::ScreenSize ? PlatformFrameExtents() : FrameExtents();
  const StartupWindow plan = PlanStartupWindow(asked, screen, frame);
  g_requested_width = plan.width;
  g_requested_height = plan.height;
  ComputeLayout(plan.width, plan.height);
  ForgetServerVersion();

  MainWindowConfig config;
  config.title = kWindowTitle;
  config.windowClass = kWindowClass;
  config.width = plan.width;
  config.height = plan.height;
  config.fullScreen = plan.fullScreen;
  config.atOrigin = plan.atOrigin;
  PlatformIcon icon;
  if (LoadIcon(g_data_folder + "window_icon.vpg", &icon)) config.icons.push_back(std::move(icon));
  return config;
}

bool CreateMainWindow(const MainWindowConfig& config) {
  if (!g_main_window.Create(config)) return false;
  if (config.fullScreen) g_main_window.SetCursorVisible(false);
  return true;
}

void OnRenderStart(void*) {
  g_main_env.SetSwapInterval(0);
  // Without a context nothing below may call OpenGL.
  if (!g_main_env.Create(&g_main_window)) return;
  g_main_env.SetDepthTest(false);
  g_main_env.SetClearMask(GL_COLOR_BUFFER_BIT);
  g_main_camera.Apply();
  BuildBackground();
}

void OnRenderFrame(void*, int) {
  // Pages follow their rows' last frame, also rows no longer painted.
  ZVWeb::FollowAll();
  g_background.Draw();
  ++s_frames;
}

unsigned RenderedFrames() { return s_frames.load(); }

void OnRenderEnd(void*) {
  if (g_main_env.IsReady()) {
    ReleaseSharedSkins();
    g_background.Release();
  }
  g_main_env.Create(nullptr);
}

void AppStart(GLRenderLoop* loop) {
  SetShuttingDown(false);
  ZVWeb::StartUp();
  ZVInstallElementKinds();
  g_render_loop = loop;
  vaskel::g_log_flags = 0;
  g_client.m_on_connect = HandleConnectResult;
  g_client.m_on_data = HandleInterfaceData;
  g_client.m_on_server_message = HandleServerMessage;
  g_client.m_on_server_shutdown = HandleServerShutdown;
  g_client.m_on_reload_interface = HandleReloadInterface;
  g_client.m_on_uvo_version = HandleServerVersion;
  g_client.m_on_connection_lost = HandleConnectionLost;
  LoginAttempt::SetFollowUps(ShowLoginAgain, LogoutToLogin);
  UIDataPoint::AttachClient(&g_client);
  // In place of the points' own handlers: only the link's owner's values count.
  g_client.m_on_krel_parameter_value = HandleParameterValue;
  g_client.m_on_krel_parameter_change = HandleParameterChange;

  g_settings_doc = LoadSettingsDocument(g_user_folder + kSettingsFileName);
  // A second start in one process: windows are taken again only after the
  // first frame pass that follows the last shutdown's DestroyAll.
  WaitWindowsAccepted(kReadyWaitMs);
  if (ReadSettings(g_settings_doc).show_welcome) {
    // Made and given its callback in one hold of the lock: without its
    // pictures the window destroys itself in its first frame pass, which must
    // find the callback in place.
    GLWindowLock hold;
    auto* welcome = new ZVWWelcome(g_screen_width, g_screen_height, 0, 0, nullptr);
    welcome->SetOnDestroy(OnWelcomeClosed, &g_settings_doc);
    g_welcome_window = welcome;
    return;
  }
  StartLogin(&g_settings_doc);
}

bool AppShutdown() {
  // The pages' helpers end before the render loop stops.
  ZVWeb::CloseAll();
  ZVMessageBox::NewInBand(u"uvo remote", u"Shutting down...", ZVMessageBox::MODE_PROGRESS);
  SetShuttingDown(true);
  VThread::SleepMs(g_shutdown_box_ms.load());
  // The render thread destroys every window on its way out; what their
  // destruction queues still goes to the server below.
  if (g_render_loop) g_render_loop->Stop();
  g_render_loop = nullptr;
  if (!WaitWorkers(kWorkerWaitMs)) return false;
  {
    std::lock_guard<std::mutex> app(g_app_lock);
    const int flags = g_client.GetFlags();
    if ((flags & vaskel::FLAG_AUTHENTICATED) && !(flags & vaskel::FLAG_SEND_ENDED))
      g_client.WaitQueueEmpty(kQueueDrainMs);
    g_client.Close();
  }
  FreeInterfaceTree();
  ForgetScreens();
  LoginAttempt::Closing();
  // Camera views delete their videos on workers after the windows went.
  ZVCamera::WaitAllClosed();
  return true;
}

void SetScreenRotation(int degrees) {
  ZVCamera::SetRotationAll(degrees);
  ZVWeb::SetRotationAll(degrees);
}

void ReleaseSharedSkins() {
  g_menu_up_atlas.Release();
  g_menu_down_atlas.Release();
  // The skins' own releases also forget their tables and load state, so a
  // second start loads them again.
  ZVReleaseWinSkin();
  ZVReleaseFuncAtlas();
  ZVReleaseRGBSkin();
  ZVReleaseSpectrum();
  ZVVKeyboard::FreeSkin();
  // The value fonts' keepers hold a cache reference each; the cache is
  // emptied next, so they only forget theirs and a second start keeps anew.
  ZVThermo::ResetValueFontKeeper();
  ZVTuner::ResetValueFontKeeper();
  ReleaseAllFonts();
}

int ClientMain() {
  PlatformInstallQuitSignals();
  SetFolderPaths();
  if (!CreateMainWindow(PrepareMainWindow())) return 0;
  GLRenderLoop loop;
  loop.SetFps(kRenderFps);
  loop.SetFrameCallback(OnRenderFrame, nullptr);
  loop.SetStartCallback(OnRenderStart, nullptr);
  loop.SetEndCallback(OnRenderEnd, nullptr);
  loop.Start();
  g_main_env.WaitReady(kReadyWaitMs);
  AppStart(&loop);
  const int code = g_main_env.MessageLoop();
  if (!AppShutdown()) {
    // A worker still runs (a connect can block for long): closing the client
    // or destroying statics under it is unsafe, so the process ends here.
    std::fflush(nullptr);
    _exit(code);
  }
  g_main_window.Destroy();
  return code;
}
