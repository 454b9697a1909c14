#include "Commands.h"

// Placeholder until the dialogs land: commands do nothing.
void runMachineCommand(ScalePeerMachine&, int) {}
