// Framing byte for byte, and decoding back into a bounded buffer.
#include "src/vsk_netdata/vskNetDataMessage.h"
#include "src/vsk_netdata/vskFrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/sdk/SdkTestUtil.h"

using vaskel::vskNetDataMessage;

namespace {

// The values run 3, 10, 17 and so on, and repeat only after 256 bytes. As a full chunk carries
// 255, neighbouring chunks differ and a lost or shifted byte shows. Byte 219 is 00 (219 * 7 + 3 =
// 1536), so longer payloads also prove that a zero inside a chunk does not end the message.
std::string Payload(size_t n) {
  std::string p(n, 0);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return p;
}

// One chunk of an expected frame: its length byte and the payload range it carries.
struct Chunk {
  // An int, so that values such as 0xFF can stand in the braces of the table without a narrowing
  // error; Expected casts it to one byte.
  int length_byte;
  // Half open: to is the first payload byte that is not carried.
  size_t from, to;
};

struct FrameCase {
  const char* name;
  std::string payload;
  std::vector<Chunk> chunks;  // the end byte 00 follows them
};

// Builds the frame by hand from the table, independent of the code under test. "AB" with the chunk
// {0x02, 0, 2} gives 02 41 42 00.
std::string Expected(const FrameCase& c) {
  std::string frame;
  for (const Chunk& k : c.chunks) {
    frame += static_cast<char>(k.length_byte);
    frame += c.payload.substr(k.from, k.to - k.from);
  }
  // The char adds one zero byte; the string literal "\0" would add nothing, as it ends at its
  // first zero.
  return frame + '\0';
}

// The size is passed explicitly because a frame contains zero bytes, at the least its end byte.
std::string FrameOf(const vskNetDataMessage& m) {
  return std::string(reinterpret_cast<const char*>(m.Buffer()), m.Size());
}

}  // namespace

