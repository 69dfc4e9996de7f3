#pragma once
// The skin packer's public face: builds one form of a skin from a manifest
// (see SkinManifest.h for its format) and its rasterised sprites, and writes
// probe skins for drawing tests.
//
// Build use (the zv_add_atlas CMake helper does this): rsvg-convert draws
// sprite number i (counting sprite lines of the manifest from 0) of form F
// into <sprite folder>/<RasterName(i, element)>, then PackForm writes the
// form's picture and tagged text into the output folder.
//
// Test use: a probe skin has the manifest's element tree and sprite sizes but
// paints every sprite in one flat colour, ProbeColour(i) for sprite number i,
// so a read-back pixel says which element was drawn there:
//
//   skinpack::ProbeSkin probe;
//   std::string error;
//   ASSERT_TRUE(probe.Write(ZV_SOURCE_DIR "/data/art/win/win.skin", "normal",
//                           scratch + "/data", &error)) << error;
//   EXPECT_EQ(probe.ElementAt(pixel), "up/corner");
//
// Not locked: one thread at a time.

#include "tools/skinpack/SkinAtlas.h"
#include "tools/skinpack/SkinImage.h"
#include "tools/skinpack/SkinManifest.h"

#include <string>
#include <vector>

namespace skinpack {

// "<i>_<source without .svg>.png": the file a sprite is rasterised into.
std::string RasterName(size_t spriteIndex, const SkinElement& sprite);

// Reads every sprite of the form from spriteFolder, checks each is the size
// the manifest gives it, packs them and writes the form's PNG and tagged text
// into outFolder. False with a message on any failure.
bool PackForm(const SkinManifest& manifest, const SkinForm& form, const std::string& spriteFolder,
              const std::string& outFolder, std::string* error);

// Opaque, distinct for sprite numbers 0-79: r = 16 + 3i, g = 240 - 3i,
// b = 64 + (37i mod 128).
Rgba ProbeColour(size_t spriteIndex);

struct ProbeSprite {
  std::string path;     // "rows/row"
  int occurrence = 0;   // 0 for the first element of that path, 1 for the second...
  SpriteRect rect;      // where it lies in the probe picture
  Rgba colour;
  int width = 0, height = 0;
};

class ProbeSkin {
 public:
  // Gives one sprite another size than the manifest's (before Write).
  void OverrideSize(const std::string& path, int occurrence, int width, int height);

  // Writes the probe form of the manifest into outFolder, under the form's
  // own file names unless xmlFile or pngFile are given. More than 80 sprites
  // are refused (their colours would repeat).
  bool Write(const std::string& manifestPath, const std::string& form, const std::string& outFolder,
             std::string* error, const std::string& xmlFile = "", const std::string& pngFile = "");

  const std::vector<ProbeSprite>& Sprites() const { return m_sprites; }
  // Null when the manifest has no such element.
  const ProbeSprite* Find(const std::string& path, int occurrence = 0) const;
  // The colour of an element; transparent black when there is none.
  Rgba ColourOf(const std::string& path, int occurrence = 0) const;
  // The path of the sprite painted in exactly this colour (alpha ignored);
  // "" when none.
  std::string ElementAt(Rgba colour) const;

 private:
  struct Override {
    std::string path;
    int occurrence, width, height;
  };
  std::vector<Override> m_overrides;
  std::vector<ProbeSprite> m_sprites;
};

}  // namespace skinpack
