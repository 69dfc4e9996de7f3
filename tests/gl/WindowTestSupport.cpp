/*
 * Turns window events into text entries in a log and prepares the window manager for tests that
 * run without an OpenGL context. Mouse and pointer handlers pass through a helper that also keeps
 * the point, while key handlers write to the log directly. Windows made by the fixture share its
 * log, so the order of events between windows can be checked. A frame pass must follow both a
 * window's creation and the final destruction.
 */
#include "tests/gl/WindowTestSupport.h"

namespace zvtest {

// Puts spaces only between entries; an empty log gives an empty string.
std::string EventLog::Joined() const {
    std::string all;
    for (const std::string& entry : m_entries) {
        if (!all.empty()) all += " ";
        all += entry;
    }
    return all;
}

void RecordingWindow::LogPoint(const std::string& event, const GLPoint* p) {
    // Copies the point, so a test can read it after the handler returns; p must not be null.
    lastPoint = *p;
    Log(event);
}

void RecordingWindow::OnMouseDown(GLWindow*, int, const GLPoint* p, int) {
    LogPoint("down", p);
    // Comes after the logging, so the down entry precedes any event that taking the capture sets
    // off.
    if (captureOnDown) SetCapture(true);
}

void RecordingWindow::OnMouseUp(GLWindow*, int, const GLPoint* p, int) { LogPoint("up", p); }
void RecordingWindow::OnClick(GLWindow*, int, const GLPoint* p, int) { LogPoint("click", p); }
void RecordingWindow::OnMouseMove(GLWindow*, const GLPoint* p, int) { LogPoint("move", p); }

void RecordingWindow::OnMouseWheel(GLWindow*, const GLPoint* p, int, int delta) {
    LogPoint("wheel" + std::to_string(delta), p);
}

void RecordingWindow::OnPointerDown(GLWindow*, int, const GLPoint* p, int) { LogPoint("pdown", p); }
void RecordingWindow::OnPointerUp(GLWindow*, int, const GLPoint* p, int) { LogPoint("pup", p); }
void RecordingWindow::OnPointerClick(GLWindow*, int, const GLPoint* p) { LogPoint("pclick", p); }

void RecordingWindow::OnKeyDown(GLWindow*, int key, const char*, const char16_t*) {
    Log("keydown" + std::to_string(key));
}

void RecordingWindow::OnKeyUp(GLWindow*, int key, const char*, const char16_t*) {
    Log("keyup" + std::to_string(key));
}

namespace {

// An environment that has measured a screen but has no context.
class ScreenOnlyEnv : public GLEnv {
public:
    ScreenOnlyEnv(int width, int height) {
        // Fills in the inherited size directly; no context is created.
        m_width = width;
        m_height = height;
    }
};

}  // namespace

WindowStateTest::WindowStateTest(int width, int height)
    : m_env(new ScreenOnlyEnv(width, height)), m_camera(new GLCamera) {}

WindowStateTest::~WindowStateTest() {
    g_window_manager.DestroyAll();
    // DestroyAll refuses creation until the next frame pass; the next test
    // starts afresh.
    g_window_manager.ProcessFrame();
}

RecordingWindow* WindowStateTest::NewWindow(const std::string& name) {
    return new RecordingWindow(&log, name);
}

RecordingWindow* WindowStateTest::MakeWindow(const std::string& name, int width, int height, int x,
                                             int y, GLWindow* parent) {
    RecordingWindow* window = NewWindow(name);
    window->Create(width, height, parent);
    // Carries out the requested creation before the window is moved.
    Frame();
    window->SetPosition(x, y);
    return window;
}

unsigned WindowStateTest::WindowCount() {
    unsigned count;
    GLGetWindowList(&count);
    return count;
}

}  // namespace zvtest
