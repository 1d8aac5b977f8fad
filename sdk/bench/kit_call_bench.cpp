// A call through the guest function table against a direct host call, and the fast table
// against a hash-map lookup of the same addresses.

#include <random>
#include <unordered_map>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/runtime.h"
#include "ratio_main.h"

namespace {

constexpr uint32_t kCodeBase = 0x82080000;
constexpr uint32_t kCodeSize = 0x004C0C54;
constexpr uint32_t kFunctions = 4096;

void AddOne(kit::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = ctx.r3.u64 + 1; }

struct Setup {
  kit::memory::GuestSpace space;
  std::vector<kit::PPCFuncMapping> table;
  std::vector<uint32_t> addresses;  // a shuffled walk over the table
  std::unordered_map<uint32_t, kit::PPCFunc*> map;

  Setup() {
    for (uint32_t i = 0; i < kFunctions; ++i) {
      const uint32_t guest = kCodeBase + i * (kCodeSize / kFunctions & ~3u);
      table.push_back({guest, &AddOne});
      map[guest] = &AddOne;
      addresses.push_back(guest);
    }
    table.push_back({0, nullptr});
    std::shuffle(addresses.begin(), addresses.end(), std::mt19937(7));
    kit::PPCImageInfo info{};
    info.code_base = kCodeBase;
    info.code_size = kCodeSize;
    info.function_mappings = table.data();
    kit::runtime::InstallFunctionTable(space.base(), info);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void TableCall(benchmark::State& state) {
  Setup& s = Shared();
  kit::PPCContext ctx{};
  size_t i = 0;
  for (auto _ : state) {
    kit::Call(ctx, s.space.base(), s.addresses[i++ & (kFunctions - 1)], ctx.r3.u64);
  }
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(TableCall);

void DirectCall(benchmark::State& state) {
  Setup& s = Shared();
  kit::PPCContext ctx{};
  kit::PPCFunc* volatile fn = &AddOne;  // an opaque host call, as translated code would make
  for (auto _ : state) {
    ctx.r3.u64 = ctx.r3.u64;
    fn(ctx, s.space.base());
  }
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(DirectCall);

void FastTableLookup(benchmark::State& state) {
  Setup& s = Shared();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kit::runtime::LookupFunction(s.space.base(), s.addresses[i++ & (kFunctions - 1)]));
  }
}
BENCHMARK(FastTableLookup);

void HashMapLookup(benchmark::State& state) {
  Setup& s = Shared();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.map.find(s.addresses[i++ & (kFunctions - 1)])->second);
  }
}
BENCHMARK(HashMapLookup);

}  // namespace

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"TableCall", "DirectCall"},
                                                    {"FastTableLookup", "HashMapLookup"}});
}
