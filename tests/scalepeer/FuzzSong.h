// SPDX-License-Identifier: GPL-3.0-or-later
// The song the Tonalink fuzzers play an input in: message boxes answered at
// once, no program folder to find files in, three target machines (one
// with tracks and attributes, a chord machine, one without tracks). What
// the input made the machines report is dropped when the song ends.
#pragma once

#include "FakeHost.h"
#include "Windows.h"

struct FuzzSong {
  FuzzSong() {
    static bool once = [] {
      twSetMessageBoxSink(quietBox, nullptr);
      twSetHostProgramDir("/nonexistent-tonalink-fuzz");
      return true;
    }();
    (void)once;
    host.addTarget("Synth", kGenericInfo);
    host.addTarget("Chord", kChordInfo);
    host.addTarget("Mono", kNoTracksInfo);
  }
  ~FuzzSong() {
    twTakeMessageBoxes();
    twTakeDebugOutput();
  }
  FuzzSong(const FuzzSong&) = delete;
  FuzzSong& operator=(const FuzzSong&) = delete;

  FakeHost host;

 private:
  static int quietBox(void*, const char*, const char*, UINT) { return IDOK; }
};
