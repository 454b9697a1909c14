// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "MidiFile.h"
#include "SmfBuilder.h"

using namespace twtest;
using twr::MidiSong;
using twr::TempoMap;

namespace {

// EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
// After a failed parse the song still comes back, so callers assert the event count before they
// index into it.
MidiSong parseOk(const Bytes& b) {
  MidiSong song;
  std::string error;
  EXPECT_TRUE(twr::parseMidi(b.data(), b.size(), song, error)) << error;
  return song;
}

// The mirror of parseOk: the parse has to fail, and the reason is handed back for the caller to
// search. An unexpected success is recorded as a failure here, but the test goes on.
std::string parseError(const Bytes& b) {
  MidiSong song;
  std::string error;
  EXPECT_FALSE(twr::parseMidi(b.data(), b.size(), song, error));
  return error;
}

}  // namespace

TEST(MidiFile, FormatZeroWithRunningStatusAndEveryMessageLength) {
  Track t;
  t.ev(0, {0x90, 60, 100})
      .ev(10, {62, 90})        // running status: note on
      .ev(0, {0xC3, 5})        // program change: one data byte
      .ev(5, {7})              // running status with one data byte
      .ev(5, {0xE1, 0, 64})
      .ev(1, {0x80, 60, 0})
      .end(4);
  const MidiSong song = parseOk(smf(0, 96, {t}));
  EXPECT_EQ(song.format, 0);
  EXPECT_EQ(song.ticksPerQuarter, 96);
  // Fatal, since the loop below indexes six events.
  ASSERT_EQ(song.events.size(), 6u);
  // Running sums of the delta times: 0, 0+10, 10+0, 10+5, 15+5, 20+1.
  const uint64_t ticks[] = {0, 10, 10, 15, 20, 21};
  const int sizes[] = {3, 3, 2, 2, 3, 3};
  // Events sent under running status must come out with the status byte filled in, so entries 1
  // and 3 repeat the status before them.
  const int status[] = {0x90, 0x90, 0xC3, 0xC3, 0xE1, 0x80};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(song.events[i].tick, ticks[i]) << i;
    EXPECT_EQ(song.events[i].size, sizes[i]) << i;
    EXPECT_EQ(song.events[i].bytes[0], status[i]) << i;
  }
  EXPECT_EQ(song.events[1].bytes[1], 62);
  EXPECT_EQ(song.events[3].bytes[1], 7);
  // The end-of-track event's own delta counts: 21 + 4 = 25, later than the last message.
  EXPECT_EQ(song.endTick, 25u);
}

TEST(MidiFile, FormatOneMergesTracksByTimeKeepingTrackOrderForTies) {
  Track tempo;
  tempo.tempo(0, 250000).end();
  Track a, b;
  a.ev(0, {0x90, 60, 1}).ev(20, {0x90, 61, 1}).end();
  b.ev(10, {0x91, 70, 1}).ev(10, {0x91, 71, 1}).end(100);
  const MidiSong song = parseOk(smf(1, 480, {tempo, a, b}));
  // The tempo-only track counts as a track although it adds nothing to the events.
  EXPECT_EQ(song.trackCount, 3);
  ASSERT_EQ(song.events.size(), 4u);
  EXPECT_EQ(song.events[0].bytes[1], 60);
  EXPECT_EQ(song.events[1].bytes[1], 70);
  EXPECT_EQ(song.events[2].bytes[1], 61);  // tick 20 in track 1 before track 2
  EXPECT_EQ(song.events[3].bytes[1], 71);
  // Track indices start at 0 with the tempo track, so track a is 1.
  EXPECT_EQ(song.events[2].track, 1u);
  // The longest track decides: b ends at 10 + 10 + 100 = 120, a already at 20.
  EXPECT_EQ(song.endTick, 120u);
  ASSERT_EQ(song.tempos.size(), 1u);
  EXPECT_EQ(song.tempos[0].microsPerQuarter, 250000u);
}

