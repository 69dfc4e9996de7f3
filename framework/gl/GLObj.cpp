/*
 * Keeps one interleaved vertex array, with optional indices, and draws it through the
 * fixed-function pipeline. The setters copy the caller's vertices into a buffer inside the object
 * or on the heap, and m_geometry points at whichever is in use. Transforms collect in a queue
 * until Draw issues them between a matrix push and pop and empties it.
 */
#include "framework/gl/GLObj.h"

#include <cstring>
#include <new>

#include "framework/gl/GLState.h"

#ifndef GL_MULTISAMPLE
// Some gl.h headers stop at OpenGL 1.1 and lack this constant.
#define GL_MULTISAMPLE 0x809D
#endif

namespace {

constexpr float DEGREES_PER_RADIAN = 180.0f / 3.1415927f;

}  // namespace

GLObj::GLObj() = default;

GLObj::~GLObj() = default;

// The result 0 doubles as the refusal of a format: StoreVertices stores nothing for it.
// GL_T2F_C4UB_V3F gives 2 + 1 + 3 = 6, the four colour bytes filling one float's room.
unsigned GLObj::FloatsPerVertex(GLenum format) {
  switch (format) {
    case GL_V2F: return 2;
    case GL_V3F: return 3;
    case GL_C4UB_V2F: return 3;
    case GL_C4UB_V3F: return 4;
    case GL_C3F_V3F: return 6;
    case GL_T2F_C4UB_V3F: return 6;
    case GL_T2F_V3F: return 5;
    case GL_T2F_C3F_V3F: return 8;
    default: return 0;
  }
}

// Resets the descriptor with the buffers, so its data pointer never outlives the heap block; a
// null pointer there makes Draw return at once.
void GLObj::FreeArrays() {
  m_heap.reset();
  m_indices.reset();
  m_indexType = GL_UNSIGNED_BYTE;
  m_geometry = {0, 0, 0, nullptr};
}

void GLObj::Release() { FreeArrays(); }

bool GLObj::StoreVertices(const void* data, unsigned count, GLenum mode, GLenum format) {
  const unsigned floats = FloatsPerVertex(format);
  if (floats == 0) {
    FreeArrays();
    return false;
  }
  // At most 8 floats of 4 bytes for a 32-bit count: no overflow in 64 bits.
  const uint64_t size = uint64_t{floats} * 4 * count;
  if (size > SIZE_MAX) {
    FreeArrays();
    return false;
  }
  // The data may be this object's own vertices: copy before freeing.
  if (size <= INLINE_BYTES) {
    // The source may overlap m_inline, hence memmove. Twelve GL_T2F_V3F vertices take 240 bytes
    // and fit here; thirteen take 260 and go to the heap.
    std::memmove(m_inline, data, static_cast<size_t>(size));
    FreeArrays();
    m_geometry.data = m_inline;
  } else {
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!copy) {
      FreeArrays();
      return false;
    }
    std::memcpy(copy.get(), data, static_cast<size_t>(size));
    FreeArrays();
    m_heap = std::move(copy);
    m_geometry.data = m_heap.get();
  }
  m_geometry.count = count;
  m_geometry.mode = mode;
  m_geometry.format = format;
  return true;
}

bool GLObj::SetVertices(const void* data, unsigned count, GLenum mode, GLenum format) {
  if (!data || count == 0) return false;
  return StoreVertices(data, count, mode, format);
}

bool GLObj::SetIndexedVertices(const void* data, unsigned count, GLenum mode, GLenum format) {
  if (!data || count == 0 || count > MAX_INDEXED) return false;
  // This also discards earlier indices, so plain SetVertices always leaves an unindexed object.
  if (!StoreVertices(data, count, mode, format)) return false;
  // Index 255 would still fit a byte, but 256 vertices already take the 16-bit form.
  const bool bytes = count <= 255;
  const size_t entrySize = bytes ? 1 : 2;
  m_indices.reset(new (std::nothrow) uint8_t[count * entrySize]);
  if (!m_indices) {
    // Without indices the stored vertices go too, so a failure here leaves no geometry.
    FreeArrays();
    return false;
  }
  m_indexType = bytes ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
  for (unsigned i = 0; i < count; ++i) {
    if (bytes) {
      m_indices[i] = static_cast<uint8_t>(i);
    } else {
      const uint16_t index = static_cast<uint16_t>(i);
      std::memcpy(&m_indices[2 * i], &index, 2);
    }
  }
  return true;
}

