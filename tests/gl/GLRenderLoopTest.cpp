// The frame thread: its period arithmetic, the order inside a frame, and the
// order of its end (last pass, every window destroyed, end callback), also
// when no context was ever made current.
#include "framework/gl/GLRenderLoop.h"

#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(GLRenderLoopTimingTest, PeriodsWaitsAndDeadlines) {
  EXPECT_EQ(GLRenderLoop::PeriodMs(63), 15);
  EXPECT_EQ(GLRenderLoop::PeriodUs(63), 15873);
  EXPECT_EQ(GLRenderLoop::PeriodMs(60), 16);
  EXPECT_EQ(GLRenderLoop::PeriodUs(60), 16666);
  EXPECT_EQ(GLRenderLoop::WaitMs(15, 20), 0);  // a long frame: the next one at once
  EXPECT_EQ(GLRenderLoop::WaitMs(15, 4), 11);
  unsigned sec;
  int usec;
  GLRenderLoop::Deadline(7, 999000, 15873, &sec, &usec);
  EXPECT_EQ(sec, 8u);
  EXPECT_EQ(usec, 14873);
  GLRenderLoop::Deadline(7, 100, 15873, &sec, &usec);
  EXPECT_EQ(sec, 7u);
  EXPECT_EQ(usec, 15973);

  GLRenderLoop loop;
  loop.SetFrameCallback([](void*, int) {}, nullptr);
  loop.SetFps(63);
  EXPECT_EQ(loop.GetPeriod(), 15);
  loop.SetFps(0);
  loop.SetFps(-5);
  EXPECT_EQ(loop.GetFps(), 63.0f);
  loop.SetFrameCallbackUs([](void*, int, int) {}, nullptr);
  loop.SetFps(60);
  EXPECT_EQ(loop.GetPeriod(), 16666);
}

TEST(GLRenderLoopTimingTest, StartNeedsAnEnvironmentAndAFrameCallback) {
  GLRenderLoop loop;
  loop.SetFrameCallback([](void*, int) {}, nullptr);
  EXPECT_FALSE(loop.Start());  // no environment
  GLEnv env;
  GLRenderLoop noFrame;
  EXPECT_FALSE(noFrame.Start());
  EXPECT_FALSE(noFrame.IsRunning());
}

// The log of one run, written by the render thread, read after Stop.
struct LoopRun {
  std::mutex lock;
  std::string log;
  std::thread::id renderThread;
  MainWindow* window = nullptr;
  GLEnv* env = nullptr;
  std::atomic<int> frames{0};
  zvtest::Rgba firstPixelOfFrame[3];

  void Add(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock);
    log += (log.empty() ? "" : " ") + e;
  }
};

class LoggingWindow : public GLWindow {
 public:
  LoggingWindow(LoopRun* run, const char* name) : m_run(run), m_name(name) {}
  void OnCreate(GLWindow*, GLCamera*) override { m_run->Add(m_name + ":create"); }
  void OnPaint(GLWindow*, GLCamera*, int) override {
    if (m_run->frames <= 2) m_run->Add(m_name + ":paint");
  }
  void OnDestroy(GLWindow*) override {
    m_run->Add(m_name + (std::this_thread::get_id() == m_run->renderThread ? ":destroy"
                                                                           : ":destroy-elsewhere"));
  }

 private:
  LoopRun* m_run;
  std::string m_name;
};

void OnStart(void* user) {
  auto* run = static_cast<LoopRun*>(user);
  run->renderThread = std::this_thread::get_id();
  run->Add(run->env->Create(run->window) ? "start" : "start-without-context");
  if (run->env->IsReady()) run->env->SetClearColor(0, 0, 1, 1);
}

// Reads a pixel first (the clear must have come before), then paints it red.
void OnFrame(void* user, int) {
  auto* run = static_cast<LoopRun*>(user);
  if (run->frames < 3) {
    run->firstPixelOfFrame[run->frames] = zvtest::ReadBackBuffer(0, 0, 1, 1).At(0, 0);
    run->Add("frame");
  }
  ++run->frames;
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 4);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 1, 1);
  glDisable(GL_SCISSOR_TEST);
}

void OnEnd(void* user) {
  auto* run = static_cast<LoopRun*>(user);
  run->Add("end");
  run->env->Create(nullptr);
}

class GLRenderLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zvtest::KeepGLDriverLoaded();
    MainWindowConfig config;
    config.title = "loop";
    config.windowClass = "ZVTEST";
    ASSERT_TRUE(window.Create(config));
    run.window = &window;
    run.env = &env;
    loop.SetFps(63);
    loop.SetFrameCallback(OnFrame, &run);
    loop.SetStartCallback(OnStart, &run);
    loop.SetEndCallback(OnEnd, &run);
  }

  MainWindow window;
  GLEnv env;
  LoopRun run;
  GLRenderLoop loop;
};

