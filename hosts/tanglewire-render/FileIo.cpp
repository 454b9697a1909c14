// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace twr {

// Moves whole files between disk and a byte vector, reporting failure as false with a text in
// error.
bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  size_t got;
  bool tooLarge = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    // Checked after each chunk, so an oversized file is given up at most one 64 KiB chunk past the
    // limit; exactly `limit` bytes still pass.
    if (bytes.size() > limit) {
      tooLarge = true;
      break;
    }
  }
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) {
    error = "cannot read " + path;
    return false;
  }
  if (tooLarge) {
    error = path + ": file larger than " + std::to_string(limit >> 20) + " MiB";
    return false;
  }
  return true;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // An empty vector counts as success and leaves an empty file. Closing is checked too, since
  // buffered bytes may fail only there.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace twr
