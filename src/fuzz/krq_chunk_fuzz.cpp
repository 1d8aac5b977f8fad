#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "level_packages/krq_chunk.h"
#include "tests/krq_encoder.h"

// Decodes the input as a chunk; then packs the input with the tests' packer and checks that it
// decodes back to the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  veskara::ReadKrqChunk(data, size, out);
  const std::vector<uint8_t> plain(data, data + std::min<size_t>(size, 512));
  const auto chunk = veskara::testing::PackKrq(plain);
  if (!veskara::ReadKrqChunk(chunk.data(), chunk.size(), out) || out != plain) {
    std::fprintf(stderr, "a packed chunk did not decode back to its input\n");
    std::abort();
  }
  return 0;
}