// Meta events are skipped; an F0 system-exclusive event is kept whole (F0
// and its bytes), an F7 packet skipped; both cancel running status.
TEST(MidiFile, MetaSkippedSysExKeptAndBothCancelRunningStatus) {
  Track ok;
  ok.ev(0, {0x90, 60, 1})
      .ev(0, {0xFF, 0x03, 3, 'a', 'b', 'c'})
      .ev(0, {0xF0, 2, 0x7E, 0xF7})
      .ev(0, {0xF7, 1, 0x01})
      .ev(0, {0x90, 61, 1})
      .end();
  const MidiSong song = parseOk(smf(0, 96, {ok}));
  ASSERT_EQ(song.events.size(), 3u);
  // A size of 0 marks an event whose data is in sysex instead of bytes. The length byte 2 from the
  // file is not part of the kept data.
  EXPECT_EQ(song.events[1].size, 0u);
  EXPECT_EQ(song.events[1].sysex, (std::vector<uint8_t>{0xF0, 0x7E, 0xF7}));
  EXPECT_EQ(song.events[2].bytes[1], 61);

  Track bad;
  // After the empty text event, 61 would be a valid running-status note if the 0x90 were still in
  // force.
  bad.ev(0, {0x90, 60, 1}).ev(0, {0xFF, 0x01, 0}).ev(0, {61, 1}).end();
  EXPECT_NE(parseError(smf(0, 96, {bad})).find("data byte without a status"), std::string::npos);
}

TEST(MidiFile, UnknownChunksAreSkippedAndMissingEndOfTrackIsTolerated) {
  Track t;
  t.ev(3, {0x90, 60, 1});
  Bytes file = smf(0, 96, {});
  // Byte 11 is the low byte of the header's track count. The unknown chunk must not use up that
  // one track.
  file[11] = 1;  // one track, which follows an unknown chunk
  append(file, {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 9, 9});
  const Bytes c = t.chunk();
  file.insert(file.end(), c.begin(), c.end());
  const MidiSong song = parseOk(file);
  ASSERT_EQ(song.events.size(), 1u);
  // With no end-of-track event, the end falls on the last event's tick.
  EXPECT_EQ(song.endTick, 3u);
}

TEST(MidiFile, TicksBecomeFramesThroughTempoChanges) {
  // 96 ticks per quarter; 120 bpm, then 60 bpm from tick 192, then 240 bpm from tick 288.
  Track t;
  // Deltas again: the changes land on ticks 192 and 288, the end on 384. Nothing is set at tick 0,
  // so the standard's default of 120 bpm applies until 192.
  t.tempo(192, 1000000).tempo(96, 250000).end(96);
  const MidiSong song = parseOk(smf(0, 96, {t}));
  const TempoMap map(song, 44100);
  const struct {
    uint64_t tick;
    uint64_t frame;
  } cases[] = {
      {0, 0},       {1, 229},  // 1/192 s = 229.6875 frames: rounded down
      {48, 11025},  {192, 44100}, {240, 66150}, {288, 88200}, {384, 99225},
  };
  for (const auto& c : cases) EXPECT_EQ(map.frameAt(c.tick), c.frame) << c.tick;
  // 1 s for two quarters at 120 bpm, 1 s for one at 60, and 0.25 s for one at 240.
  EXPECT_DOUBLE_EQ(map.secondsAt(384), 2.25);
  EXPECT_EQ(TempoMap(song, 48000).frameAt(240), 72000u);
}

TEST(MidiFile, TwoTempoChangesAtOneTickTheLaterWins) {
  Track t;
  t.tempo(0, 1000000).tempo(0, 500000).end(96);
  const MidiSong song = parseOk(smf(0, 96, {t}));
  // One quarter at 500000 microseconds is 500 frames at 1000 Hz; had the first tempo won, it would
  // be 1000.
  EXPECT_EQ(TempoMap(song, 1000).frameAt(96), 500u);
}

