// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mdk.h"

#include <new>

// The mode is read on each call, so a SetOutputMode takes effect with the next block. The hook's
// result goes back to the host unchanged.
bool CMDKImplementation::Work(float* psamples, int numsamples, int mode) {
  if (stereoOutput) return machine.MDKWorkStereo(psamples, numsamples, mode);
  return machine.MDKWork(psamples, numsamples, mode);
}

bool CMDKImplementation::WorkMonoToStereo(float*, float* pout, int numsamples,
                                          int mode) {
  // The hooks take one buffer, so the mono input is dropped and the machine is handed only the
  // output buffer.
  if (stereoOutput) return machine.MDKWorkStereo(pout, numsamples, mode);
  return machine.MDKWork(pout, numsamples, mode);
}

void CMDKImplementation::Save(CMachineDataOutput* po) { machine.MDKSave(po); }

CMDKMachineInterface::~CMDKMachineInterface() { delete pImp; }

void CMDKMachineInterface::Init(CMachineDataInput* const pi) {
  // This must precede MDKInit: a SetOutputMode made there with no object would be lost, leaving
  // the mode mono. A repeated Init keeps the object and its mode. If allocation fails, Work
  // returns false and Save writes nothing.
  if (pImp == nullptr) pImp = new (std::nothrow) CMDKImplementation(*this);
  if (pCB != nullptr) pCB->SetMachineInterfaceEx(GetEx());
  MDKInit(pi);
}

bool CMDKMachineInterface::Work(float* psamples, int numsamples, int const mode) {
  return pImp != nullptr && pImp->Work(psamples, numsamples, mode);
}

bool CMDKMachineInterface::WorkMonoToStereo(float* pin, float* pout,
                                            int numsamples, int const mode) {
  return pImp != nullptr && pImp->WorkMonoToStereo(pin, pout, numsamples, mode);
}

void CMDKMachineInterface::Save(CMachineDataOutput* const po) {
  if (pImp != nullptr) pImp->Save(po);
}

void CMDKMachineInterface::SetOutputMode(bool stereo) {
  if (pImp != nullptr) pImp->SetOutputMode(stereo);
  OutputModeChanged(stereo);
}
