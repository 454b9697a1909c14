// SPDX-License-Identifier: GPL-3.0-or-later
// The musician's settings of one instance: the sustain pedal switch and the
// tuning, both off by default. The control side (editor, host's state and
// chunk calls: any non-audio thread, serialized by a mutex) prepares a
// tuning table and hands it to the audio thread through a triple buffer; the
// audio thread takes it between events and blocks without a lock or an
// allocation. MIDI Tuning Standard messages arrive on the audio thread and
// retune its live table in place; the result goes back the same way, so a
// saved chunk carries it.
//
// While any setting is on, the effect's program-chunks flag is set, so
// that hosts which save chunks only under that flag save the settings with
// the session; with everything off the flags are as they always were.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "MusicianBlock.h"
#include "MusicianSettings.h"
#include "Relaxed.h"
#include "TripleBuffer.h"
#include "TuningTable.h"

class MusicianState final : public MusicianSettings {
 public:
  static constexpr const char* kEqualName = "12-tone equal";

  // flags: the effect's flags word, whose program-chunks bit follows the
  // settings (null: none to keep).
  explicit MusicianState(int32_t* flags);

  // MusicianSettings (editor thread; any non-audio thread here).
  bool sustainPedal() const override { return sustain; }
  void setSustainPedal(bool on) override;
  const char* tuningName() const override;
  void useEqualTuning() override;
  bool loadScalaTuning(const char* path, char* message, int messageSize) override;

  // Control side, any non-audio thread.
  // A Scala tuning from its texts; false with a reason, the tuning kept.
  bool loadScalaText(std::string_view scl, std::string_view kbm, std::string_view fallbackName,
                     std::string& error);
  // The settings as a chunk carries them (program: the current one).
  MusicianRecord record(int32_t program) const;
  // Takes every setting of a record; false (nothing changed) when its
  // tuning does not load.
  bool apply(const MusicianRecord& record);
  void reset() { apply(MusicianRecord{}); }
  bool anyOn() const;

  // Audio thread.
  bool sustainOn() const { return sustain; }
  // The pedal switched from the audio thread (an LV2 host's parameter
  // message): no lock.
  void setSustainFromAudio(bool on);
  // Takes a tuning the control side published: true when the live table
  // changed.
  bool takeTuning();
  // One system-exclusive message: true when it retuned the live table.
  bool receiveSysex(const uint8_t* message, size_t size);
  const TuningTable& liveTable() const { return live; }

 private:
  struct ToAudio {
    TuningTable table;
    uint32_t serial;
  };
  struct FromAudio {
    TuningTable table;
    char name[17];
    uint32_t serial;  // the control side's tuning the messages retuned
  };
  void publishLocked();
  void takeAudioTuningLocked() const;
  void updateFlagLocked() const;

  void setChunkFlag(bool on) const;

  int32_t* flags;
  Relaxed<bool> sustain{false};
  mutable Relaxed<bool> tuningOn{false};  // the current tuning is not the equal one
  mutable std::mutex mutex;
  mutable MusicianRecord current;  // the tuning part; sustain is above
  uint32_t serial = 0;
  mutable char editorName[64] = {};
  TripleBuffer<ToAudio> toAudio;
  mutable TripleBuffer<FromAudio> fromAudio;
  // The audio thread's.
  TuningTable live{};
  uint32_t liveSerial = 0;
};
