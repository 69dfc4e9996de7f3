// skinpack MANIFEST FORM SPRITE_FOLDER OUT_FOLDER
// Packs the sprites that rsvg-convert drew for one form of a skin into the
// form's picture and tagged text (see SkinPack.h).
#include "tools/skinpack/SkinPack.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: skinpack MANIFEST FORM SPRITE_FOLDER OUT_FOLDER\n");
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
