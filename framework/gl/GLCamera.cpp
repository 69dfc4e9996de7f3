/*
 * Setters store the wanted view under m_lock, and Apply later turns it into OpenGL state on the
 * render thread. The rotation is cached and rebuilt only when marked dirty, while the eye's
 * translation is issued on each Apply. The applied copies record what the last Apply used, so
 * readers can tell the drawn view from one already requested.
 */
#include "framework/gl/GLCamera.h"

#include "framework/gl/GLDC.h"
#include "framework/gl/GLEnv.h"

#include <GL/gl.h>

#include <cmath>

GLCamera* g_default_camera = nullptr;

namespace {

struct V {
  float x, y, z;
};

// A zero vector is returned unchanged, which avoids a division by zero.
V Normalised(V v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) return v;
  return {v.x / length, v.y / length, v.z / length};
}

V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

GLCamera::GLCamera() : GLCamera(g_primary_env) {}

GLCamera::GLCamera(GLDC* owner) : m_owner(owner) {
  // Starting from the owner's angle keeps the first Apply from changing its projection needlessly.
  if (owner) m_fov = m_appliedFov = owner->GetFov();
  BuildMatrix();
  if (!g_default_camera) g_default_camera = this;
}

GLCamera::~GLCamera() {
  // No other camera is promoted; the next one constructed takes the empty place.
  if (g_default_camera == this) g_default_camera = nullptr;
}

// Rows s, u, f of the look-at rotation (f from the target to the eye).
void GLCamera::BuildMatrix() {
  // The default eye on +z, target at the origin and up (0, 1, 0) give f = (0, 0, 1), s = (1, 0,
  // 0), u = (0, 1, 0): the identity. Up must not be parallel to f, or s and u become zero. Callers
  // hold m_lock, except the constructor.
  V f = Normalised({m_eye.x - m_target.x, m_eye.y - m_target.y, m_eye.z - m_target.z});
  V s = Normalised(Cross({m_up.x, m_up.y, m_up.z}, f));
  V u = Normalised(Cross(f, s));
  const float m[16] = {s.x, u.x, f.x, 0, s.y, u.y, f.y, 0, s.z, u.z, f.z, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) m_matrix[i] = m[i];
  m_dirty = false;
}

void GLCamera::Apply() {
  float fov;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    fov = m_fov;
  }
  // Outside the lock: the owner's projection is render-thread state.
  if (m_owner && m_owner->GetFov() != fov) {
    m_owner->SetFov(fov);
    m_owner->UpdateProjection();
  }
  // A setter may have run since the angle was copied. The newest eye and target are used here, but
  // a newer angle waits for the next Apply.
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_dirty) BuildMatrix();
  glLoadIdentity();
  glMultMatrixf(m_matrix);
  // Issued after the rotation, so vertices are moved relative to the eye first and then rotated.
  glTranslatef(-m_eye.x, -m_eye.y, -m_eye.z);
  m_appliedEye = m_eye;
  m_appliedTarget = m_target;
  m_appliedUp = m_up;
  // Records the copied angle, not m_fov, which may have changed meanwhile.
  m_appliedFov = fov;
}

void GLCamera::Invalidate() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_dirty = true;
}

// v points at one of this camera's own vectors, so it is compared and written only under the lock.
bool GLCamera::Set(Vec3* v, float x, float y, float z) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (v->x == x && v->y == y && v->z == z) return false;
  *v = {x, y, z};
  m_dirty = true;
  return true;
}

void GLCamera::SetEye(float x, float y, float z) { Set(&m_eye, x, y, z); }
void GLCamera::SetTarget(float x, float y, float z) { Set(&m_target, x, y, z); }
void GLCamera::SetUp(float x, float y, float z) { Set(&m_up, x, y, z); }

void GLCamera::SetFov(float fov) {
  if (fov <= 0) return;
  std::lock_guard<std::mutex> hold(m_lock);
  // The view matrix does not depend on the angle, so m_dirty stays as it is; Apply compares with
  // the owner instead.
  m_fov = fov;
}

// Null outputs are skipped, so a caller can ask for single components. The caller holds m_lock.
void GLCamera::Get(const Vec3& v, float* x, float* y, float* z) {
  if (x) *x = v.x;
  if (y) *y = v.y;
  if (z) *z = v.z;
}

void GLCamera::GetEye(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_eye, x, y, z);
}
void GLCamera::GetAppliedEye(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_appliedEye, x, y, z);
}
void GLCamera::GetTarget(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_target, x, y, z);
}
void GLCamera::GetAppliedTarget(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_appliedTarget, x, y, z);
}
void GLCamera::GetUp(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_up, x, y, z);
}
void GLCamera::GetAppliedUp(float* x, float* y, float* z) const {
  std::lock_guard<std::mutex> hold(m_lock);
  Get(m_appliedUp, x, y, z);
}
float GLCamera::GetFov() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_fov;
}
float GLCamera::GetAppliedFov() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_appliedFov;
}
bool GLCamera::IsDirty() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_dirty;
}
// Gives the last built rotation, which lags behind the setters while IsDirty is true.
void GLCamera::GetMatrix(float out[16]) const {
  std::lock_guard<std::mutex> hold(m_lock);
  for (int i = 0; i < 16; ++i) out[i] = m_matrix[i];
}
