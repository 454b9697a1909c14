// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

namespace {

// uniform()'s operations on every draw, at compile time (IEEE division and
// subtraction give the same bits there as at run time).
constexpr RandomSource::Values makeValues() {
  RandomSource::Values v{};
  for (int x = 0; x < 32768; ++x) v.value[x] = static_cast<float>(x % 10000) / 5000.0f - 1.0f;
  return v;
}

}  // namespace

constinit const RandomSource::Values RandomSource::values = makeValues();
