// SPDX-License-Identifier: GPL-3.0-or-later
#include "MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FileIo.h"

namespace twr {
namespace {

// Turns the bytes of a Standard MIDI File into a MidiSong and maps its ticks to sample frames or
// seconds. parseMidi checks the header and gives each MTrk body to a TrackReader, which appends
// events and tempo changes straight to the shared song; sorting then merges the tracks into one
// timeline. TempoMap is built from the finished song and needs its tempos in tick order. A failed
// parse returns false with a message and may leave the song partly filled.
uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

std::string at(size_t offset) { return " at byte " + std::to_string(offset); }

// Walks one MTrk body; `base` is the body's offset in the file, for messages.
class TrackReader {
 public:
  // Keeps only a pointer to the bytes and a reference to the song, so both must outlive the
  // reader.
  TrackReader(const uint8_t* body, size_t size, size_t base, uint32_t track, MidiSong& song)
      : p_(body), size_(size), base_(base), track_(track), song_(song) {}

  bool run(std::string& error) {
    uint64_t tick = 0;
    uint8_t running = 0;
    while (pos_ < size_) {
      uint32_t delta = 0;
      if (!readVarLen(delta, error)) return false;
      // Deltas count from the previous event of the same track, so the sum is the absolute tick
      // that sorting across tracks needs.
      tick += delta;
      if (pos_ >= size_) return fail("event missing after its delta time", error);
      uint8_t status = p_[pos_];
      // In 90 3C 64 00 3E 64 the second event starts with 3E, which is below 0x80, so it reuses
      // status 90 and 3E stays unread as its first data byte.
      if (status & 0x80) {
        ++pos_;
      } else if (running) {
        status = running;  // running status: the byte is already data
      } else {
        return fail("data byte without a status", error);
      }

      if (status < 0xF0) {
        // The mask drops the channel and the bit that tells 0xC0 from 0xD0: C5 and D2 both give
        // C0, E0 stays E0 and takes two bytes.
        const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;  // 0xC0, 0xD0: one byte
        // pos_ never passes size_, so this subtraction cannot wrap; comparing with what is left
        // also avoids overflow in pos_ + length.
        if (size_ - pos_ < size_t(dataBytes)) return fail("message cut short", error);
        MidiEvent ev;
        ev.tick = tick;
        ev.track = track_;
        ev.bytes[0] = status;
        for (int i = 0; i < dataBytes; ++i) {
          const uint8_t b = p_[pos_ + i];
          if (b & 0x80) return fail("data byte above 127", error);
          ev.bytes[1 + i] = b;
        }
        ev.size = uint8_t(1 + dataBytes);
        pos_ += dataBytes;
        song_.events.push_back(ev);
        running = status;
      } else if (status == 0xF0 || status == 0xF7) {
        uint32_t length = 0;
        if (!readVarLen(length, error)) return false;
        if (size_ - pos_ < length) return fail("system-exclusive event cut short", error);
        if (status == 0xF0) {  // F7 packets (continuations, escapes) are skipped
          MidiEvent ev;
          ev.tick = tick;
          ev.track = track_;
          // The length in the file does not count the F0 byte, so it is put back in front of the
          // data.
          ev.sysex.push_back(0xF0);
          ev.sysex.insert(ev.sysex.end(), p_ + pos_, p_ + pos_ + length);
          song_.events.push_back(std::move(ev));
        }
        pos_ += length;
        running = 0;  // system-exclusive and meta events cancel running status
      } else if (status == 0xFF) {
        if (pos_ >= size_) return fail("meta event cut short", error);
        const uint8_t type = p_[pos_++];
        uint32_t length = 0;
        if (!readVarLen(length, error)) return false;
        if (size_ - pos_ < length) return fail("meta event cut short", error);
        const uint8_t* data = p_ + pos_;
        pos_ += length;
        running = 0;
        if (type == 0x2F) {  // end of track: anything after it is ignored
          // The song ends with its longest track, hence the maximum over all tracks.
          song_.endTick = std::max(song_.endTick, tick);
          return true;
        }
        if (type == 0x51) {
          if (length != 3) return fail("tempo event of length " + std::to_string(length), error);
          // Microseconds per quarter note, high byte first: 07 A1 20 is 500000.
          const uint32_t micros = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
          // With zero, all ticks after the change would fall on the same moment.
          if (micros == 0) return fail("tempo of zero", error);
          song_.tempos.push_back({tick, micros});
        }
      } else {
        return fail("unexpected status byte " + hex(status), error);
      }
    }
    // A track without its end-of-track event ends with its last event.
    song_.endTick = std::max(song_.endTick, tick);
    return true;
  }

