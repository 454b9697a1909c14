// BodyBank: one sample through several independent body filters at once.
// Each filter's arithmetic is exactly that of BodyFilter::process, operation
// for operation; only the filters are interleaved, so the long serial chains
// of one filter overlap with those of the others instead of waiting on each
// other. Filters of the same order run in lanes of a small vector type whose
// element operations are plain IEEE double operations (no contraction).
//   processBodies(filters, x, lambda, mix, y, count)
//       y[i] = filters[i]->process(x[i], lambda[i], mix[i]) for every i,
//       bit for bit, in any order (the filters share nothing)
// Audio thread.
#pragma once

#include "BodyFilter.h"

void processBodies(BodyFilter* const* filters, const double* x, const double* lambda,
                   const double* mix, double* y, int count);