TEST(MidiFile, SmpteDivision) {
  Track t;
  t.ev(1000, {0x90, 60, 1}).end();
  // 25 frames per second, 40 ticks per frame: 1000 ticks per second.
  const MidiSong song = parseOk(smf(0, (0x100 - 25) << 8 | 40, {t}));
  EXPECT_TRUE(song.smpte);
  EXPECT_EQ(TempoMap(song, 44100).frameAt(1000), 44100u);
  const MidiSong drop = parseOk(smf(0, (0x100 - 29) << 8 | 100, {t}));
  // A rate byte of 29 means 30000/1001 in practice, about 2997 ticks per second here, so 1000
  // ticks last 1000/2997 s. A plain 30 would give 9990 frames.
  EXPECT_EQ(TempoMap(drop, 29970).frameAt(1000), 10000u);  // 29.97 fps
}

TEST(MidiFile, CorruptAndTruncatedFilesAreRefusedWithAReason) {
  Track good;
  good.ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).end();
  // Each damaged file below is a copy of this one with a single defect. The offsets follow the
  // 14-byte header: format at 8-9, track count at 10-11, division at 12-13, then the track's tag
  // and its length at 18-21.
  const Bytes valid = smf(0, 96, {good});

  Bytes cutInTrack(valid.begin(), valid.end() - 3);
  Bytes cutInHeader(valid.begin(), valid.begin() + 10);
  Bytes shortChunk = valid;  // a track declaring more bytes than follow
  // 0x40 declares 64 bytes where the track has only 12.
  shortChunk[21] = 0x40;
  Bytes missingTrack = valid;
  missingTrack[11] = 2;
  Bytes format2 = valid;
  format2[9] = 2;
  Bytes noTracks = valid;
  noTracks[11] = 0;
  Bytes zeroDivision = valid;
  zeroDivision[12] = zeroDivision[13] = 0;

  Track longVarLen, badData, badStatus, tempoLength, tempoZero, cutMessage, orphanData;
  // Assigning body replaces everything ev wrote, its delta included, so the track opens with a
  // delta time whose fourth byte still has the continuation bit set.
  longVarLen.ev(0, {}).body = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1};
  badData.ev(0, {0x90, 0x80, 1});
  badStatus.ev(0, {0xF4});
  tempoLength.ev(0, {0xFF, 0x51, 2, 1, 2});
  tempoZero.tempo(0, 0);
  // A note on needs two data bytes, and the track stops after one.
  cutMessage.ev(0, {0x90, 60});
  orphanData.ev(0, {60, 1});

  const struct {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"empty", {}, "not a Standard MIDI File"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "no MThd"},
      {"header cut", cutInHeader, "not a Standard MIDI File"},
      {"track body cut", cutInTrack, "truncated"},
      {"chunk past end", shortChunk, "truncated"},
      {"fewer tracks than declared", missingTrack, "1 of 2 tracks"},
      {"format 2", format2, "format 2"},
      {"no tracks", noTracks, "no tracks"},
      {"zero division", zeroDivision, "division"},
      {"5-byte number", smf(0, 96, {longVarLen}), "longer than 4 bytes"},
      {"data byte > 127", smf(0, 96, {badData}), "above 127"},
      {"system status", smf(0, 96, {badStatus}), "unexpected status byte 0xF4"},
      {"tempo length", smf(0, 96, {tempoLength}), "tempo event of length 2"},
      {"tempo zero", smf(0, 96, {tempoZero}), "tempo of zero"},
      {"message cut", smf(0, 96, {cutMessage}), "cut short"},
      {"data first", smf(0, 96, {orphanData}), "without a status"},
  };
  // Only a fragment of each message is matched, which ties a case to its own reason for refusal
  // and not merely to some failure.
  for (const auto& c : cases) {
    const std::string error = parseError(c.file);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(MidiFile, ShippedPhrasesParse) {
  for (const char* path : {TW_DEMO_PHRASE, TW_GOLDEN_PHRASE}) {
    MidiSong song;
    std::string error;
    // Fatal, as the count below means nothing for a file that did not load.
    ASSERT_TRUE(twr::readMidiFile(path, song, error)) << error;
    EXPECT_GT(song.events.size(), 20u) << path;
  }
  MidiSong song;
  std::string error;
  EXPECT_FALSE(twr::readMidiFile("/nonexistent/song.mid", song, error));
  // The reason has to name the path that could not be opened.
  EXPECT_NE(error.find("cannot open /nonexistent/song.mid"), std::string::npos) << error;
}
