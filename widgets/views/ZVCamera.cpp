/*
 * Shows a camera's video stream in a view, with a spinner while it opens and a message when it
 * cannot. The address comes from the demo clip or a bound data point, possibly after the view was
 * created. StartOpen hands it to a worker, which opens the stream and publishes the outcome in the
 * shared state; OnPaint chooses what to draw from that state. The destructor aborts the stream and
 * passes the block to a teardown worker. Rotation and zoom are global and apply to all views
 * together.
 */
#include "widgets/views/ZVCamera.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/VClock.h"
#include "base/VSystem.h"
#include "base/VTagDocument.h"
#include "base/VThread.h"
#include "framework/gl/GLCamera.h"
#include "framework/media/GLVideo.h"
#include "framework/media/VDecoderOpen.h"
#include "model/UIDataPoint.h"
#include "widgets/skin/ZVFuncAtlas.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/list/ZVWElement.h"

// Counts Shared blocks, not views: a block outlives its view while a worker still holds it, and
// WaitAllClosed waits for these too.
std::atomic<int> g_camera_count{0};
std::atomic<float> g_camera_angle{0};
// Zoom fraction: 0 leaves the video at its normal depth, 1 moves it by the full m_zoomDepth.
std::atomic<float> g_camera_scale{0};
GLTween g_camera_angle_tween;
GLTween g_camera_scale_tween;
std::atomic<uint8_t> g_camera_tweens_ready{0};

namespace {

constexpr int OPEN_TIMEOUT_MS = 120000;
constexpr float PREBUFFER_SECONDS = 0.25f;
constexpr int RING_TEXTURES = 2;
constexpr int CLOSE_POLLS = 50;
constexpr int CLOSE_POLL_MS = 100;
constexpr float MESSAGE_Y = 0.0125f;

const char* const NO_URL_TEXT = "Unable to retrive url from server";
const char* const FAILED_TEXT = "Failed connection to camera";
const char* const CERTIFICATE_TEXT = "Certificate not trusted";
const char* const UNKNOWN_TEXT = "Unknown error occurred";

// Null means VClock. It is kept here as well as in the tweens because the spinner reads it and
// SetUpTweens passes it on.
std::atomic<GLTweenClock> g_clock{nullptr};

uint32_t Now() {
  const GLTweenClock clock = g_clock.load();
  return clock != nullptr ? clock() : VClock::NowMs();
}

std::mutex g_ca_lock;
std::string g_ca_file;  // guarded by g_ca_lock

// Returns a copy, so the caller can use the path after the lock is released.
std::string CaFile() {
  std::lock_guard<std::mutex> lock(g_ca_lock);
  return g_ca_file;
}

// Done by the first view and skipped by later ones. The flag is set last, so SetRotationAll does
// not start a tween before its curve and duration are in place.
void SetUpTweens() {
  if (g_camera_tweens_ready.load()) return;
  for (GLTween* tween : {&g_camera_angle_tween, &g_camera_scale_tween}) {
    tween->SetCurve(0, 0.95f, 0, 0.95f);
    tween->SetDuration(g_anim_base_ms / 6);
    tween->SetClock(g_clock.load());
  }
  g_camera_tweens_ready = 1;
}

// Starts an auto-delete worker holding one reference to the block; false
// (and the reference dropped) when no thread could be made.
template <class Block>
bool StartWorker(VThreadEntry entry, const std::shared_ptr<Block>& block) {
  auto* thread = new VThread;
  // The entry takes one void pointer, so the reference travels as a heap-allocated shared_ptr that
  // the entry function must delete.
  auto* ref = new std::shared_ptr<Block>(block);
  thread->SetEntry(entry, ref);
  thread->SetAutoDelete(true);
  // After a successful start the thread deletes itself, so neither it nor ref may be touched here
  // again. On failure both are still ours to free.
  if (thread->Start()) return true;
  delete ref;
  delete thread;
  return false;
}

}  // namespace

// The control block of a view and its workers. The video and the count go
// with the last reference, which is a worker's (the view hands its own to
// the teardown worker), so no join ever runs on the render thread.
struct ZVCamera::Shared {
  std::unique_ptr<GLVideo> video = std::make_unique<GLVideo>();
  std::atomic<int> state{CAMERA_OPENING};
  std::atomic<bool> certificateRefused{false};
  // Written by the render thread before the open worker starts.
  std::string address;
  std::string format;

  Shared() { ++g_camera_count; }
  ~Shared() {
    // The video goes before the count drops; otherwise WaitAllClosed could return while the stream
    // was still being closed.
    video.reset();
    --g_camera_count;
  }
};

// ---------------------------------------------------------------- values

