// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: turns a binary file into a C++ source with a byte array,
//   bin2c INPUT OUTPUT SYMBOL
// defining `const unsigned char SYMBOL[]` and `const std::size_t SYMBOL_size`.
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bin2c INPUT OUTPUT SYMBOL\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::fprintf(stderr, "bin2c: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(in);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "bin2c: cannot write %s\n", argv[2]);
    return 1;
  }
  const char* sym = argv[3];
  std::fprintf(out, "// Generated from %s; do not edit.\n#include <cstddef>\n", argv[1]);
  std::fprintf(out, "extern const unsigned char %s[];\nextern const std::size_t %s_size;\n", sym, sym);
  std::fprintf(out, "alignas(16) const unsigned char %s[%zu] = {", sym, bytes.size() + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) std::fputc('\n', out);
    std::fprintf(out, "%u,", bytes[i]);
  }
  // One trailing zero so that an empty input still makes a valid array.
  std::fprintf(out, "0};\nconst std::size_t %s_size = %zu;\n", sym, bytes.size());
  return std::fclose(out) == 0 ? 0 : 1;
}
