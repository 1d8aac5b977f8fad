// Runs a fuzz target without libFuzzer: each file named on the command line is one input; with
// --generated=N (the default is 1000) it runs N inputs generated from a fixed seed, so every
// run feeds the same inputs.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  long generated = 1000;
  bool any_file = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--generated=", 12) == 0) {
      generated = std::strtol(argv[i] + 12, nullptr, 10);
      continue;
    }
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    any_file = true;
  }
  if (any_file) return 0;
  uint64_t state = 1;
  std::vector<uint8_t> input;
  for (long run = 0; run < generated; ++run) {
    // Sizes up to 2 KB, most of them small; bytes random, sometimes runs of one value, so that
    // zero and all-ones fields occur.
    const size_t size = size_t(NextRandom(state) % ((run % 16 == 0) ? 2048 : 256));
    input.resize(size);
    const uint64_t fill_kind = NextRandom(state) % 4;
    for (size_t i = 0; i < size; ++i) {
      const uint64_t r = NextRandom(state);
      input[i] = fill_kind == 0 ? uint8_t(r) : fill_kind == 1 ? uint8_t(r & (r >> 8)) : fill_kind == 2 ? uint8_t(r | (r >> 8)) : uint8_t(r % 3 == 0 ? r : 0);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
