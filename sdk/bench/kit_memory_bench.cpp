// Byte-swapped guest loads and stores against plain host ones over the same bytes.

#include <cstring>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "ratio_main.h"

namespace {

constexpr uint32_t kGuestArray = 0x40000000;
constexpr uint32_t kWords = 16384;

kit::memory::GuestSpace& Space() {
  static kit::memory::GuestSpace space;
  return space;
}

void GuestLoadStore(benchmark::State& state) {
  uint8_t* base = Space().base();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kWords; ++i) {
      const uint32_t a = kGuestArray + i * 4;
      kit::StoreU32(base, a, kit::LoadU32(base, a) + i);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(GuestLoadStore);

void HostLoadStore(benchmark::State& state) {
  auto* words = reinterpret_cast<uint32_t*>(Space().base() + kGuestArray + kWords * 8);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kWords; ++i) {
      uint32_t v;
      std::memcpy(&v, &words[i], 4);
      v += i;
      std::memcpy(&words[i], &v, 4);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(HostLoadStore);

}  // namespace

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"GuestLoadStore", "HostLoadStore"}});
}