TEST(NetDataMessage, FramesByteForByte) {
  const std::string zero(1, '\0');
  // The sizes sit around the 255 bytes a chunk can carry. 510 is an exact multiple: two full
  // chunks, then the end byte, with no empty chunk between. 600 splits into 255 + 255 + 90, and 90
  // is 0x5A.
  const FrameCase cases[] = {
      {"empty", "", {{0x01, 0, 0}}},
      {"41 42", "AB", {{0x02, 0, 2}}},
      {"255 bytes", Payload(255), {{0xFF, 0, 255}}},
      {"256 bytes", Payload(256), {{0xFF, 0, 255}, {0x01, 255, 256}}},
      {"510 bytes", Payload(510), {{0xFF, 0, 255}, {0xFF, 255, 510}}},
      {"600 bytes", Payload(600), {{0xFF, 0, 255}, {0xFF, 255, 510}, {0x5A, 510, 600}}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty payload travels as one chunk holding a single 00. Expected cannot produce that
    // byte, since the range of the table row is empty, so the frame is spelled out.
    std::string expected = c.payload.empty() ? sdktest::Bytes({0x01, 0x00, 0x00}) : Expected(c);
    vskNetDataMessage message(c.payload.data(), static_cast<uint32_t>(c.payload.size()));
    EXPECT_EQ(FrameOf(message), expected);
    std::vector<char> out;
    ASSERT_TRUE(vskNetDataMessage::Transform(c.payload.data(), static_cast<int>(c.payload.size()), &out));
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
  }
  // The empty payload, a null pointer and the payload 00 share one frame.
  EXPECT_EQ(FrameOf(vskNetDataMessage()), sdktest::Bytes({0x01, 0x00, 0x00}));
  EXPECT_EQ(FrameOf(vskNetDataMessage(nullptr, 5)), sdktest::Bytes({0x01, 0x00, 0x00}));
  EXPECT_EQ(FrameOf(vskNetDataMessage(zero.data(), 1)), sdktest::Bytes({0x01, 0x00, 0x00}));
}

TEST(NetDataMessage, DecodesIntoBoundedBuffer) {
  const std::string payload = Payload(600);
  vskNetDataMessage message(payload.data(), 600);
  std::vector<char> small(300), whole(600);
  // A buffer too small makes the call fail but is still filled to its end. The 300 bytes cross a
  // chunk edge (255 + 45), and no length byte may slip in between.
  EXPECT_FALSE(message.GetData(small.data(), 300));
  EXPECT_EQ(std::string(small.begin(), small.end()), payload.substr(0, 300));
  EXPECT_TRUE(message.GetData(whole.data(), 600));
  EXPECT_EQ(std::string(whole.begin(), whole.end()), payload);
}

TEST(NetDataMessage, CopiesAreDeepAndBadArgumentsReport) {
  sdktest::ReportCapture reports;
  vskNetDataMessage a("xyz", 3);
  vskNetDataMessage b(a);
  vskNetDataMessage c;
  c = a;
  // Replaces the source after both copies were taken; a copy sharing its buffer would now show
  // other bytes.
  a = vskNetDataMessage("q", 1);
  EXPECT_EQ(FrameOf(b), sdktest::Bytes({3, 'x', 'y', 'z', 0}));
  EXPECT_EQ(FrameOf(c), FrameOf(b));
  char out[4];
  EXPECT_FALSE(a.GetData(nullptr, 4));
  EXPECT_FALSE(a.GetData(out, 0));
  EXPECT_FALSE(vskNetDataMessage::Transform("a", 1, nullptr));
  // Each report carries the text of the condition that failed, so the three bad calls can be told
  // apart.
  EXPECT_TRUE(reports.Contains("!pBuffer"));
  EXPECT_TRUE(reports.Contains("len == 0"));
  EXPECT_TRUE(reports.Contains("io_netdata == 0"));
}

TEST(FrameReader, ReadsAnyChunkSequenceInAnyPieces) {
  const std::string payload = Payload(204);
  // Chunks of 3, 1 and 200 bytes, then the end byte and four bytes of whatever comes next. A chunk
  // need not be full for another to follow, unlike in the frames vskNetDataMessage builds.
  const std::string stream = std::string(1, 3) + payload.substr(0, 3) + std::string(1, 1) + payload.substr(3, 1) +
                             std::string(1, static_cast<char>(200)) + payload.substr(4) + std::string(1, 0) + "next";
  // Pieces of 1 part every length byte from its data. 255 exceeds the 212 bytes of the stream, so
  // it feeds them all at once.
  for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{255}, stream.size()}) {
    SCOPED_TRACE(piece);
    vaskel::vskFrameReader reader;
    std::vector<char> out;
    size_t at = 0;
    while (!reader.Complete() && at < stream.size()) {
      const size_t n = std::min(piece, stream.size() - at);
      const size_t used = reader.Feed(stream.data() + at, n, &out);
      at += used;
      // Using less than it was given means the reader has stopped. Leaving here also keeps a
      // reader that takes nothing from looping for ever.
      if (used < n) break;
    }
    EXPECT_TRUE(reader.Complete());
    EXPECT_EQ(std::string(out.begin(), out.end()), payload);
    EXPECT_EQ(stream.substr(at), "next");  // nothing behind the end byte is taken
  }
}

TEST(FrameReader, StopsAtThePayloadLimit) {
  vaskel::vskFrameReader reader(300);
  const std::string two_chunks = std::string(1, static_cast<char>(0xFF)) + std::string(255, 'x') +
                                 std::string(1, static_cast<char>(0xFF)) + std::string(255, 'y');
  std::vector<char> out;
  // The first chunk uses 1 + 255 = 256 bytes. The second would raise the payload to 510, over the
  // limit of 300, so it is refused at its length byte, which does not count as used, and none of
  // its data reaches out.
  EXPECT_EQ(reader.Feed(two_chunks.data(), two_chunks.size(), &out), 256u);
  EXPECT_TRUE(reader.TooLong());
  EXPECT_FALSE(reader.Complete());
  EXPECT_EQ(out.size(), 255u);
  reader.Reset();
  EXPECT_FALSE(reader.Begun());
}
