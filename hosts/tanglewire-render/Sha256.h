// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 (FIPS 180-4), for fingerprints of rendered sample data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace twr {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t size);
  std::string hexDigest();  // finishes the hash; call once

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes hashed
};

}  // namespace twr
