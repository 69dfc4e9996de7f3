// Vertex storage of drawables: inline or allocated, index arrays, copying
// from the object's own vertices, failures, scale and queued transforms.
// Nothing here calls OpenGL.
#include "framework/gl/GLObj.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One GL_T2F_V3F vertex: 5 floats, 20 bytes.
struct TexVertex {
  // The member order is the memory layout of GL_T2F_V3F, texture coordinates first and position
  // after, so an array of these can be passed to GLObj as raw vertices and the stored bytes cast
  // back for comparison.
  float u, v, x, y, z;
};

// Vertex 3 comes out as {1.5, 1, 3, -3, 0.25}. Because u, x and y differ from vertex to vertex, a
// copy that is shifted or cut short shows up in HoldsVertices.
std::vector<TexVertex> Vertices(unsigned count) {
  std::vector<TexVertex> out(count);
  for (unsigned i = 0; i < count; ++i) out[i] = {0.5f * i, 1.0f, float(i), -float(i), 0.25f};
  return out;
}

// Decides by address alone: the vertices are inline when their pointer falls within the bytes of
// the object itself.
bool StoredInline(const GLObj& obj) {
  const auto* data = static_cast<const char*>(obj.GetGeometry()->data);
  const auto* self = reinterpret_cast<const char*>(&obj);
  return data >= self && data < self + sizeof obj;
}

bool HoldsVertices(const GLObj& obj, const std::vector<TexVertex>& want) {
  const GLGeometry* g = obj.GetGeometry();
  // Comparing the count first keeps the loop below from reading past the stored array.
  if (g->count != want.size() || g->format != GL_T2F_V3F || !g->data) return false;
  const auto* got = static_cast<const TexVertex*>(g->data);
  for (size_t i = 0; i < want.size(); ++i) {
    // v and z are the same in every vertex that Vertices makes, so they are not compared. Exact
    // float comparison is right here, since storing must not change a value.
    if (got[i].u != want[i].u || got[i].x != want[i].x || got[i].y != want[i].y) return false;
  }
  return true;
}

