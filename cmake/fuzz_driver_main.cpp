// Runs a libFuzzer target without libFuzzer, for compilers that have none: on each file named
// on the command line, or, without arguments, on a fixed series of pseudo-random inputs, so
// that the test run exercises every target the same way each time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
  }
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<uint8_t> input;
  for (int run = 0; run < 20000; ++run) {
    input.resize(next() % 512);
    // Mostly small values, so that counts and offsets often land inside the input.
    for (auto& byte : input) byte = static_cast<uint8_t>(next() % 4 == 0 ? next() : next() % 24);
    if (input.size() >= 4 && next() % 2) input[0] = input[1] = input[2] = 0, input[3] = 9;
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
