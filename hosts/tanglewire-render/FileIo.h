// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes with one-line error texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twr {

// Fails when the file cannot be read or holds more than `limit` bytes.
bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                   std::string& error);
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string& error);

}  // namespace twr
