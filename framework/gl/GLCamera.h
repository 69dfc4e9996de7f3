// The look-at camera of the framework: builds a view matrix from eye, target and
// up, and keeps its projection owner (a GLDC) in step with its field of view.
// The first camera constructed is the default camera (g_default_camera), under
// which top-level windows are drawn and hit-tested. Widgets scroll by moving
// eye and target together.
//
// Threads: Apply runs on the render thread. The setters and getters may be
// called from any thread (widgets scroll from the main thread's input
// handlers); m_lock guards every member but the owner, which is fixed.
#pragma once

#include <mutex>

class GLDC;

// The eye distance at which a 45-degree vertical field of view shows exactly
// y in [-1, 1] at z = 0: 1 + sqrt(2).
constexpr float GLCAMERA_EYE_Z = 2.4142137f;

class GLCamera {
 public:
  // Owner: g_primary_env when one exists (the camera then takes its field of view).
  GLCamera();
  // An explicit owner (a surface's own camera), taking its field of view.
  explicit GLCamera(GLDC* owner);
  ~GLCamera();
  GLCamera(const GLCamera&) = delete;
  GLCamera& operator=(const GLCamera&) = delete;

  // Render thread: brings the owner's projection to the camera's field of view
  // when they differ, then loads the view into the current (modelview) matrix.
  void Apply();
  void Invalidate();

  // Each marks the matrix for rebuilding only when a component changes.
  void SetEye(float x, float y, float z);
  void SetTarget(float x, float y, float z);
  void SetUp(float x, float y, float z);
  // Ignored when <= 0; the projection follows at the next Apply.
  void SetFov(float fov);

  void GetEye(float* x, float* y, float* z) const;
  void GetAppliedEye(float* x, float* y, float* z) const;
  void GetTarget(float* x, float* y, float* z) const;
  void GetAppliedTarget(float* x, float* y, float* z) const;
  void GetUp(float* x, float* y, float* z) const;
  void GetAppliedUp(float* x, float* y, float* z) const;
  float GetFov() const;
  float GetAppliedFov() const;
  bool IsDirty() const;
  // The column-major view rotation (without the eye's translation).
  void GetMatrix(float out[16]) const;
  GLDC* GetOwner() const { return m_owner; }

 private:
  struct Vec3 {
    float x, y, z;
  };
  static void Get(const Vec3& v, float* x, float* y, float* z);
  bool Set(Vec3* v, float x, float y, float z);
  void BuildMatrix();

  mutable std::mutex m_lock;
  float m_matrix[16];
  float m_fov = 45.0f;
  Vec3 m_appliedEye = {0, 0, GLCAMERA_EYE_Z};
  Vec3 m_eye = {0, 0, GLCAMERA_EYE_Z};
  Vec3 m_target = {0, 0, 0};
  Vec3 m_appliedTarget = {0, 0, 0};
  Vec3 m_up = {0, 1, 0};
  Vec3 m_appliedUp = {0, 1, 0};
  float m_appliedFov = 45.0f;
  bool m_dirty = false;
  GLDC* m_owner;
};

// The first camera constructed, until it is destroyed.
extern GLCamera* g_default_camera;