TEST(GLObjVertices, SmallArraysStayInsideLargerOnesAreAllocated) {
  struct Case {
    unsigned count;
    bool inlined;
  };
  // 12 and 13 straddle the limit for this format: 12 vertices are 60 floats (240 bytes) and still
  // fit inside the object, 13 are 65 floats (260 bytes) and do not.
  for (const Case& c : {Case{4, true}, Case{12, true}, Case{13, false}, Case{1000, false}}) {
    GLObj obj;
    const std::vector<TexVertex> v = Vertices(c.count);
    ASSERT_TRUE(obj.SetVertices(v.data(), c.count, GL_TRIANGLE_STRIP, GL_T2F_V3F)) << c.count;
    EXPECT_EQ(StoredInline(obj), c.inlined) << c.count;
    EXPECT_TRUE(HoldsVertices(obj, v)) << c.count;
    EXPECT_EQ(obj.GetGeometry()->mode, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(obj.GetIndices(), nullptr);
  }
}

TEST(GLObjVertices, FloatsPerVertexOfEveryFormat) {
  // Four colour bytes take the room of one float, so GL_T2F_C4UB_V3F is 2 + 1 + 3 = 6. A result of
  // 0 marks a format that GLObj does not store.
  const std::pair<GLenum, unsigned> formats[] = {{GL_V2F, 2},         {GL_V3F, 3},        {GL_C4UB_V2F, 3},
                                                 {GL_C4UB_V3F, 4},    {GL_C3F_V3F, 6},    {GL_T2F_C4UB_V3F, 6},
                                                 {GL_T2F_V3F, 5},     {GL_T2F_C3F_V3F, 8}, {GL_N3F_V3F, 0},
                                                 {GL_T4F_C4F_N3F_V4F, 0}, {0, 0}};
  for (const auto& [format, floats] : formats) EXPECT_EQ(GLObj::FloatsPerVertex(format), floats) << format;
}

TEST(GLObjVertices, CopiesFromItsOwnVerticesBeforeFreeingThem) {
  // Passing back GetGeometry()->data must work whether the old and the new
  // array are inline or allocated.
  struct Case {
    unsigned first, second;
  };
  // With 12 vertices as the inline limit, the pairs go from allocated to allocated, allocated to
  // inline, and inline to inline at the same and at a smaller count. The second count must not
  // exceed the first, or the copy would read past the stored vertices.
  for (const Case& c : {Case{20, 20}, Case{20, 5}, Case{5, 5}, Case{5, 3}}) {
    GLObj obj;
    const std::vector<TexVertex> v = Vertices(c.first);
    ASSERT_TRUE(obj.SetVertices(v.data(), c.first, GL_TRIANGLES, GL_T2F_V3F));
    ASSERT_TRUE(obj.SetGeometry(obj.GetGeometry()));
    // The data pointer is asked for again because the SetGeometry call above may have moved the
    // vertices.
    ASSERT_TRUE(obj.SetVertices(obj.GetGeometry()->data, c.second, GL_TRIANGLES, GL_T2F_V3F));
    EXPECT_TRUE(HoldsVertices(obj, std::vector<TexVertex>(v.begin(), v.begin() + c.second)))
        << c.first << " -> " << c.second;
  }
}

TEST(GLObjVertices, FailuresKeepOrDropTheGeometryAsTheyShould) {
  GLObj obj;
  const std::vector<TexVertex> v = Vertices(4);
  ASSERT_TRUE(obj.SetVertices(v.data(), 4, GL_TRIANGLE_STRIP, GL_T2F_V3F));
  // A zero count, null vertices and a null geometry are refused up front, so the four vertices set
  // before survive all three calls.
  EXPECT_FALSE(obj.SetVertices(v.data(), 0, GL_TRIANGLE_STRIP, GL_T2F_V3F));
  EXPECT_FALSE(obj.SetVertices(nullptr, 4, GL_TRIANGLE_STRIP, GL_T2F_V3F));
  EXPECT_FALSE(obj.SetGeometry(nullptr));
  EXPECT_TRUE(HoldsVertices(obj, v));
  const std::vector<TexVertex> many = Vertices(GLObj::MAX_INDEXED + 1);
  EXPECT_FALSE(obj.SetIndexedVertices(many.data(), GLObj::MAX_INDEXED + 1, GL_POINTS, GL_T2F_V3F));
  EXPECT_TRUE(HoldsVertices(obj, v));  // refused before anything was freed
  // Unlike the refusals above, a format with 0 floats per vertex costs the object its old
  // geometry: data becomes null and count 0. A caller can't take a false result to mean that the
  // previous vertices are still there.
  EXPECT_FALSE(obj.SetVertices(v.data(), 4, GL_TRIANGLE_STRIP, GL_N3F_V3F));
  EXPECT_EQ(obj.GetGeometry()->data, nullptr);
  EXPECT_EQ(obj.GetGeometry()->count, 0u);
  // The object takes vertices again after that failure, which also gives Release something to
  // drop.
  ASSERT_TRUE(obj.SetVertices(v.data(), 4, GL_TRIANGLE_STRIP, GL_T2F_V3F));
  obj.Release();
  EXPECT_EQ(obj.GetGeometry()->data, nullptr);
}

TEST(GLObjVertices, IdentityIndicesOfTheSmallestTypeThatHoldsThem) {
  struct Case {
    unsigned count;
    GLenum type;
  };
  // The type follows the count, not the last index: 255 vertices get bytes, while 256 get shorts
  // although their last index, 255, would still fit in a byte.
  for (const Case& c : {Case{3, GL_UNSIGNED_BYTE}, Case{255, GL_UNSIGNED_BYTE}, Case{256, GL_UNSIGNED_SHORT},
                        Case{GLObj::MAX_INDEXED, GL_UNSIGNED_SHORT}}) {
    GLObj obj;
    const std::vector<TexVertex> v = Vertices(c.count);
    ASSERT_TRUE(obj.SetIndexedVertices(v.data(), c.count, GL_POINTS, GL_T2F_V3F)) << c.count;
    EXPECT_EQ(obj.GetIndexType(), c.type) << c.count;
    ASSERT_NE(obj.GetIndices(), nullptr);
    // Entry i must hold i. The last entry is the largest, so it is the one that an index type too
    // narrow, or an array read at the wrong width, would get wrong.
    const unsigned last = c.count - 1;
    const unsigned stored = c.type == GL_UNSIGNED_BYTE ? static_cast<const uint8_t*>(obj.GetIndices())[last]
                                                       : static_cast<const uint16_t*>(obj.GetIndices())[last];
    EXPECT_EQ(stored, last);
    // Plain vertices afterwards drop the index array.
    ASSERT_TRUE(obj.SetVertices(v.data(), 3, GL_TRIANGLES, GL_T2F_V3F));
    EXPECT_EQ(obj.GetIndices(), nullptr);
  }
}

TEST(GLObjTransforms, ScaleRulesAndQueuedOps) {
  struct Case {
    float x, y, z;
    float want[3];
  };
  // A scale is taken whole or not at all: one zero or negative component, as in {2, 0, 1} or {-1,
  // 2, 2}, leaves a new object at 1, 1, 1, including the components that were valid.
  const Case cases[] = {{1, 1, 1, {1, 1, 1}}, {2, 2, 1, {2, 2, 1}}, {2, 0, 1, {1, 1, 1}}, {-1, 2, 2, {1, 1, 1}},
                        {0.5f, 3, 1, {0.5f, 3, 1}}};
  for (const Case& c : cases) {
    GLObj obj;
    obj.SetScale(c.x, c.y, c.z);
    EXPECT_EQ(obj.GetScale()[0], c.want[0]);
    EXPECT_EQ(obj.GetScale()[1], c.want[1]);
    EXPECT_EQ(obj.GetScale()[2], c.want[2]);
  }
  GLObj obj;
  obj.Translate(1, 2, 3);
  // The angle goes in as radians and is queued in degrees, the unit glRotatef takes, so pi / 2
  // about y is stored as 90. The queue keeps the order of the calls, which matters because
  // translation and rotation do not commute.
  obj.RotateRad(0, 3.1415927f / 2, 0);
  ASSERT_EQ(obj.GetQueuedOps().size(), 2u);
  EXPECT_EQ(obj.GetQueuedOps()[0].kind, GLTransformOp::TRANSLATE);
  EXPECT_EQ(obj.GetQueuedOps()[1].kind, GLTransformOp::ROTATE);
  EXPECT_FLOAT_EQ(obj.GetQueuedOps()[1].y, 90.0f);
  obj.Draw();  // no geometry: nothing drawn, and the queue stays
  EXPECT_EQ(obj.GetQueuedOps().size(), 2u);
}

}  // namespace
