// The main window the OpenGL benchmarks draw into, with its environment set
// up to measure drawing alone: no wait for the display's refresh, no depth
// test, a colour-only clear; and the patterned texture they draw with.
//
// Threads: the window is created on the main thread; AttachEnv, the texture
// functions and everything drawn run on the thread that holds the context
// (BenchWindow::Open does both on the calling thread).
#pragma once

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLState.h"

#include <memory>
#include <vector>

namespace benchwindow {

// Main thread. Without a display (not under xvfb-run) it fails.
inline bool OpenMainWindow(MainWindow* window, int width, int height) {
  MainWindowConfig config;
  config.title = "bench";
  config.windowClass = "ZVBENCH";
  config.width = width;
  config.height = height;
  return window->Create(config);
}

// Render thread: creates the context on the window and makes it current.
inline bool AttachEnv(GLEnv* env, MainWindow* window) {
  env->SetSwapInterval(0);
  if (!env->Create(window)) return false;
  env->SetDepthTest(false);
  env->SetClearMask(GL_COLOR_BUFFER_BIT);
  return true;
}

// A side x side RGBA texture of a fixed pattern, linearly filtered, bound.
inline GLuint CreatePatternTexture(int side) {
  std::vector<unsigned char> texels(size_t(side) * size_t(side) * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = (unsigned char)(i * 7);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  GLBindTexture2D(texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return texture;
}

inline void DeletePatternTexture(GLuint texture) {
  if (!texture) return;
  glDeleteTextures(1, &texture);
  GLForgetTexture(texture);
}

// Window, environment and camera on one thread, for benchmarks that draw on
// the main thread. Whatever the owner made in the context must be released
// before this is destroyed (declare it first, release in the owner's
// destructor).
struct BenchWindow {
  MainWindow window;
  std::unique_ptr<GLEnv> env;
  std::unique_ptr<GLCamera> camera;

  bool Open(int width, int height) {
    if (!OpenMainWindow(&window, width, height)) return false;
    env = std::make_unique<GLEnv>();
    if (!AttachEnv(env.get(), &window)) return false;
    camera = std::make_unique<GLCamera>();
    return true;
  }

  ~BenchWindow() {
    camera.reset();
    env.reset();
  }
};

}  // namespace benchwindow
