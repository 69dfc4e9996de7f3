#pragma once
// The base of everything the framework draws as geometry: an interleaved
// vertex array in one of the fixed-function interleaved formats, an optional
// identity index array, a primitive mode, scale, and a queue of transforms
// that applies to the next draw only. GLTex adds a texture.
//
// Drawn on the render thread; widgets queue transforms in their paint
// handlers there. Vertices may be set on another thread before the object is
// first drawn. No lock.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A transform queued for the next draw: a translation, or rotation angles in
// degrees about the X, Y and Z axes.
struct GLTransformOp {
  enum : uint8_t { TRANSLATE = 0, ROTATE = 1 };
  uint8_t kind;
  float x, y, z;
};

// A drawable's vertex-array descriptor.
struct GLGeometry {
  unsigned count;
  GLenum format;  // interleaved format, e.g. GL_T2F_V3F
  GLenum mode;    // primitive mode, e.g. GL_TRIANGLE_STRIP
  const void* data;
};

class GLObj {
 public:
  static constexpr size_t INLINE_BYTES = 256;  // small arrays live inside the object
  static constexpr unsigned MAX_INDEXED = 65536;  // what 16-bit indices can address

  GLObj();
  virtual ~GLObj();
  GLObj(const GLObj&) = delete;
  GLObj& operator=(const GLObj&) = delete;

  // Frees the vertex data and the index array.
  virtual void Release();
  // Applies scale and the queued transforms (which are then cleared) and draws.
  virtual void Draw();
  virtual void RotateRad(float x, float y, float z);
  virtual void Translate(float x, float y, float z);
  virtual void Rotate(float x, float y, float z);
  // SetVertices with the descriptor's data, count, mode and format; false for null.
  virtual bool SetGeometry(const GLGeometry* geometry);
  // Copies count vertices of format; data may be this object's own vertices
  // (GetGeometry()->data). Null data or count 0: false, the geometry stays. A
  // format outside the interleaved table: false, the object has no geometry.
  virtual bool SetVertices(const void* data, unsigned count, GLenum mode, GLenum format);
  // SetVertices plus an identity index array: bytes up to 255 vertices,
  // 16-bit above; more than MAX_INDEXED vertices are refused (geometry stays).
  virtual bool SetIndexedVertices(const void* data, unsigned count, GLenum mode, GLenum format);
  virtual bool Open(const char* path);
  virtual bool Reserved(void* argument);
  virtual bool Play();
  virtual bool Stop();
  virtual bool Pause();

  const GLGeometry* GetGeometry() const { return &m_geometry; }
  void SetMultisample(bool on) { m_multisample = on; }
  // Any factor <= 0, or all three 1: no scaling.
  void SetScale(float x, float y, float z);
  const float* GetScale() const { return m_scale; }
  // Floats per vertex of an interleaved format (a C4UB colour counts as one); 0 for others.
  static unsigned FloatsPerVertex(GLenum format);
  GLenum GetIndexType() const { return m_indexType; }
  const void* GetIndices() const { return m_indices.get(); }
  const std::vector<GLTransformOp>& GetQueuedOps() const { return m_ops; }

 protected:
  bool m_textured = false;  // GLTex sets it, so Draw leaves texturing on

 private:
  bool StoreVertices(const void* data, unsigned count, GLenum mode, GLenum format);
  void FreeArrays();
  void ApplyOps();

  std::vector<GLTransformOp> m_ops;
  std::unique_ptr<uint8_t[]> m_indices;
  GLenum m_indexType = GL_UNSIGNED_BYTE;
  GLGeometry m_geometry = {0, 0, 0, nullptr};
  alignas(float) uint8_t m_inline[INLINE_BYTES];
  std::unique_ptr<uint8_t[]> m_heap;  // vertex data above INLINE_BYTES
  bool m_multisample = false;
  float m_scale[3] = {1.0f, 1.0f, 1.0f};
  bool m_scaled = false;
};