TEST_F(GLRenderLoopTest, FramesThenLastPassDestroyAllAndEnd) {
  auto* shown = new LoggingWindow(&run, "w");
  shown->Create(50, 50, nullptr);
  ASSERT_TRUE(loop.Start());
  ASSERT_TRUE(env.WaitReady());
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> hold(run.lock);
    if (run.frames >= 3) break;
  }
  // Requested just before the stop: carried out by the last pass.
  auto* late = new LoggingWindow(&run, "late");
  late->Create(20, 20, nullptr);
  loop.Stop();

  EXPECT_FALSE(loop.IsRunning());
  const std::string& log = run.log;
  EXPECT_EQ(log.rfind("start frame w:create w:paint frame w:paint frame", 0), 0u) << log;
  const size_t lateCreate = log.find("late:create");
  const size_t destroyW = log.find("w:destroy");
  const size_t destroyLate = log.find("late:destroy");
  const size_t end = log.find("end");
  EXPECT_LT(lateCreate, destroyLate) << log;
  EXPECT_LT(destroyW, end) << log;
  EXPECT_LT(destroyLate, end) << log;
  EXPECT_EQ(log.find("elsewhere"), std::string::npos) << log;
  EXPECT_EQ(end + 3, log.size()) << log;
  unsigned count = 0;
  GLGetWindowList(&count);
  EXPECT_EQ(count, 0u);
  // Every frame starts cleared, although the previous one painted the pixel.
  for (const zvtest::Rgba& pixel : run.firstPixelOfFrame)
    EXPECT_EQ(pixel, (zvtest::Rgba{0, 0, 255, 255}));
}

// Stop ends the wait at once: at one frame in 100 s it must still return now.
TEST_F(GLRenderLoopTest, StopDoesNotWaitOutThePeriod) {
  loop.SetFps(0.01f);
  ASSERT_TRUE(loop.Start());
  ASSERT_TRUE(env.WaitReady());
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> hold(run.lock);
    if (run.frames >= 1) break;
  }
  loop.Stop();
  EXPECT_EQ(run.log, "start frame end");
}

// The microsecond loop draws the same frames, handed their start time.
TEST_F(GLRenderLoopTest, MicrosecondLoopHandsEachFrameItsStartTime) {
  loop.SetFrameCallbackUs(
      [](void* user, int sec, int usec) {
        auto* run = static_cast<LoopRun*>(user);
        if (usec < 0 || usec > 999999 || sec < 0) run->Add("bad-time");
        ++run->frames;
      },
      &run);
  ASSERT_TRUE(loop.Start());
  ASSERT_TRUE(env.WaitReady());
  while (run.frames.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  loop.Stop();
  EXPECT_EQ(loop.GetPeriod(), 15873);  // derived when the loop began
  EXPECT_EQ(run.log, "start end");
}

// Without a current context no frame touches OpenGL, but the end still runs.
TEST_F(GLRenderLoopTest, WithoutAContextFramesAreSkippedAndTheEndRuns) {
  MainWindow neverCreated;
  run.window = &neverCreated;
  auto* w = new LoggingWindow(&run, "w");
  w->Create(50, 50, nullptr);
  ASSERT_TRUE(loop.Start());
  EXPECT_FALSE(env.WaitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  loop.Stop();
  EXPECT_EQ(run.frames, 0);
  EXPECT_EQ(run.log.find("frame"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.rfind("start-without-context", 0), 0u) << run.log;
  EXPECT_EQ(run.log.substr(run.log.size() - 3), "end") << run.log;
  unsigned count = 0;
  GLGetWindowList(&count);
  EXPECT_EQ(count, 0u);
}

// A context current on another thread is not the render thread's: its frames
// skip their OpenGL work there too, and the end still runs.
TEST_F(GLRenderLoopTest, ContextCurrentOnAnotherThreadIsNotUsed) {
  ASSERT_TRUE(env.Create(&window));  // ready, but current on this thread
  loop.SetStartCallback([](void* user) { static_cast<LoopRun*>(user)->Add("start"); }, &run);
  loop.SetEndCallback([](void* user) { static_cast<LoopRun*>(user)->Add("end"); }, &run);
  auto* w = new LoggingWindow(&run, "w");
  w->Create(50, 50, nullptr);
  ASSERT_TRUE(loop.Start());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  loop.Stop();
  env.Create(nullptr);
  EXPECT_EQ(run.frames, 0);
  EXPECT_EQ(run.log.find("frame"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("create"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.substr(run.log.size() - 3), "end") << run.log;
}

}  // namespace
