#include "tools/skinpack/SkinPack.h"

#include <fstream>

namespace skinpack {
namespace {

// The last number for which ProbeColour stays in a byte without wrapping is 79: r = 16 + 237 = 253
// and g = 240 - 237 = 3. At 80, r would be 256 and wrap to 0.
constexpr size_t kProbeColours = 80;

bool WriteText(const std::string& path, const std::string& text, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a full disk shows up in the test below. A failed open leaves
  // the stream in a failed state and ends there too.
  out.close();
  if (!out) {
    *error = path + ": cannot be written";
    return false;
  }
  return true;
}

// sprites must hold one picture per sprite element in manifest order, since beside is built by the
// same walk and matched by index. The picture is written before the text, so a failure in between
// leaves a new PNG without its text. rects may be null.
bool WriteForm(const SkinManifest& manifest, const SkinForm& form, const std::vector<SkinImage>& sprites,
               const std::string& outFolder, const std::string& xmlFile, const std::string& pngFile,
               std::vector<SpriteRect>* rects, std::string* error) {
  std::vector<bool> beside;
  for (const SkinElement& e : manifest.Elements())
    if (e.kind == SkinElement::Kind::Sprite) beside.push_back(e.beside);
  SkinAtlas atlas;
  if (!atlas.Pack(sprites, beside, error)) return false;
  if (!atlas.Picture().WritePng(outFolder + "/" + pngFile, error)) return false;
  if (rects) *rects = atlas.Rects();
  return WriteText(outFolder + "/" + xmlFile, SkinAtlas::TaggedText(manifest, form, atlas.Rects()), error);
}

}  // namespace

// Sprite 3 with source up/corner.svg gives 3_corner.png. The number keeps apart sprites that share
// a source or a file name. The name comes from the element's main source even where a form draws
// another SVG.
std::string RasterName(size_t spriteIndex, const SkinElement& sprite) {
  std::string stem = sprite.source;
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".svg") == 0) stem.resize(stem.size() - 4);
  size_t slash = stem.rfind('/');
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  return std::to_string(spriteIndex) + "_" + stem + ".png";
}

bool PackForm(const SkinManifest& manifest, const SkinForm& form, const std::string& spriteFolder,
              const std::string& outFolder, std::string* error) {
  std::vector<SkinImage> sprites;
  for (const SkinElement& e : manifest.Elements()) {
    if (e.kind != SkinElement::Kind::Sprite) continue;
    // The count of sprites read so far is the sprite number, because other kinds of element are
    // skipped above.
    std::string path = spriteFolder + "/" + RasterName(sprites.size(), e);
    SkinImage sprite;
    if (!sprite.ReadPng(path, error)) return false;
    int w = 0, h = 0;
    SkinManifest::SpriteSize(e, form, &w, &h);
    if (sprite.Width() != w || sprite.Height() != h) {
      *error = path + ": " + std::to_string(sprite.Width()) + "x" + std::to_string(sprite.Height()) +
               " where the manifest gives " + std::to_string(w) + "x" + std::to_string(h);
      return false;
    }
    sprites.push_back(std::move(sprite));
  }
  return WriteForm(manifest, form, sprites, outFolder, form.xmlFile, form.pngFile, nullptr, error);
}

Rgba ProbeColour(size_t i) {
  // b takes steps of 37 that wrap within 64 to 191: for i = 5, 185 mod 128 = 57 gives 121. r and g
  // alone already tell the sprites apart.
  return {uint8_t(16 + 3 * i), uint8_t(240 - 3 * i), uint8_t(64 + (37 * i) % 128), 255};
}

void ProbeSkin::OverrideSize(const std::string& path, int occurrence, int width, int height) {
  m_overrides.push_back({path, occurrence, width, height});
}

bool ProbeSkin::Write(const std::string& manifestPath, const std::string& formName,
                      const std::string& outFolder, std::string* error, const std::string& xmlFile,
                      const std::string& pngFile) {
  SkinManifest manifest;
  if (!manifest.Load(manifestPath, error)) return false;
  const SkinForm* form = manifest.FindForm(formName);
  if (!form) {
    *error = manifestPath + ": no form " + formName;
    return false;
  }
  // Pointers returned by Find before this call no longer hold.
  m_sprites.clear();
  std::vector<SkinImage> pictures;
  for (const SkinElement& e : manifest.Elements()) {
    if (e.kind != SkinElement::Kind::Sprite) continue;
    ProbeSprite s;
    s.path = SkinManifest::JoinPath(e);
    // Adds 1 for each earlier sprite with the same path, so three rows/row sprites get 0, 1 and 2.
    // Elements of other kinds do not count.
    for (const ProbeSprite& earlier : m_sprites) s.occurrence += earlier.path == s.path;
    s.colour = ProbeColour(m_sprites.size());
    SkinManifest::SpriteSize(e, *form, &s.width, &s.height);
    // The loop runs on after a match, so the latest override for a sprite wins. Overrides stay in
    // force for later calls of Write.
    for (const Override& o : m_overrides)
      if (o.path == s.path && o.occurrence == s.occurrence) s.width = o.width, s.height = o.height;
    pictures.emplace_back(s.width, s.height, s.colour);
    m_sprites.push_back(s);
  }
  if (m_sprites.size() > kProbeColours) {
    *error = manifestPath + ": too many sprites for distinct probe colours";
    return false;
  }
  std::vector<SpriteRect> rects;
  if (!WriteForm(manifest, *form, pictures, outFolder, xmlFile.empty() ? form->xmlFile : xmlFile,
                 pngFile.empty() ? form->pngFile : pngFile, &rects, error))
    return false;
  // Rectangles exist once both files are written; after a failed Write they are still all zero.
  for (size_t i = 0; i < rects.size(); ++i) m_sprites[i].rect = rects[i];
  return true;
}

const ProbeSprite* ProbeSkin::Find(const std::string& path, int occurrence) const {
  for (const ProbeSprite& s : m_sprites)
    if (s.path == path && s.occurrence == occurrence) return &s;
  return nullptr;
}

Rgba ProbeSkin::ColourOf(const std::string& path, int occurrence) const {
  const ProbeSprite* s = Find(path, occurrence);
  return s ? s->colour : Rgba{};
}

// Unpainted black finds nothing, because r is at least 16 in the probe colours Write accepts.
std::string ProbeSkin::ElementAt(Rgba c) const {
  for (const ProbeSprite& s : m_sprites)
    if (s.colour.r == c.r && s.colour.g == c.g && s.colour.b == c.b) return s.path;
  return "";
}

}  // namespace skinpack
