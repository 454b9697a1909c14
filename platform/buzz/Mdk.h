// SPDX-License-Identifier: GPL-3.0-or-later
// The machine development kit layer on top of the machine interface: a base
// class that hands Init, Work and Save to simpler MDK hooks, and keeps the
// output mode (mono or stereo) in an implementation object of its own. It
// never takes the object a host hands out for GetNearestWaveLevel(-1, -1):
// that object's layout is the host's, so Init works the same whether a host
// has one or not, and no host reaches the kit's own slots below.
#pragma once

#include "MachineInterface.h"

class CMDKMachineInterface;

// Plain extension object of an MDK machine; machines may derive from it.
class CMDKMachineInterfaceEx : public CMachineInterfaceEx {};

// The kit's implementation object: forwards work and save to the machine's
// MDK hooks according to the output mode.
class CMDKImplementation {
public:
  explicit CMDKImplementation(CMDKMachineInterface& machine) : machine(machine) {}

  void SetOutputMode(bool stereo) { stereoOutput = stereo; }
  bool IsStereo() const { return stereoOutput; }

  bool Work(float* psamples, int numsamples, int mode);
  bool WorkMonoToStereo(float* pin, float* pout, int numsamples, int mode);
  void Save(CMachineDataOutput* po);

private:
  CMDKMachineInterface& machine;
  bool stereoOutput = false;
};

class CMDKMachineInterface : public CMachineInterface {
public:
  ~CMDKMachineInterface() override;

  // Host thread of the call: whichever thread creates the machine.
  void Init(CMachineDataInput* const pi) override;
  // Audio thread.
  bool Work(float* psamples, int numsamples, int const mode) override;
  bool WorkMonoToStereo(float* pin, float* pout, int numsamples,
                        int const mode) override;
  // Host's saving thread.
  void Save(CMachineDataOutput* const po) override;

  virtual CMachineInterfaceEx* GetEx() = 0;
  virtual void OutputModeChanged(bool stereo) = 0;
  virtual bool MDKWork(float* psamples, int numsamples, int const mode) = 0;
  virtual bool MDKWorkStereo(float* psamples, int numsamples, int const mode) = 0;
  virtual void MDKInit(CMachineDataInput* const pi) = 0;
  virtual void MDKSave(CMachineDataOutput* const po) = 0;

  // Chooses which work hook the host's work calls reach.
  void SetOutputMode(bool stereo);

public:
  CMDKImplementation* pImp = nullptr;
};
