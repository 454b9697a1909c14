// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the editor's right-click menu reads and switches. Editor thread only.
class MusicianSettings {
 public:
  virtual bool sustainPedal() const = 0;
  virtual void setSustainPedal(bool on) = 0;
  // The current tuning's name; "12-tone equal" for the default table.
  virtual const char* tuningName() const = 0;
  virtual void useEqualTuning() = 0;
  // Loads a Scala scale file, and the keyboard mapping of the same name with
  // the extension .kbm beside it when there is one. On refusal returns false
  // with a one-line reason in message; the previous tuning stays.
  virtual bool loadScalaTuning(const char* path, char* message, int messageSize) = 0;

 protected:
  ~MusicianSettings() = default;
};
