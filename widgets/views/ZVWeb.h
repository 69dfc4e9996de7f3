#pragma once
// ZVWeb: the web page of a list row (element web). The page itself is no
// OpenGL drawing: while the row's window is open, a browser host (VWebHost)
// shows it in X child windows of the main window over the view's rectangle,
// clipped to the row's ancestors. The top-level order says what covers what:
// the parts that later top-level windows (a pop-up, the keyboard, the strip's
// buttons) cover are cut out of the page, and there those windows show and
// take the taps; the page hides while a message box overlaps it, while all
// of it is covered, or once the view is scrolled out. The view draws a
// turning spinner while the page loads and a message when it cannot be shown
// ("Invalid URL", "Error loading URL: 404").
//
// The address comes from the point's url element (tagged text), or is the
// demo page in demo mode; an address WebAddressAllowed refuses is no address.
// Parameter bytes: 0 sizefit, 1 rotate (handed to the host, which does not
// use them).
//
// Threads: construction, OnCreate, OnPaint, Activate, FollowAll and the
// destructor on the render thread; Deactivate on the main thread (window
// transitions) and in CloseAll; OnResult on the host's thread; CloseAll,
// StartUp and SetRotationAll on the main thread.
// Locks, in this order: the window manager's, g_web_views_lock (the list of
// views), a view's m_hostLock (its host and the rectangles last placed), the
// host's own. OnResult takes only m_messageLock (the message and its dirty
// flag); the state is atomic.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/VCriticalSection.h"
#include "base/VPtrList.h"
#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/web/VWebHost.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class ZVWElement;
struct UIBinding;

class ZVWeb : public ZVWListElement, public ZVFuncObj {
 public:
  enum State { STATE_LOADING = 0, STATE_SHOWN = 1, STATE_MESSAGE = -1 };
  static constexpr size_t MESSAGE_MAX = 255;

  ZVWeb(int width, int height, ZVWElement* row, UIBinding* binding);
  ~ZVWeb() override;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;
  void Activate() override;
  void Deactivate() override;

  // The host's result: stores the state and the message only.
  static void OnResult(int result, const char* text, void* user);
  // Ends every view's page and then every host; no page opens until StartUp.
  static void CloseAll();
  static void StartUp();
  static void SetRotationAll(int degrees);
  void SetHostRotation(int degrees);
  // Places every open page from its view's rectangles as they are now (the
  // render loop's frame callback): a view that is no longer painted, scrolled
  // out or under a hidden ancestor, still hides its page.
  static void FollowAll();

  int GetViewState() const { return m_state.load(); }
  std::string GetAddress() const { return m_address; }
  std::string GetMessage();
  uint8_t GetSizeFit() const { return m_sizefit; }
  uint8_t GetRotate() const { return m_rotate; }
  VWebHost* GetHost();

 private:
  void ReadAddress(const UIBinding* binding);
  void SetMessage(const std::string& text);
  // The view's rectangle on the main window, the part of it shown and the
  // parts of that which windows above it cover.
  void Rectangles(VWebRect* full, VWebRect* visible, std::vector<VWebRect>* covered);
  void Follow();
  void Open();
  void DropFailedHost();
  void PaintSpinner();
  void PaintMessage();

  std::string m_address;  // UTF-8, at most kWebAddressMax bytes; empty: none
  uint8_t m_sizefit = 0;
  uint8_t m_rotate = 1;
  VWebHost* m_host = nullptr;  // guarded by m_hostLock
  VWebRect m_placedFull;       // guarded by m_hostLock
  VWebRect m_placedVisible;    // guarded by m_hostLock
  std::vector<VWebRect> m_placedCovered;  // guarded by m_hostLock
  bool m_active = false;       // between Activate and Deactivate; m_hostLock
  VCriticalSection m_hostLock;
  std::atomic<int> m_state{STATE_LOADING};
  std::atomic<bool> m_hostFailed{false};  // the open host gave a failure
  GLTex m_spinner;
  float m_spinnerAngle = 0;
  uint32_t m_spinnerTime = 0;
  bool m_atlasReady = false;
  GLText m_messageText;
  std::string m_message;        // guarded by m_messageLock
  bool m_messageDirty = false;  // guarded by m_messageLock
  std::string m_shownMessage;   // the copy paint draws (render thread)
  float m_messageX = 0;
  VCriticalSection m_messageLock;
};

// Every live view, guarded by g_web_views_lock.
extern VPtrList g_web_views;
extern VCriticalSection g_web_views_lock;
// The angle last given to SetRotationAll.
extern std::atomic<float> g_web_angle;