ZVCamera::Source ZVCamera::ParseValue(const std::string& text) {
  // Text without a url element is taken whole as the address, with the default format. With a url
  // element, that replaces the address and the optional format is cut to MAX_FORMAT characters.
  Source source;
  source.address = text;
  if (text.empty()) return source;
  VTagDocument document;
  document.SetText(text);
  const std::string url = document.GetValue("url");
  if (url.empty()) return source;
  source.address = url;
  const std::string format = document.GetValue("format");
  if (!format.empty()) source.format = format.substr(0, MAX_FORMAT);
  return source;
}

ZVCamera::Source ZVCamera::SourceOfValue(const uint8_t* bytes, int length) {
  if (bytes == nullptr || length < MIN_VALUE_BYTES) return {};
  const size_t limit = std::min(static_cast<size_t>(length), MAX_ADDRESS);
  // The bytes need not be zero-terminated, so the search stops at limit. A zero at offset 20 gives
  // a 20-character text; without one, limit bytes are taken.
  const void* zero = std::memchr(bytes, 0, limit);
  const size_t n = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes) : limit;
  Source source = ParseValue(std::string(reinterpret_cast<const char*>(bytes), n));
  // A server names cameras on the network; a local path could reach any
  // file (or a pipe) of this machine.
  if (!source.address.empty() && decoder_open::IsLocalPath(source.address)) source.address.clear();
  return source;
}

// ---------------------------------------------------------------- life

ZVCamera::ZVCamera(ZVWElement* row, UIBinding* binding)
    : m_shared(std::make_shared<Shared>()), m_point(BoundPoint(binding)) {
  m_inRow = 1;
  SetUpTweens();
  GLVideo& video = *m_shared->video;
  video.SetAudioEnabled(false);
  video.SetUseStreamTimestamps(false);
  video.SetTimeout(OPEN_TIMEOUT_MS);
  video.SetPrebufferTime(PREBUFFER_SECONDS);
  video.SetTextureCount(RING_TEXTURES);
  video.SetCaFile(CaFile());
  if (g_demo_mode.load()) {
    video.SetUseStreamTimestamps(true);
    // Set directly and not through SourceOfValue, which would clear a local path.
    m_address = VSystem::DataFolder() + DEMO_CLIP;
  } else if (m_point != nullptr) {
    // One lock spans reading the value and registering the callback, so an update made under that
    // lock cannot slip in between and be missed.
    UIDataPoint::Lock();
    TakeValue(SourceOfValue(m_point->GetBytes(), m_point->GetLength()));
    // A value that comes later still opens the view (see OnPaint).
    m_point->SetUpdateCallback(&ZVCamera::OnPointUpdate, this);
    UIDataPoint::Unlock();
  }
  // Size used when there is no row to fill.
  int w = 120, h = 120;
  if (row != nullptr) row->GetSize(&w, &h);
  Create(w, h, row);
  SetPosition(0, 0);
}

ZVCamera::~ZVCamera() {
  // Comes first, so that no update is delivered to a view that is being taken apart.
  if (m_point != nullptr) m_point->ClearUpdateCallback(&ZVCamera::OnPointUpdate, this);
  m_shared->state = CAMERA_OPENING;
  GLVideo& video = *m_shared->video;
  // Makes an open still in progress give up, so its worker can finish and drop its reference.
  video.Abort();
  video.DeleteTextures();  // OpenGL stays on the render thread
  if (!StartWorker(&ZVCamera::TeardownThread, m_shared)) {
    // No thread to be had: stop here rather than leave the stream running.
    video.Stop();
  }
  m_shared.reset();
}

void ZVCamera::TakeValue(const Source& source) {
  m_address = source.address;
  m_format = source.format;
}

void ZVCamera::OnPointUpdate(const uint8_t*, int, int, int, GLWindow* window) {
  auto* view = static_cast<ZVCamera*>(window);
  // Keeps the first usable value and ignores later ones. It is only stored here; TakeLateValue
  // picks it up, and only while the view has no address, so a running stream is not switched.
  const Source source = SourceOfValue(view->m_point->GetBytes(), view->m_point->GetLength());
  if (source.address.empty() || view->m_lateArrived) return;
  view->m_lateValue = source;
  view->m_lateArrived = true;
}

void ZVCamera::OnCreate(GLWindow*, GLCamera*) {
  // Without the atlas m_created is not set: no stream is opened and OnPaint draws nothing.
  if (!LoadFuncAtlas()) return;
  // The stream opens while the spinner and the font are made.
  const bool hasAddress = !m_address.empty();
  if (hasAddress) StartOpen();
  int w, h;
  GetSize(&w, &h);
  SetPicture(&m_spinner, FUNC_LOAD_VIDEO, w, h, ALIGN_CENTRE, REPLACE);
  m_text.SetFont(VSystem::DataFolder() + g_font_file, g_font_size);
  m_spinnerTime = Now();
  m_created = true;
  if (hasAddress) return;
  // Set before TakeLateValue, which may start an open and change the state; setting it afterwards
  // would overwrite the worker's result.
  m_shared->state = CAMERA_NO_URL;
  TakeLateValue();
}

