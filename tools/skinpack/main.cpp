// skinpack MANIFEST FORM SPRITE_FOLDER OUT_FOLDER
//   packs the sprites that rsvg-convert drew for one form of a skin into the
//   form's picture and tagged text (see SkinPack.h);
// skinpack --picture IN.png OUT.vpg
//   writes a plain picture as 8-bit RGBA, the layout the client reads
//   pixels from (rsvg-convert drops the alpha of an opaque picture).
#include "tools/skinpack/SkinPack.h"

#include <cstdio>
#include <string>

namespace {

int Picture(const char* in, const char* out) {
  skinpack::SkinImage image;
  std::string error;
  if (!image.ReadPng(in, &error) || !image.WritePng(out, &error)) {
    std::fprintf(stderr, "skinpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--picture") return Picture(argv[2], argv[3]);
  if (argc != 5) {
    std::fprintf(stderr, "usage: skinpack MANIFEST FORM SPRITE_FOLDER OUT_FOLDER\n"
                         "       skinpack --picture IN.png OUT.vpg\n");
    return 2;
  }
  skinpack::SkinManifest manifest;
  std::string error;
  if (!manifest.Load(argv[1], &error)) {
    std::fprintf(stderr, "skinpack: %s\n", error.c_str());
    return 1;
  }
  const skinpack::SkinForm* form = manifest.FindForm(argv[2]);
  if (!form) {
    std::fprintf(stderr, "skinpack: %s has no form %s\n", argv[1], argv[2]);
    return 1;
  }
  if (!skinpack::PackForm(manifest, *form, argv[3], argv[4], &error)) {
    std::fprintf(stderr, "skinpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
