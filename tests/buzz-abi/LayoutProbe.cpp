// SPDX-License-Identifier: GPL-3.0-or-later
// The classes and types that cross the host/machine line, as a
// Microsoft-compiled peer lays them out: clang prints this file's record and
// virtual-table layouts for the -windows-msvc targets (check-layouts.py).
#include "LayoutProbes.h"
#include "MachineInterface.h"

// Layouts are printed for what is used.
int twProbeSizes() {
  return sizeof(CMachineParameter) + sizeof(CMachineAttribute) + sizeof(CMachineInfo) +
         sizeof(CMasterInfo) + sizeof(CMachineDataInput) + sizeof(CMachineDataOutput) +
         sizeof(CMICallbacks) + sizeof(CMachineInterfaceEx) +
         sizeof(CMachineInterface) + sizeof(TwProbeBool) + sizeof(TwProbeParameterType) +
         sizeof(TwProbeEventType) + sizeof(TwProbeEventHandler);
}

void twProbeTables(CMachineDataInput* in, CMachineDataOutput* out, CMICallbacks* cb,
                   CMachineInterfaceEx* ex, CMachineInterface* mi) {
  in->Read(nullptr, 0);
  out->Write(nullptr, 0);
  cb->Lock();
  ex->DescribeParam(0);
  mi->Tick();
}