// The strings and the state are written before the worker starts. From then on the worker may
// publish at any moment, and a later CAMERA_OPENING would hide its outcome.
void ZVCamera::StartOpen() {
  m_shared->address = m_address;
  m_shared->format = m_format;
  m_shared->state = CAMERA_OPENING;
  if (!StartWorker(&ZVCamera::OpenThread, m_shared)) m_shared->state = CAMERA_FAILED;
}

void ZVCamera::TakeLateValue() {
  // The lock covers the flag and the copy, which OnPointUpdate writes. The open starts after the
  // unlock, so the data points are not held up by making a thread.
  UIDataPoint::Lock();
  const bool arrived = m_lateArrived;
  if (arrived) TakeValue(m_lateValue);
  UIDataPoint::Unlock();
  if (arrived) StartOpen();
}

void ZVCamera::OpenThread(VThread*, void* user) {
  auto* ref = static_cast<std::shared_ptr<Shared>*>(user);
  // Moves the reference into a local, which keeps the block and its video alive through a long
  // open even if the view is destroyed meanwhile.
  const std::shared_ptr<Shared> shared = std::move(*ref);
  delete ref;
  GLVideo& video = *shared->video;
  // The word "auto" becomes a null format; any other text, an empty one included, is passed as it
  // stands.
  const char* format = shared->format == "auto" ? nullptr : shared->format.c_str();
  // An open that reports no picture size counts as failed; BuildVideoQuad divides by the width.
  if (!video.Open(shared->address.c_str(), format) || video.GetVideoWidth() <= 0 ||
      video.GetVideoHeight() <= 0) {
    // Stored before the state, so that a paint which sees CAMERA_FAILED also finds the reason.
    shared->certificateRefused = video.CertificateRefused();
    shared->state = CAMERA_FAILED;
    return;
  }
  video.Play();
  // Published last: the render thread reads the video's sizes after it.
  shared->state = CAMERA_PLAYING;
}

void ZVCamera::TeardownThread(VThread*, void* user) {
  // Dropping the reference deletes the video here, or on the open worker
  // when that one still runs (it returns soon: the open was aborted).
  delete static_cast<std::shared_ptr<Shared>*>(user);
}

int ZVCamera::GetState() const { return m_shared->state.load(); }

bool ZVCamera::IsCertificateRefused() const { return m_shared->certificateRefused.load(); }

// ---------------------------------------------------------------- drawing

void ZVCamera::ShowMessage(int state) {
  // Remembers the state the text was made for, so OnPaint calls this again only when the state
  // changes.
  m_messageState = state;
  m_message = state == CAMERA_NO_URL ? NO_URL_TEXT : state == CAMERA_FAILED ? FAILED_TEXT : UNKNOWN_TEXT;
  m_cause = state == CAMERA_FAILED && IsCertificateRefused() ? CERTIFICATE_TEXT : "";
  int w, h;
  GetSize(&w, &h);
  // Across the view x runs from -aspect to aspect. With w 200 and aspect 1.6 the result is -1.6 +
  // 1.6 * 201 / 200 = 0.008, half of a 0.016 pixel.
  const float aspect = GetAspect();
  // The middle plus half a pixel (the text is drawn centred).
  m_messageX = w > 0 ? -aspect + aspect * static_cast<float>(w + 1) / static_cast<float>(w) : 0;
}

void ZVCamera::BuildVideoQuad(GLCamera* camera) {
  m_quadBuilt = true;
  GLVideo& video = *m_shared->video;
  const float a = GetAspect();
  // The quad takes the view's full width and keeps the video's proportions: a 640 by 480 video
  // with a = 2 gives h = 480 * 2 / 640 = 1.5.
  const float h = static_cast<float>(video.GetVideoHeight()) * a / static_cast<float>(video.GetVideoWidth());
  const float u = video.GetUsedU();
  const float v = video.GetUsedV();
  // Rows are u, v, x, y, z, the order GL_T2F_V3F expects, arranged as a triangle strip: both left
  // corners, then both right ones.
  const float vertices[4][5] = {
      {0, 0, -a, -h, 0},
      {0, v, -a, h, 0},
      {u, 0, a, -h, 0},
      {u, v, a, h, 0},
  };
  video.SetVertices(vertices, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F);
  // With the eye at z = 4, a = 2 and h = 1.5, the depth is 4 * (1 - 0.75) = 1. Seen from 3 instead
  // of 4 the quad looks 4/3 as large, so h appears as 2, the value of a.
  float x = 0, y = 0, z = GLCAMERA_EYE_Z;
  if (camera != nullptr) camera->GetEye(&x, &y, &z);
  // Moving the quad this far toward the eye makes its width fill the
  // view's height.
  m_zoomDepth = z * (1 - h / a);
}

