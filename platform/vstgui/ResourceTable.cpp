// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResourceTable.h"

#include <atomic>

namespace {
std::atomic<const BitmapResource*> gTable{nullptr};
std::atomic<std::size_t> gCount{0};
}  // namespace

// Installing the table already in place changes nothing, so a lookup on
// another thread never sees it empty. Another table: the count is cleared
// first, so a lookup never reads the new table with the old count.
void setBitmapResources(const BitmapResource* table, std::size_t count) {
  if (gTable.load() == table && gCount.load() == (table ? count : 0)) return;
  gCount.store(0);
  gTable.store(table);
  gCount.store(table ? count : 0);
}

const BitmapResource* findBitmapResource(long id) {
  const BitmapResource* table = gTable.load();
  const std::size_t count = gCount.load();
  for (std::size_t i = 0; table && i < count; ++i)
    if (table[i].id == id) return &table[i];
  return nullptr;
}
