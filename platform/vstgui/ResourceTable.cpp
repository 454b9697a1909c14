#include "ResourceTable.h"

#include <atomic>

namespace {
std::atomic<const BitmapResource*> gTable{nullptr};
std::atomic<std::size_t> gCount{0};
}  // namespace

void setBitmapResources(const BitmapResource* table, std::size_t count) {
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