 private:
  static std::string hex(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
  }

  // Seven bits per byte, high bits first, with the top bit set on all but the last: 81 48 gives 1
  // * 128 + 72 = 200. Four bytes make at most 28 bits, so the value cannot overflow.
  bool readVarLen(uint32_t& value, std::string& error) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= size_) return fail("variable-length number cut short", error);
      const uint8_t b = p_[pos_++];
      value = (value << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return fail("variable-length number longer than 4 bytes", error);
  }

  bool fail(const std::string& what, std::string& error) const {
    // Tracks are counted from 1 in messages, and the offset is that of the read position within
    // the whole file. Returning false lets callers fail in one statement.
    error = "track " + std::to_string(track_ + 1) + ": " + what + at(base_ + pos_);
    return false;
  }

  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  size_t base_;
  uint32_t track_;
  MidiSong& song_;
};

}  // namespace

bool parseMidi(const uint8_t* data, size_t size, MidiSong& song, std::string& error) {
  song = MidiSong{};
  if (size > kMaxMidiFileBytes) {
    error = "file larger than " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB";
    return false;
  }
  // 14 bytes are the 8-byte chunk head plus the three 16-bit fields read below; testing the size
  // first keeps memcmp within the data.
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) {
    error = "not a Standard MIDI File (no MThd header)";
    return false;
  }
  const uint32_t headerLength = be32(data + 4);
  // Headers longer than 6 bytes are accepted, and their extra bytes are skipped when the first
  // chunk is located.
  if (headerLength < 6 || headerLength > size - 8) {
    error = "header chunk of length " + std::to_string(headerLength);
    return false;
  }
  song.format = be16(data + 8);
  const int declaredTracks = be16(data + 10);
  const uint16_t division = be16(data + 12);
  if (song.format == 2) {
    error = "format 2 (independent sequences) is not supported";
    return false;
  }
  if (song.format > 2) {
    error = "unknown format " + std::to_string(song.format);
    return false;
  }
  if (declaredTracks == 0) {
    error = "header declares no tracks";
    return false;
  }
  if (division & 0x8000) {
    // The high byte is the negative frame rate: division E7 28 gives -(-25) = 25 frames per second
    // with 40 ticks each.
    const int fps = -int(int8_t(division >> 8));
    song.smpte = true;
    song.ticksPerFrame = division & 0xFF;
    switch (fps) {
      case 24: song.framesPerSecondX100 = 2400; break;
      case 25: song.framesPerSecondX100 = 2500; break;
      // 29 stands for the 29.97 rate, which is why rates are kept in hundredths.
      case 29: song.framesPerSecondX100 = 2997; break;
      case 30: song.framesPerSecondX100 = 3000; break;
      default:
        error = "SMPTE division with " + std::to_string(fps) + " frames per second";
        return false;
    }
    if (song.ticksPerFrame == 0) {
      error = "SMPTE division with 0 ticks per frame";
      return false;
    }
  } else {
    song.ticksPerQuarter = division;
    if (division == 0) {
      error = "division of 0 ticks per quarter note";
      return false;
    }
  }

  size_t pos = 8 + headerLength;
  // Only MTrk chunks count towards the declared number, and whatever follows the last declared
  // track is not read.
  while (song.trackCount < declaredTracks) {
    if (size - pos < 8) {
      error = "file ends after " + std::to_string(song.trackCount) + " of " +
              std::to_string(declaredTracks) + " tracks (truncated)";
      return false;
    }
    const uint32_t length = be32(data + pos + 4);
    // Keeps pos at or below size after the step at the end of the loop, which the unsigned
    // subtractions rely on.
    if (length > size - pos - 8) {
      error = "chunk at byte " + std::to_string(pos) + " runs past the end of the file (truncated)";
      return false;
    }
    const bool isTrack = std::memcmp(data + pos, "MTrk", 4) == 0;
    if (isTrack) {
      TrackReader reader(data + pos + 8, length, pos + 8, uint32_t(song.trackCount), song);
      if (!reader.run(error)) return false;
      ++song.trackCount;
    }  // chunks of other types are skipped, as readers must
    pos += 8 + size_t(length);
  }

  // Merge the tracks: stable, so equal ticks keep track order, then file order.
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  // Stability matters here too: TempoMap lets the last of several changes at one tick win.
  std::stable_sort(song.tempos.begin(), song.tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  return true;
}

