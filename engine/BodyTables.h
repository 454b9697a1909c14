// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed body-type coefficient tables: nine sets of 30 values each,
// 0 "None", 1 "Guitar", 2 "Guitar 2", 3 "Clavi", 4 "Calcani", 5 "Viola",
// 6 "Koltz", 7 "Langhof", 8 "FormantA". A coefficient set loads the first
// `order` values of one of them.
#pragma once

constexpr int kNumBodyTables = 9;
constexpr int kBodyTableSize = 30;

extern const double kBodyTables[kNumBodyTables][kBodyTableSize];
