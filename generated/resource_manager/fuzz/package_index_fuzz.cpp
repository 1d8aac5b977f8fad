// Random package indexes against the check the mount runs before it uses any of an index.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resource_manager/package_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const auto index = veskara::guest::package_index::Check(data, size, &why);
  if (index) {
    // Whatever the check accepts lies inside the file: the records and their locations.
    for (const auto& record : index->records) {
      if (uint64_t(record.offset) + 28 + 8 * uint64_t(record.location_count) > size) __builtin_trap();
    }
  }
  return 0;
}