bool readMidiFile(const std::string& path, MidiSong& song, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, kMaxMidiFileBytes, bytes, error)) return false;
  std::string why;
  if (!parseMidi(bytes.data(), bytes.size(), song, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

TempoMap::TempoMap(const MidiSong& song, int sampleRate)
    : smpte_(song.smpte),
      ticksPerQuarter_(song.ticksPerQuarter),
      framesPerSecondX100_(song.framesPerSecondX100),
      ticksPerFrame_(song.ticksPerFrame),
      rate_(sampleRate) {
  // 500000 microseconds per quarter (120 beats per minute) hold until the first tempo event. This
  // entry at tick 0 also means the list is never empty.
  segments_.push_back({0, 0, 500000});
  for (const TempoChange& t : song.tempos) {
    Segment& last = segments_.back();
    // Times are kept as ticks times microseconds, undivided, so no rounding builds up from segment
    // to segment. With 480 ticks per quarter, a change at tick 480 starts at 480 * 500000 =
    // 240000000.
    const UInt128 start = last.scaledStart + UInt128(t.tick - last.tick) * last.microsPerQuarter;
    if (t.tick == last.tick) {
      last.microsPerQuarter = t.microsPerQuarter;  // the later change at one tick wins
    } else {
      segments_.push_back({t.tick, start, t.microsPerQuarter});
    }
  }
}

UInt128 TempoMap::scaledTime(uint64_t tick) const {
  // Finds the first segment that starts after the tick; the one before it holds the tick. Segment
  // 0 starts at tick 0, so there is one to step back to.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](uint64_t t, const Segment& s) { return t < s.tick; });
  const Segment& s = *(it - 1);
  return s.scaledStart + UInt128(tick - s.tick) * s.microsPerQuarter;
}

uint64_t TempoMap::frameAt(uint64_t tick) const {
  if (smpte_) {
    // seconds = tick / (fps * ticksPerFrame), fps given in hundredths
    const UInt128 num = UInt128(tick) * unsigned(rate_) * 100u;
    return (num / (uint64_t(framesPerSecondX100_) * unsigned(ticksPerFrame_))).lo;
  }
  const UInt128 num = scaledTime(tick) * unsigned(rate_);
  // The single division rounds down to a whole frame. A scaled time of 720000000 at 48000 Hz and
  // 480 ticks per quarter gives frame 72000.
  const UInt128 frame = num / (uint64_t(1000000u) * unsigned(ticksPerQuarter_));
  // A frame number too large for 64 bits becomes the largest value instead of wrapping to an early
  // one.
  return frame.fitsIn64() ? frame.lo : UINT64_MAX;
}

double TempoMap::secondsAt(uint64_t tick) const {
  if (smpte_) return double(tick) * 100.0 / (double(framesPerSecondX100_) * ticksPerFrame_);
  return scaledTime(tick).toDouble() / (1e6 * ticksPerQuarter_);
}

}  // namespace twr
