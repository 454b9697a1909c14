// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's effect class: the glue between the host interface and
// the engine. It owns the bank of programs and the engine, answers the
// host's identity and capability queries, turns parameter values into engine
// settings, and hands audio blocks and MIDI to the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "AudioEffectX.h"
#include "MusicianState.h"
#include "SynthEngine.h"
#include "SynthProgram.h"

constexpr int32_t kUniqueId = vst2::fourCC('T', 'G', 'W', 'R');
constexpr int kNumInputs = 2;
constexpr int kNumOutputs = 2;
constexpr int kNumControllers = 128;

class StringSynth : public AudioEffectX {
 public:
  explicit StringSynth(audioMasterCallback audioMaster);
  ~StringSynth() override;

  // Any thread (audio thread included): stores and applies one value.
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  // Audio thread.
  void process(float** inputs, float** outputs, int32_t sampleFrames) override;
  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
  // Host's non-audio threads.
  void setProgram(int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
  void setSampleRate(float newRate) override;
  void setBlockSize(int32_t newSize) override;
  // Either thread (hosts switch mains from the audio thread too).
  void suspend() override;
  void resume() override;
  // Audio thread, before the block the events belong to.
  int32_t processEvents(VstEvents* events) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  bool copyProgram(int32_t destination) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override;
  int32_t canDo(const char* text) override;

  // The effect's own operations.
  virtual void render(float** inputs, float** outputs, int32_t frames, bool replacing);  // audio
  virtual void applyQuality();
  virtual void updateLfoFrequency(int32_t index);
  virtual void noteOff(int32_t stamp, int32_t velocity, int32_t note);                   // audio
  virtual void noteOn(int32_t stamp, int32_t velocity, int32_t note, int32_t detune,
                      int32_t delta);                                                    // audio
  virtual void loadFactoryPresets();
  virtual double* getBodyTable(bool second);

  // Whether setParameter stores this value: an index of the set and a finite
  // value (for a body type, one whose grid step is finite too). Other values
  // outside 0..1 are stored as given.
  static bool acceptsParameter(int32_t index, float value);
  bool hasPrograms() const { return programs != nullptr; }
  SynthEngine& getEngine() { return engine; }
  // Output samples the last check replaced by silence because they were not
  // finite or beyond kOutputBound (any thread may read it).
  uint32_t outputGuardTrips() const { return outputTrips; }
  const SynthProgram* getPrograms() const { return programs; }
  int32_t controllerTarget(int32_t controller) const {
    return controller >= 0 && controller < kNumControllers ? ccToParam[controller] : -1;
  }
  // The sustain pedal switch and the tuning (MusicianState.h).
  MusicianState& musician() { return musicianState; }

 protected:
  int32_t ccToParam[kNumControllers];
  SynthProgram* programs;  // kNumPrograms records; null if they could not be made
  SynthEngine engine;
  Relaxed<uint32_t> outputTrips{0};  // written by the audio thread only
  MusicianState musicianState{&getAeffect()->flags};

 private:
  void handleMidi(const VstMidiEvent& event);
  void handleSysex(const VstMidiSysexEvent& event);
  // Audio thread, before events and blocks: a tuning the control side
  // published goes into the engine's table; a pedal switched off while
  // down lets go of what it held.
  void serviceAudio();
  void liftPedal();
  // Audio thread: the sustain pedal and the keys.
  bool pedalDown = false;
  bool keyDown[128] = {};
  bool sustained[128] = {};  // let go while the pedal was down
  std::vector<uint8_t> chunkBuffer;  // what getChunk lends with the settings block
};
