// The skins the build draws into the data folder, every form: each loads
// through the client's own loaders (GLTex, VImage, the tagged-text reader),
// each rectangle lies inside its picture, the textual reader finds what an XML
// parser finds at the same paths. The files beside this one fit each skin to
// the controls that draw it.
#include "framework/gl/GLTex.h"
#include "framework/gl/VImage.h"
#include "tests/support/GLTestContext.h"
#include "tests/widgets/SkinAssetSupport.h"
#include "tools/skinpack/SkinManifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace skinasset;

struct Form {
  std::string manifest;  // under data/art
  std::string form;
};

const Form kForms[] = {
    {"win/win.skin", "normal"},
    {"win/win.skin", "big"},
    {"func/func.skin", "normal"},
    {"func/func.skin", "big"},
    {"keyboard/keyboard.skin", "normal"},
    {"keyboard/keyboard.skin", "big"},
    {"rgb/rgb.skin", "normal"},
};

void PrintTo(const Form& f, std::ostream* os) { *os << f.manifest << " " << f.form; }

std::string Name(const ::testing::TestParamInfo<Form>& info) {
  std::string m = info.param.manifest.substr(0, info.param.manifest.find('/'));
  return m + "_" + info.param.form;
}

class SkinAssetTest : public zvtest::GLTest, public ::testing::WithParamInterface<Form> {
 protected:
  void SetUp() override {
    zvtest::GLTest::SetUp();
    skinpack::SkinManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(std::string(ZV_SOURCE_DIR "/data/art/") + GetParam().manifest, &error)) << error;
    const skinpack::SkinForm* form = manifest.FindForm(GetParam().form);
    ASSERT_NE(form, nullptr);
    m_xml = std::string(ZV_DATA_DIR "/") + form->xmlFile;
    m_png = std::string(ZV_DATA_DIR "/") + form->pngFile;
    m_root = manifest.Root();
    ASSERT_TRUE(m_skin.Load(form->xmlFile));
  }

  Skin m_skin;
  std::string m_xml, m_png, m_root;
};

TEST_P(SkinAssetTest, LoadsThroughTheClientsLoadersAndEveryRectangleLiesInside) {
  VImage image;
  ASSERT_TRUE(image.Load(m_png.c_str())) << m_png;
  GLTex tex;
  ASSERT_TRUE(tex.Open(m_png)) << m_png;
  EXPECT_NE(tex.GetTexture(), 0u);
  EXPECT_EQ(int(tex.GetImageWidth()), image.GetWidth());
  EXPECT_EQ(int(tex.GetImageHeight()), image.GetHeight());
  EXPECT_GE(int(tex.GetTexWidth()), image.GetWidth());
  EXPECT_GE(int(tex.GetTexHeight()), image.GetHeight());
  auto rects = m_skin.Rects();
  ASSERT_FALSE(rects.empty());
  for (const auto& [path, r] : rects) {
    SCOPED_TRACE(path);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_GT(r.W(), 0);
    EXPECT_GT(r.H(), 0);
    EXPECT_LE(r.x1, image.GetWidth());
    EXPECT_LE(r.y1, image.GetHeight());
  }
  tex.Release();
}

TEST_P(SkinAssetTest, TextualReaderFindsWhatAParserFinds) {
  EXPECT_EQ(std::string(m_skin.parsed.RootElement()->Value()), m_root);
  VTagDocument doc;
  ASSERT_TRUE(doc.LoadText(m_xml));
  VTagDocument content;
  content.SetText(doc.GetValue(m_root));
  std::vector<Leaf> read;
  ReaderLeaves(&content, m_skin.parsed.RootElement(), "", &read);
  EXPECT_EQ(read, m_skin.leaves);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinAssetTest, ::testing::ValuesIn(kForms), Name);

// Every plain picture of the art list loads as a texture and as RGBA pixels.
class PictureTest : public zvtest::GLTest {};

TEST_F(PictureTest, EveryListedPictureLoads) {
  std::ifstream list(ZV_SOURCE_DIR "/data/art/pictures.list");
  ASSERT_TRUE(list);
  int count = 0;
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string name;
    if (!(fields >> name)) continue;
    ++count;
    std::string path = std::string(ZV_DATA_DIR "/") + name;
    VImage image;
    ASSERT_TRUE(image.Load(path.c_str())) << path;
    EXPECT_EQ(image.GetLayout(), VPixelLayout::Rgba) << path;
    GLTex tex;
    ASSERT_TRUE(tex.Open(path)) << path;
    EXPECT_EQ(int(tex.GetImageWidth()), image.GetWidth()) << path;
    tex.Release();
  }
  EXPECT_GT(count, 0);
}


}  // namespace
