// The skeleton the client's start-up follows, run whole under Xvfb: the main
// window on the main thread, the render loop at 63 frames a second with its
// start, frame and end callbacks, a few windows and a text, synthetic input
// from the desktop's side, the desktop's close request, and shutdown with
// every window destroyed on the render thread before the end callback.
#include "framework/gl/GLCamera.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLRenderLoop.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/XTestHelpers.h"  // after gtest: X defines bare names

namespace {

// What the render thread and the handlers report, read by the test at the end.
struct Record {
  std::mutex lock;
  std::vector<std::string> events;
  std::thread::id renderThread;
  std::thread::id mainThread;
  std::atomic<int> frames{0};
  std::atomic<int> created{0};
  bool glErrorAtEnd = true;
  std::u16string typed;  // the field's text when it was destroyed

  void Add(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(e);
  }
};

Record g_record;

// A flat coloured window that reports its life and its clicks.
class Panel : public GLWindow {
 public:
  Panel(const char* name, float r, float g, float b) : m_name(name), m_colour{r, g, b} {}

  void OnCreate(GLWindow*, GLCamera*) override { ++g_record.created; }
  void OnPaint(GLWindow*, GLCamera*, int) override {
    float a = GetAspect();
    glColor3fv(m_colour);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-a, -1, 0);
    glVertex3f(-a, 1, 0);
    glVertex3f(a, -1, 0);
    glVertex3f(a, 1, 0);
    glEnd();
  }
  void OnClick(GLWindow*, int button, const GLPoint*, int) override {
    Report("click" + std::to_string(button));
  }
  void OnDestroy(GLWindow*) override {
    g_record.Add(m_name + (std::this_thread::get_id() == g_record.renderThread
                               ? ":destroyed"
                               : ":destroyed-off-the-render-thread"));
  }

 protected:
  void Report(const std::string& what) {
    g_record.Add(m_name + ":" + what +
                 (std::this_thread::get_id() == g_record.mainThread ? "" : "-off-main"));
  }
  std::string m_name;
  float m_colour[3];
};

// Collects typed text and draws it.
class TextField : public Panel {
 public:
  TextField() : Panel("field", 1, 1, 1) { SetFocusable(true); }
  std::u16string typed;  // main thread

  void OnCreate(GLWindow* w, GLCamera* c) override {
    Panel::OnCreate(w, c);
    m_text.SetFont(std::string(ZV_DATA_DIR) + "/Helvetica.ttf", 24);
    m_text.SetColor(0, 0, 0, 255);
  }
  void OnPaint(GLWindow* w, GLCamera* c, int pass) override {
    Panel::OnPaint(w, c, pass);
    m_text.Draw(u"zvclient");
  }
  void OnDestroy(GLWindow* w) override {
    g_record.typed = typed;
    Panel::OnDestroy(w);
  }
  void OnKeyDown(GLWindow*, int key, const char*, const char16_t* text) override {
    if (key == 8 && !typed.empty()) typed.pop_back();
    if (key != 8) typed += text;
    Report("key" + std::to_string(key));
  }

 private:
  GLText m_text;
};

struct Client {
  MainWindow* window;
  GLEnv* env;
  GLCamera* camera;
};

void OnRenderStart(void* user) {
  auto* client = static_cast<Client*>(user);
  g_record.renderThread = std::this_thread::get_id();
  client->env->SetSwapInterval(0);
  if (!client->env->Create(client->window)) return;
  client->env->SetDepthTest(false);
  client->env->SetClearMask(GL_COLOR_BUFFER_BIT);
  client->env->SetClearColor(0.1f, 0.2f, 0.3f, 1);
  client->camera->Apply();
}

void OnRenderFrame(void*, int) { ++g_record.frames; }

void OnRenderEnd(void* user) {
  auto* client = static_cast<Client*>(user);
  g_record.glErrorAtEnd = glGetError() != GL_NO_ERROR;
  g_record.Add("end");
  client->env->Create(nullptr);
}

