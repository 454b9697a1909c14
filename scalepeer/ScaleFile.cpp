// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleFile.h"

#include <cstring>

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void parseScaleLine(const char* line, size_t length, ScaleEntry& e) {
  clearScaleEntry(e);
  size_t pos = 0;
  int sum = 0;
  for (int j = 0; j < kScaleSteps; ++j) {
    // Leading digits of the token; what follows them up to the next space
    // does not count.
    int value = 0;
    while (pos < length && isDigit(line[pos])) {
      value = value * 10 + (line[pos] - '0');
      if (value > kMaxStepValue) value = kMaxStepValue;
      ++pos;
    }
    sum += value;
    e.steps[j] = sum;
    while (pos < length && line[pos] != ' ') ++pos;
    while (pos < length && line[pos] == ' ') ++pos;
    if (pos >= length || !isDigit(line[pos])) break;
  }
  // The rest of the line, trailing spaces included, is the name.
  size_t n = length - pos;
  if (n > kScaleNameSize - 1) n = kScaleNameSize - 1;
  std::memcpy(e.name, line + pos, n);
  e.name[n] = 0;
}

void ScaleFileReader::endLine() {
  if (length > 0 && isDigit(line[0])) {
    if (valid < numSlots) parseScaleLine(line, static_cast<size_t>(length), slots[valid]);
    ++valid;
  }
  length = 0;
}

void ScaleFileReader::feed(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    char c = data[i];
    // Text mode: CR LF reads as LF.
    if (pendingCR) {
      pendingCR = false;
      if (c != '\n' && length < kMaxScaleLine) line[length++] = '\r';
    }
    if (c == '\r') {
      pendingCR = true;
      continue;
    }
    if (c == '\n') {
      endLine();
      continue;
    }
    if (length < kMaxScaleLine) line[length++] = c;  // longer lines are cut
  }
}

void ScaleFileReader::finish() {
  if (pendingCR && length < kMaxScaleLine) line[length++] = '\r';
  pendingCR = false;
  if (length > 0) endLine();
}

int readScaleFile(std::FILE* file, ScaleEntry* slots, int numSlots) {
  ScaleFileReader reader(slots, numSlots);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) reader.feed(buf, n);
  reader.finish();
  return reader.validLines();
}
