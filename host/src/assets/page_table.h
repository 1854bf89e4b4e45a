// The table of embedded page files. The build generates its definition from the
// assembled page tree (tools/embed-pages.cpp); it is read-only and sorted by key.
#pragma once

#include <cstddef>

namespace velto::assets {

struct PageFile {
  const char* key;                  // "/index.html", "/assets/js/vue.prod.js", ...
  const unsigned char* compressed;  // one complete Brotli stream
  size_t compressed_size;
  size_t size;  // the size of the file once decompressed
};

struct PageTable {
  const PageFile* files;
  size_t count;
};

// Defined in the generated source.
extern const PageTable kPageTable;

}  // namespace velto::assets