void ZVCamera::OnPaint(GLWindow*, GLCamera* camera, int) {
  if (!m_created) return;
  const int state = m_shared->state.load();
  if (state == CAMERA_OPENING) {
    DrawSpinner();
    return;
  }
  if (state == CAMERA_PLAYING) {
    // Built on the first playing paint, as the video's size is not known before.
    if (!m_quadBuilt) BuildVideoQuad(camera);
    DrawVideo();
    return;
  }
  if (state == CAMERA_NO_URL) {
    TakeLateValue();
    // A late value has just started an open, so the local state is out of date. Returning avoids
    // drawing the old message; the next paint follows the new state.
    if (m_shared->state.load() != CAMERA_NO_URL) return;
  }
  if (state != m_messageState) ShowMessage(state);
  DrawMessage();
}

void ZVCamera::StepSpinner() {
  const uint32_t now = Now();
  // At most one step per paint, however long the gap, so a slow frame slows the spinner and does
  // not make it jump.
  if (VClock::DiffMs(now, m_spinnerTime) < SPINNER_STEP_MS) return;
  m_spinnerTime = now;
  m_spinnerAngle -= SPINNER_STEP_DEGREES;
  if (m_spinnerAngle <= -360) m_spinnerAngle = 0;
}

// Draws before stepping, so a new angle shows in the next paint.
void ZVCamera::DrawSpinner() {
  m_spinner.Rotate(0, 0, m_spinnerAngle);
  m_spinner.Draw();
  StepSpinner();
}

void ZVCamera::DrawVideo() {
  // The tweens are shared: whichever view paints refreshes the global values, and the others draw
  // with the same angle and zoom.
  if (g_camera_angle_tween.IsRunning()) g_camera_angle = g_camera_angle_tween.GetValue();
  if (g_camera_scale_tween.IsRunning()) g_camera_scale = g_camera_scale_tween.GetValue();
  m_zoomOffset = g_camera_scale.load() * m_zoomDepth;
  GLVideo& video = *m_shared->video;
  video.Rotate(0, 0, g_camera_angle.load());
  video.Translate(0, 0, m_zoomOffset);
  video.Draw();
}

void ZVCamera::DrawMessage() {
  m_text.Translate(m_messageX, MESSAGE_Y, 0);
  m_text.Draw(m_message);
  if (m_cause.empty()) return;
  int w, h;
  GetSize(&w, &h);
  // Distance to the second line, in view units: a font size of 20 in a view 240 high gives 3 * 20
  // / 240 = 0.25.
  const float line = h > 0 ? 3.0f * static_cast<float>(g_font_size) / static_cast<float>(h) : 0;
  m_text.Translate(m_messageX, MESSAGE_Y - line, 0);
  m_text.Draw(m_cause);
}

// ---------------------------------------------------------------- all views

void ZVCamera::SetRotationAll(int degrees) {
  // With no view alive the request is dropped, not remembered for views made later.
  if (g_camera_count.load() <= 0) return;
  const float to = static_cast<float>(degrees);
  if (!g_camera_tweens_ready.load()) {
    g_camera_angle = to;
    return;
  }
  // Starts from the angle now shown, so a turn requested during another goes on from there without
  // a jump.
  g_camera_angle_tween.SetRange(g_camera_angle.load(), to);
  // Turning to 90 or 270 runs the zoom from 0 to 1; turning to 0 or 180 runs it back from 1 to 0.
  const bool upright = degrees == 0 || degrees == 180;
  g_camera_scale_tween.SetRange(upright ? 1.0f : 0.0f, upright ? 0.0f : 1.0f);
  g_camera_angle_tween.Start();
  g_camera_scale_tween.Start();
}

void ZVCamera::WaitAllClosed() {
  // Blocks for at most 50 waits of 100 ms, about 5 seconds, then returns even if some blocks are
  // still open.
  for (int i = 0; i < CLOSE_POLLS && g_camera_count.load() > 0; ++i) VThread::SleepMs(CLOSE_POLL_MS);
}

void ZVCamera::SetClock(GLTweenClock clock) {
  g_clock = clock;
  g_camera_angle_tween.SetClock(clock);
  g_camera_scale_tween.SetClock(clock);
}

// Affects views built afterwards, since the constructor reads the path once and gives it to the
// video.
void ZVCamera::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_ca_lock);
  g_ca_file = path;
}
