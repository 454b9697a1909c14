#include "PeakFollower.h"

// Everything is inline in the header.
