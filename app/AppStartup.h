// The program's entry and exit: folders, the window-size file, the layout,
// the main window, the render loop with its three callbacks and the
// background, AppStart (callbacks, data points, settings, the first screen),
// the message loop, and AppShutdown in its fixed order.
//
// Threads: ClientMain, AppStart and AppShutdown on the main thread; the
// render callbacks on the render thread, which owns the OpenGL context and
// g_background. Nothing here takes a lock but g_app_lock at shutdown and
// the window manager's while AppStart makes the welcome window.
#pragma once

#include <atomic>

#include "base/VTagDocument.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLRenderLoop.h"
#include "framework/gl/GLTex.h"
#include "platform/MainWindow.h"

constexpr const char* kWindowTitle = "uvo remote controller";
constexpr const char* kWindowClass = "ZVCLIENT";
constexpr float kRenderFps = 63.0f;
// How long shutdown waits for the flows' workers before it gives up on them.
constexpr int kWorkerWaitMs = 3000;
// How long the "Shutting down..." box shows before the windows go (the render
// thread draws it meanwhile); tests that read it from the screen lengthen it.
extern std::atomic<int> g_shutdown_box_ms;

extern int g_requested_width;
extern int g_requested_height;
extern MainWindow g_main_window;
extern GLEnv g_main_env;
extern GLTex g_background;
// The settings read by AppStart, positioned inside "settings".
extern VTagDocument g_settings_doc;

// The whole program; the exit code of the message loop, or 0 when the main
// window could not be made. Ends the process with _exit when a worker still
// runs after shutdown's bound.
int ClientMain();
// Reads the window-size file, the screen and the frame, and fixes the layout.
MainWindowConfig PrepareMainWindow();
bool CreateMainWindow(const MainWindowConfig& config);

void OnRenderStart(void* user);
// Frames drawn since the program started (any thread): waits and the
// benchmark count passes with it.
unsigned RenderedFrames();
void OnRenderFrame(void* user, int elapsedMs);
void OnRenderEnd(void* user);

void AppStart(GLRenderLoop* loop);
// False when a worker still ran after the bound (the caller must then end
// the process at once, without closing the client or running destructors).
bool AppShutdown();

void SetScreenRotation(int degrees);
void ReleaseSharedSkins();
