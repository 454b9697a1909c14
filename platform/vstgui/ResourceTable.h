// SPDX-License-Identifier: GPL-3.0-or-later
// The library's bitmap resources: BMP data built into the library and
// found by numeric id (the counterpart of a module's resource handle). The
// library installs its table as each editor is made; installing the same
// table again leaves it in place, so an editor made on one thread never
// makes another thread's bitmap lookups miss.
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