bool GLObj::SetGeometry(const GLGeometry* geometry) {
  if (!geometry) return false;
  // The fields are passed by value, so the object's own descriptor may be given although storing
  // resets it.
  return SetVertices(geometry->data, geometry->count, geometry->mode, geometry->format);
}

void GLObj::RotateRad(float x, float y, float z) {
  Rotate(x * DEGREES_PER_RADIAN, y * DEGREES_PER_RADIAN, z * DEGREES_PER_RADIAN);
}

void GLObj::Translate(float x, float y, float z) { m_ops.push_back({GLTransformOp::TRANSLATE, x, y, z}); }

void GLObj::Rotate(float x, float y, float z) { m_ops.push_back({GLTransformOp::ROTATE, x, y, z}); }

void GLObj::SetScale(float x, float y, float z) {
  // One factor that is not positive turns off all three: (2, 0, 1) becomes (1, 1, 1).
  const bool off = x <= 0.0f || y <= 0.0f || z <= 0.0f || (x == 1.0f && y == 1.0f && z == 1.0f);
  m_scale[0] = off ? 1.0f : x;
  m_scale[1] = off ? 1.0f : y;
  m_scale[2] = off ? 1.0f : z;
  m_scaled = !off;
}

// OpenGL multiplies on the right, so issuing the queue backwards makes the
// vertices undergo the operations in queue order.
void GLObj::ApplyOps() {
  for (auto op = m_ops.rbegin(); op != m_ops.rend(); ++op) {
    if (op->kind == GLTransformOp::TRANSLATE) {
      glTranslatef(op->x, op->y, op->z);
      continue;
    }
    // Within one entry the same reversal holds: vertices turn about Z first, then Y, then X. Zero
    // angles are skipped.
    if (op->x != 0.0f) glRotatef(op->x, 1.0f, 0.0f, 0.0f);
    if (op->y != 0.0f) glRotatef(op->y, 0.0f, 1.0f, 0.0f);
    if (op->z != 0.0f) glRotatef(op->z, 0.0f, 0.0f, 1.0f);
  }
  m_ops.clear();
}

void GLObj::Draw() {
  // Returning here leaves the queued transforms waiting for a later draw.
  if (!m_geometry.data || m_geometry.format == 0 || m_geometry.count == 0) return;
  if (!m_textured) GLDisableTexture2D();
  glPushMatrix();
  if (m_scaled) {
    GLEnableCap(GL_NORMALIZE);
    // Issued before the queue, the scale reaches the vertices last and so stretches the
    // translations too: a move of 10 under scale 2 becomes 20.
    GLScale(m_scale[0], m_scale[1], m_scale[2]);
  }
  ApplyOps();
  // GL keeps only the pointer, so the vertex storage must stay unchanged until the draw call
  // below. Stride 0 means tightly packed vertices.
  glInterleavedArrays(m_geometry.format, 0, m_geometry.data);
  if (m_multisample) glEnable(GL_MULTISAMPLE);
  if (m_indices) {
    glDrawElements(m_geometry.mode, static_cast<GLsizei>(m_geometry.count), m_indexType, m_indices.get());
  } else {
    glDrawArrays(m_geometry.mode, 0, static_cast<GLsizei>(m_geometry.count));
  }
  if (m_multisample) glDisable(GL_MULTISAMPLE);
  // The cache rule: back to 1, 1, 1 before the matrix is restored.
  if (m_scaled) GLScale(1.0f, 1.0f, 1.0f);
  glPopMatrix();
  if (m_scaled) GLDisableCap(GL_NORMALIZE);
}

// The base class supports none of these operations and reports false; a derived class can override
// them.
bool GLObj::Open(const char*) { return false; }
bool GLObj::Reserved(void*) { return false; }
bool GLObj::Play() { return false; }
bool GLObj::Stop() { return false; }
bool GLObj::Pause() { return false; }
