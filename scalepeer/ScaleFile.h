// SPDX-License-Identifier: GPL-3.0-or-later
// Reader of the scale library: one scale per line that starts with a digit,
// step sizes separated by spaces, then the name.
#pragma once

#include <cstddef>
#include <cstdio>

#include "ScaleEntry.h"

inline constexpr int kMaxScaleLine = 1007;   // longer lines are cut here
inline constexpr int kMaxStepValue = 65535;  // larger numbers count as this

// Parses one line (no line end) into e; the line must start with a digit.
void parseScaleLine(const char* line, size_t length, ScaleEntry& e);

// Reads lines from a byte stream. Every line that starts with a digit fills
// the next slot; lines past the last slot are dropped. Returns how many
// lines started with a digit.
class ScaleFileReader {
public:
  ScaleFileReader(ScaleEntry* slots, int numSlots) : slots(slots), numSlots(numSlots) {}
  void feed(const char* data, size_t size);
  void finish();  // ends the last line
  int validLines() const { return valid; }

private:
  void endLine();
  ScaleEntry* slots;
  int numSlots;
  int valid = 0;
  int length = 0;
  bool pendingCR = false;
  char line[kMaxScaleLine + 1];
};

// Reads a whole open file; returns the number of lines starting with a digit.
int readScaleFile(std::FILE* file, ScaleEntry* slots, int numSlots);
