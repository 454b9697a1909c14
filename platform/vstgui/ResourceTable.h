// The library's bitmap resources: BMP data built into the library and
// found by numeric id. The library installs its table once when it loads,
// before any editor exists (the counterpart of a module's resource handle).
#pragma once

#include <cstddef>

struct BitmapResource {
  long id;
  const unsigned char* data;
  std::size_t size;
};

void setBitmapResources(const BitmapResource* table, std::size_t count);
// Null when the id is not in the table.
const BitmapResource* findBitmapResource(long id);
