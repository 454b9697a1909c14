// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's menu commands (assign, choose scale, about). Called from the
// machine's Command hook on the host's user-interface thread.
#pragma once

class ScalePeerMachine;

void runMachineCommand(ScalePeerMachine& machine, int index);
