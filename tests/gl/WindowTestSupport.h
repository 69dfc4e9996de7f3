// Shared by the window tests: a window that records its events, and a fixture
// that gives the window manager a screen size without an OpenGL context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gl/GLCamera.h"
#include "framework/gl/GLEnv.h"
#include "framework/gl/GLWindow.h"
#include "framework/gl/GLWindowManager.h"

namespace zvtest {

// Every event of every RecordingWindow, in order, as "name:event".
class EventLog {
public:
    void Add(const std::string& entry) { m_entries.push_back(entry); }
    void Clear() { m_entries.clear(); }
    const std::vector<std::string>& Entries() const { return m_entries; }
    std::string Joined() const;

private:
    std::vector<std::string> m_entries;
};

class RecordingWindow : public GLWindow {
public:
    RecordingWindow(EventLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    GLPoint lastPoint;
    // Called from OnMouseDown when set (a handler that takes the capture).
    bool captureOnDown = false;

    void OnCreate(GLWindow*, GLCamera*) override { Log("create"); }
    void OnDestroy(GLWindow*) override { Log("destroy"); }
    void OnResize(GLWindow*, GLCamera*) override { Log("resize"); }
    void OnError(GLWindow*, int code) override { Log("error" + std::to_string(code)); }
    void OnMouseDown(GLWindow*, int, const GLPoint* p, int) override;
    void OnMouseUp(GLWindow*, int, const GLPoint* p, int) override;
    void OnClick(GLWindow*, int, const GLPoint* p, int) override;
    void OnMouseMove(GLWindow*, const GLPoint* p, int) override;
    void OnMouseWheel(GLWindow*, const GLPoint* p, int, int delta) override;
    void OnPointerDown(GLWindow*, int, const GLPoint* p, int) override;
    void OnPointerUp(GLWindow*, int, const GLPoint* p, int) override;
    void OnPointerClick(GLWindow*, int, const GLPoint* p) override;
    void OnGotFocus(GLWindow*) override { Log("gotfocus"); }
    void OnLostFocus(GLWindow*) override { Log("lostfocus"); }
    void OnKeyDown(GLWindow*, int key, const char*, const char16_t*) override;
    void OnKeyUp(GLWindow*, int key, const char*, const char16_t*) override;

private:
    void Log(const std::string& event) { m_log->Add(m_name + ":" + event); }
    void LogPoint(const std::string& event, const GLPoint* p);

    EventLog* m_log;
    std::string m_name;
};

// A screen of the given size and the standard camera, no OpenGL context: the
// window pass then carries out requests but draws nothing. Every window left
// is destroyed at the end of the test.
class WindowStateTest : public ::testing::Test {
protected:
    explicit WindowStateTest(int width = 320, int height = 480);
    ~WindowStateTest() override;

    RecordingWindow* NewWindow(const std::string& name);
    // A created window (frame pass included) of the given size, placed at the
    // top-left pixel (x, y) of its parent (or the screen).
    RecordingWindow* MakeWindow(const std::string& name, int width, int height, int x, int y,
                                GLWindow* parent = nullptr);
    void Frame() { g_window_manager.ProcessFrame(); }
    unsigned WindowCount();

    EventLog log;

private:
    std::unique_ptr<GLEnv> m_env;
    std::unique_ptr<GLCamera> m_camera;
};

}  // namespace zvtest
