// Runs a libFuzzer target without libFuzzer, for compilers that have none: on each file named
// on the command line, or, without files, on a fixed series of pseudo-random inputs (20000, or
// as many as "-runs=N" says), so that the test run exercises every target the same way each time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  long runs = 20000;
  if (argc > 1 && std::strncmp(argv[1], "-runs=", 6) == 0) {
    char* end = nullptr;
    runs = std::strtol(argv[1] + 6, &end, 10);
    if (*end != 0 || runs < 0) {
      std::fprintf(stderr, "bad run count: %s\n", argv[1]);
      return 1;
    }
    --argc;
    ++argv;
  }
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
  for (long run = 0; run < runs; ++run) {
    input.resize(next() % 512);
    // Mostly small values, so that counts and offsets often land inside the input.
    for (auto& byte : input) byte = static_cast<uint8_t>(next() % 4 == 0 ? next() : next() % 24);
    if (input.size() >= 4 && next() % 2) input[0] = input[1] = input[2] = 0, input[3] = 9;
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  return 0;
}
