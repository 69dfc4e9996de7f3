// What a camera value names, without OpenGL: tagged text or a bare address,
// the size limits, and addresses a server must not give.
#include <gtest/gtest.h>

#include <string>

#include "widgets/views/ZVCamera.h"

namespace {

// One row of the table. The strings are std::string rather than char pointers so that a value can
// hold a zero byte and still carry its full length.
struct ValueCase {
  const char* what;
  std::string value;
  // Empty when the value must yield no address; the format is still compared then, and is "auto"
  // in those rows.
  std::string address;
  std::string format;
};

// Passes the length explicitly, so bytes after an embedded zero are counted in the size and it is
// the parser that has to stop at the zero.
ZVCamera::Source Of(const std::string& value) {
  return ZVCamera::SourceOfValue(reinterpret_cast<const uint8_t*>(value.data()), static_cast<int>(value.size()));
}

TEST(CameraValue, AddressAndFormatComeFromTaggedTextOrTheBareValue) {
  const std::string long_address = "http://cam.example/" + std::string(2047 - 19, 'a');
  const ValueCase cases[] = {
      {"url and format auto", "<url>http://cam.example/video</url>\n<format>auto</format>",
       "http://cam.example/video", "auto"},
      {"url and a named format", "<url>http://cam.example/mjpg</url>\n<format>mpjpeg</format>",
       "http://cam.example/mjpg", "mpjpeg"},
      {"url without format", "<url>rtsp://cam.example/1</url>", "rtsp://cam.example/1", "auto"},
      {"empty format element", "<url>rtsp://cam.example/1</url><format></format>", "rtsp://cam.example/1", "auto"},
      {"bare address of 12 bytes", "http://a.b/c", "http://a.b/c", "auto"},
      {"exactly 11 bytes", "http://a.b/", "", "auto"},
      {"empty", "", "", "auto"},
      {"a format of 200 characters", "<url>http://cam.example/v</url><format>" + std::string(200, 'f') + "</format>",
       "http://cam.example/v", std::string(127, 'f')},
      {"2047 characters reach the decoder whole", long_address, long_address, "auto"},
      {"longer values are cut to 2047", long_address + "tail", long_address, "auto"},
      {"a zero byte ends the value", std::string("http://cam.example/v\0junk", 25), "http://cam.example/v", "auto"},
      {"a local path from the server", "/home/user/.config/uvoremote/login.xml", "", "auto"},
      {"a file address from the server", "<url>file:/etc/passwd</url>", "", "auto"},
      {"other schemes are left to the decoder's protocol list", "<url>pipe:0</url><format>auto</format>", "pipe:0", "auto"},
  };
  for (const ValueCase& c : cases) {
    const ZVCamera::Source source = Of(c.value);
    EXPECT_EQ(source.address, c.address) << c.what;
    EXPECT_EQ(source.format, c.format) << c.what;
  }
  // The length of 40 is above the 12 bytes that suffice for a bare address, so the size limit
  // alone would not turn this call away; the null pointer itself has to.
  EXPECT_TRUE(ZVCamera::SourceOfValue(nullptr, 40).address.empty());
}

}  // namespace
