// Calls through the guest function table against direct host calls, and the fast table against
// a hash map of the same functions, over a table as large as the game's.

#include <random>
#include <unordered_map>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/runtime.h"
#include "ratio_main.h"

namespace {

// The game's code range and about as many functions as it has, spread over the whole range.
constexpr uint32_t kCodeBase = 0x82080000;
constexpr uint32_t kCodeSize = 0x004C0C54;
constexpr uint32_t kFunctions = 15000;
// Random picks among them, more than the caches hold of the table.
constexpr uint32_t kPicks = 1u << 16;

void AddOne(kit::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = ctx.r3.u64 + 1; }

struct Setup {
  kit::memory::GuestSpace space;
  std::vector<kit::PPCFuncMapping> table;
  std::unordered_map<uint32_t, kit::PPCFunc*> map;
  std::vector<uint32_t> targets;        // random guest addresses of registered functions
  std::vector<kit::PPCFunc*> host_targets;  // the same picks as host functions

  Setup() {
    const uint32_t stride = (kCodeSize / kFunctions) & ~3u;
    for (uint32_t i = 0; i < kFunctions; ++i) {
      const uint32_t guest = kCodeBase + i * stride;
      table.push_back({guest, &AddOne});
      map[guest] = &AddOne;
    }
    table.push_back({0, nullptr});
    std::mt19937 random(7);
    for (uint32_t i = 0; i < kPicks; ++i) {
      const uint32_t guest = static_cast<uint32_t>(table[random() % kFunctions].guest);
      targets.push_back(guest);
      host_targets.push_back(map[guest]);
    }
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

// A call as translated code makes it: to one guest address, through the table.
void TableCall(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  const uint32_t target = s.targets[0];
  kit::PPCContext ctx{};
  for (auto _ : state) kit::Call(ctx, base, target, ctx.r3.u64);
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(TableCall);

// The same call made to the host function directly (through a pointer the compiler cannot see
// through, so that it stays a call).
void DirectCall(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  kit::PPCContext ctx{};
  kit::PPCFunc* volatile fn = &AddOne;
  for (auto _ : state) kit::CallHost(ctx, base, fn, ctx.r3.u64);
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(DirectCall);

// Calls to random functions of the table, and the same calls to their host functions.
void TableCallRandom(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  kit::PPCContext ctx{};
  uint32_t i = 0;
  for (auto _ : state) kit::Call(ctx, base, s.targets[i++ & (kPicks - 1)], ctx.r3.u64);
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(TableCallRandom);

void DirectCallRandom(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  kit::PPCContext ctx{};
  uint32_t i = 0;
  for (auto _ : state) kit::CallHost(ctx, base, s.host_targets[i++ & (kPicks - 1)], ctx.r3.u64);
  benchmark::DoNotOptimize(ctx.r3.u64);
}
BENCHMARK(DirectCallRandom);

// Looking up random targets: the fast table against a hash map of the same entries.
// Lookups one after the other, as calls make them: each result is used, the next target does
// not wait for it.
void FastTableLookup(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(kit::runtime::LookupFunction(base, s.targets[i++ & (kPicks - 1)]));
}
BENCHMARK(FastTableLookup);

void HashMapLookup(benchmark::State& state) {
  Setup& s = Shared();
  uint32_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.map.find(s.targets[i++ & (kPicks - 1)])->second);
}
BENCHMARK(HashMapLookup);

// The same where each lookup waits for the one before (the next pick depends on the result):
// the full latency of a lookup whose slot is not in the caches.
uint32_t Next(uint32_t i, kit::PPCFunc* fn) {
  return i + 1 + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn) & 1);
}

void FastTableLookupChained(benchmark::State& state) {
  Setup& s = Shared();
  uint8_t* base = s.space.base();
  uint32_t i = 0;
  for (auto _ : state) i = Next(i, kit::runtime::LookupFunction(base, s.targets[i & (kPicks - 1)]));
  benchmark::DoNotOptimize(i);
}
BENCHMARK(FastTableLookupChained);

void HashMapLookupChained(benchmark::State& state) {
  Setup& s = Shared();
  uint32_t i = 0;
  for (auto _ : state) i = Next(i, s.map.find(s.targets[i & (kPicks - 1)])->second);
  benchmark::DoNotOptimize(i);
}
BENCHMARK(HashMapLookupChained);

}  // namespace

int main(int argc, char** argv) {
  // Calls: time through the table over time of the direct call. Lookups: how many times
  // faster the fast table is than the hash map.
  return kit::bench::RunAndPrintRatios(argc, argv, {{"TableCall", "DirectCall"},
                                                    {"TableCallRandom", "DirectCallRandom"},
                                                    {"HashMapLookup", "FastTableLookup"},
                                                    {"HashMapLookupChained", "FastTableLookupChained"}});
}
