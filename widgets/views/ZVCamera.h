#pragma once
// ZVCamera: the camera view of a list row (element camera). It plays the
// live stream its data point names through a GLVideo, filling its row's width
// and keeping the picture's proportions, while a spinner turns during the
// open; it says when there is no address or the camera cannot be reached
// (and when the camera's certificate is not trusted). All views turn together
// to a new screen angle with an animated zoom.
//
// Value of the point: tagged text with `url` (the address) and `format` (an
// input format, "auto" to detect), or a bare address longer than 11 bytes. A
// view built before its value arrived opens on the first usable value that
// arrives. Only the demo value may name a local file. The address may hold
// credentials: it is never printed.
//
// Threads: construction, OnCreate, OnPaint and destruction run on the render
// thread. Opening the stream blocks, so it runs on an open worker; deleting
// the video joins the decoder's threads, so it runs on a worker too. View,
// open worker and teardown worker share one control block holding the video
// and the state (an atomic the worker publishes last, after the video's
// sizes); the video goes with the block, after the open worker has returned.
// The destructor aborts a running open (GLVideo::Abort is sticky). The update
// callback (client's receive thread, under the data lock) only stores a late
// value, which the render thread takes under the same lock. g_camera_count
// counts the video objects not yet deleted; WaitAllClosed (main thread, at
// shutdown) waits for them at most 5 s. SetRotationAll may run on any thread
// (the tweens and the shared angle and scale are atomic).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/gl/GLTex.h"
#include "framework/gl/GLText.h"
#include "framework/gl/GLTween.h"
#include "widgets/controls/ZVFuncObj.h"
#include "widgets/list/ZVWListElement.h"

class UIDataPoint;
class VThread;
class ZVWElement;
struct UIBinding;

constexpr int CAMERA_NO_URL = -2;
constexpr int CAMERA_FAILED = -1;
constexpr int CAMERA_OPENING = 0;
constexpr int CAMERA_PLAYING = 1;

extern std::atomic<int> g_camera_count;
extern std::atomic<float> g_camera_angle;
// The zoom of every view, 0 (none) to 1 (the picture's width fills the
// view's height), sampled from g_camera_scale_tween by whichever view draws.
extern std::atomic<float> g_camera_scale;
extern GLTween g_camera_angle_tween;
extern GLTween g_camera_scale_tween;
extern std::atomic<uint8_t> g_camera_tweens_ready;

class ZVCamera : public ZVWListElement, public ZVFuncObj {
 public:
  static constexpr size_t MAX_ADDRESS = 2047;
  static constexpr size_t MAX_FORMAT = 127;
  // A value of this many bytes or fewer names no camera.
  static constexpr int MIN_VALUE_BYTES = 12;
  static constexpr int SPINNER_STEP_MS = 125;
  static constexpr float SPINNER_STEP_DEGREES = 11.25f;
  static constexpr const char* DEMO_CLIP = "demo_camera.mkv";

  // What a value names: the address ("" for none) and the format name.
  struct Source {
    std::string address;
    std::string format = "auto";
  };
  // The value's bytes (up to a 0 byte, at most MAX_ADDRESS) as a source;
  // no address when the value is MIN_VALUE_BYTES - 1 bytes or fewer, or
  // names a local file (only the demo value may). GL-free.
  static Source SourceOfValue(const uint8_t* bytes, int length);
  // The address and format a value text gives. GL-free.
  static Source ParseValue(const std::string& text);

  ZVCamera(ZVWElement* row, UIBinding* binding);
  ~ZVCamera() override;

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnPaint(GLWindow* window, GLCamera* camera, int pass) override;

  static void SetRotationAll(int degrees);
  static void WaitAllClosed();
  static void OpenThread(VThread* thread, void* user);
  static void TeardownThread(VThread* thread, void* user);
  static void OnPointUpdate(const uint8_t* value, int length, int kind, int sid, GLWindow* window);

  // Tests: the clock of the spinner and the shared tweens (null: VClock),
  // and the authority file https cameras are verified against ("" = the
  // system's store), read by views built afterwards.
  static void SetClock(GLTweenClock clock);
  static void SetCaFile(const std::string& path);

  int GetState() const;
  bool IsCertificateRefused() const;
  std::string GetFormat() const { return m_format; }
  float GetSpinnerAngle() const { return m_spinnerAngle; }
  float GetZoomOffset() const { return m_zoomOffset; }
  float GetZoomDepth() const { return m_zoomDepth; }

 private:
  struct Shared;

  void TakeValue(const Source& source);
  void StartOpen();
  void ShowMessage(int state);
  void TakeLateValue();
  void BuildVideoQuad(GLCamera* camera);
  void StepSpinner();
  void DrawSpinner();
  void DrawVideo();
  void DrawMessage();

  std::shared_ptr<Shared> m_shared;
  UIDataPoint* m_point = nullptr;
  float m_zoomDepth = 0;
  float m_zoomOffset = 0;
  GLTex m_spinner;
  float m_spinnerAngle = 0;
  uint32_t m_spinnerTime = 0;
  GLText m_text;
  std::string m_address;
  std::string m_format = "auto";
  std::string m_message;
  std::string m_cause;  // a second line under the message
  float m_messageX = 0;
  int m_messageState = CAMERA_OPENING;  // the state the message was made for
  bool m_created = false;
  bool m_quadBuilt = false;
  // Guarded by the data lock: a usable value that arrived after construction.
  Source m_lateValue;
  bool m_lateArrived = false;
};
