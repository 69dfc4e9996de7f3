/*
 * Opens a window and then a GLEnv on it before each test, and takes them down in reverse order,
 * saving the back buffer first when the test failed.
 */
#include "tests/support/GLEnvFixture.h"

namespace zvtest {

void GLEnvTest::SetUp() {
  ASSERT_EQ(g_primary_env, nullptr) << "another GLEnv is alive";
  KeepGLDriverLoaded();
  m_window = std::make_unique<MainWindow>();
  MainWindowConfig config;
  config.title = "test";
  config.windowClass = "ZVTEST";
  config.width = m_width;
  config.height = m_height;
  ASSERT_TRUE(m_window->Create(config)) << "cannot open the main window (run under xvfb-run -a)";
  m_env = std::make_unique<GLEnv>();
  ASSERT_TRUE(m_env->Create(m_window.get())) << "no OpenGL context on the main window";
}

void GLEnvTest::TearDown() {
  // A fatal assertion in SetUp still leads here, so m_env may be null or not ready.
  if (m_env && m_env->IsReady() && HasFailure()) WriteFailedFrame(ReadFrame());
  m_env.reset();
  m_window.reset();
}

Image GLEnvTest::ReadFrame() {
  auto [w, h] = Env().GetSize();
  return ReadBackBuffer(0, 0, w, h);
}

}  // namespace zvtest