TEST(MainLoopTest, StartsTakesInputOnTheRightWindowsAndShutsDownCleanly) {
  zvtest::KeepGLDriverLoaded();
  g_record.mainThread = std::this_thread::get_id();
  MainWindow window;
  MainWindowConfig config;
  config.title = "uvo remote controller";
  config.windowClass = "ZVCLIENT";
  ASSERT_TRUE(window.Create(config));
  DesktopConnection desktop;
  desktop.PlaceApart(window.NativeWindow());

  GLEnv env;
  GLCamera camera;  // the first camera: the default one
  Client client{&window, &env, &camera};
  GLRenderLoop loop;
  loop.SetFps(63);
  loop.SetFrameCallback(OnRenderFrame, &client);
  loop.SetStartCallback(OnRenderStart, &client);
  loop.SetEndCallback(OnRenderEnd, &client);
  ASSERT_TRUE(loop.Start());
  g_render_loop = &loop;
  ASSERT_TRUE(env.WaitReady());

  // Windows are requested here and made by the render thread.
  auto* button = new Panel("button", 0.9f, 0.3f, 0.1f);
  button->SetFocusable(false);
  button->Create(100, 60, nullptr);
  auto* field = new TextField;
  field->Create(200, 60, nullptr);
  auto* frame = new Panel("frame", 0.2f, 0.8f, 0.2f);
  frame->SetBuffered(true);
  frame->Create(120, 120, nullptr);
  auto* child = new Panel("child", 0.2f, 0.2f, 0.8f);
  child->Create(40, 40, frame);
  while (g_record.created.load() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  button->SetPosition(20, 20);
  field->SetPosition(20, 120);
  frame->SetPosition(20, 300);
  child->SetPosition(10, 10);

  // The desktop's side: a click on the button, a click into the field, typing
  // (with a euro sign on a key of its own), then the close button.
  std::thread user([&desktop, &window] {
    const unsigned euro = desktop.MapSpareKeys({XK_EuroSign})[0];
    desktop.Focus(window.NativeWindow());
    for (auto [x, y] : {std::pair{70, 50}, std::pair{100, 150}}) {
      desktop.Move(x, y);
      desktop.Button(1, true);
      desktop.Button(1, false);
    }
    desktop.Tap(XK_z, /*shift=*/true);
    desktop.Tap(XK_v);
    desktop.Tap(XK_x);
    desktop.Tap(XK_BackSpace);
    desktop.PressCode(euro, true);
    desktop.PressCode(euro, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desktop.SendClose(window.NativeWindow());
  });
  const int code = env.MessageLoop();
  user.join();
  EXPECT_EQ(code, 0);

  // Shutdown: the loop's last pass destroys every window on its thread.
  loop.Stop();
  g_render_loop = nullptr;
  EXPECT_FALSE(env.IsReady());
  EXPECT_GT(g_record.frames.load(), 0);
  EXPECT_FALSE(g_record.glErrorAtEnd);
  unsigned left = 0;
  GLGetWindowList(&left);
  EXPECT_EQ(left, 0u);

  const std::vector<std::string>& e = g_record.events;
  const std::vector<std::string> inputs(e.begin(), e.end() - 5);
  EXPECT_EQ(inputs, (std::vector<std::string>{"button:click1", "field:click1", "field:key16",
                                              "field:key90", "field:key86", "field:key88",
                                              "field:key8", "field:key0"}));
  EXPECT_EQ(g_record.typed, u"Zv\u20ac");
  std::vector<std::string> ends(e.end() - 5, e.end());
  std::sort(ends.begin(), ends.end() - 1);
  EXPECT_EQ(ends, (std::vector<std::string>{"button:destroyed", "child:destroyed",
                                            "field:destroyed", "frame:destroyed", "end"}));
}

}  // namespace
