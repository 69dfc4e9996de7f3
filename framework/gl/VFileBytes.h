#pragma once
// Whole-file reads for the loaders of this folder (pictures, packs). Files come
// from the data folder or the user and are untrusted: only regular files are
// read (a FIFO or device would block or never end), and never more than a cap.
// Any thread may call it; it keeps no state.
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the whole regular file at path into out. False (out empty) for a null
// path, a missing or non-regular file, a file larger than maxBytes or a read error.
bool VReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* out);
