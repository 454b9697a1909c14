// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableLfo.h"

#include <cmath>

TableLfo::TableLfo(float rate) : sampleRate(rate) {
  for (int i = 0; i < 257; ++i) table[i] = kLfoTriangle.table[i];
  setRate(1.0f);
}

// The fraction of a cycle per sample, times 2^32, computed in single
// precision, truncated to 64 bits, low 32 bits kept. A rate whose product is
// not a finite number inside the 64-bit range (a zero sample rate, NaN) would
// make the conversion undefined; such a rate stops the LFO instead.
void TableLfo::setRate(float hertz) {
  const float inc = 256.0f * hertz / sampleRate * 16777216.0f;
  int64_t whole = 0;
  if (std::isfinite(inc) && std::fabs(inc) < 9.2233715e18f) whole = static_cast<int64_t>(inc);
  increment = static_cast<uint32_t>(static_cast<uint64_t>(whole));
}
