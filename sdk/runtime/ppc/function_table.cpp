#include "kit/runtime.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "kit/fatal.h"

namespace kit::runtime {
namespace detail {
constinit uint32_t code_base = 0;
constinit uint32_t code_words = 0;
}  // namespace detail

namespace {

// Filled during static initialisation, before main: no lock is needed while it grows,
// and it is read-only afterwards.
std::vector<RegisteredFunction>& Registrations() {
  static auto* r = new std::vector<RegisteredFunction>();
  return *r;
}

struct Installed {
  std::shared_mutex mutex;
  uint8_t* base = nullptr;
  const PPCFuncMapping* table = nullptr;  // sorted, zero-terminated
  size_t table_size = 0;
  std::unordered_map<uint32_t, PPCFunc*> set_functions;  // SetFunction's, by address
};

Installed& State() {
  static auto* s = new Installed();
  return *s;
}

void WriteSlot(uint8_t* base, uint32_t guest, PPCFunc* fn) {
  if (base && std::rotr(guest - detail::code_base, 2) < detail::code_words) {
    std::memcpy(FastTableSlot(base, guest), &fn, sizeof(fn));
  }
}

// Calls look up random slots all over the fast table (two bytes of table for each byte of code,
// 10 MB for the game): backed by large pages, a lookup costs no page-table walk. Only a hint;
// the slots work the same without.
void AskForLargePages(uint8_t* base, uint32_t code_size) {
  constexpr uint64_t kLargePage = 2ull << 20;
  const uint64_t start = kFastTableBase & ~(kLargePage - 1);
  const uint64_t end = (kFastTableBase + uint64_t(code_size) * 2 + kLargePage - 1) & ~(kLargePage - 1);
  if (base) madvise(base + start, end - start, MADV_HUGEPAGE);
}

}  // namespace

void RegisterFunction(uint32_t guest, PPCFunc* host, const char* name) {
  Registrations().push_back({guest, host, name});
}

std::vector<RegisteredFunction> RegisteredFunctions() {
  std::vector<RegisteredFunction> sorted = Registrations();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RegisteredFunction& a, const RegisteredFunction& b) { return a.guest < b.guest; });
  return sorted;
}

const std::vector<PPCFuncMapping>& RegisteredFunctionTable() {
  static const std::vector<PPCFuncMapping> table = [] {
    const std::vector<RegisteredFunction> sorted = RegisteredFunctions();
    std::vector<PPCFuncMapping> out;
    out.reserve(sorted.size() + 1);
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0 && sorted[i].guest == sorted[i - 1].guest) {
        Fatal(fmt::format("Two guest functions at {:08X}: {} and {}", sorted[i].guest,
                          sorted[i - 1].name, sorted[i].name));
      }
      if (sorted[i].guest == 0 || sorted[i].host == nullptr) {
        Fatal(fmt::format("Guest function {} has no address or no host function", sorted[i].name));
      }
      out.push_back({sorted[i].guest, sorted[i].host});
    }
    out.push_back({0, nullptr});
    return out;
  }();
  return table;
}

std::string FunctionName(uint32_t guest) {
  for (const RegisteredFunction& r : Registrations()) {
    if (r.guest == guest) return r.name;
  }
  return {};
}

void InstallFunctionTable(uint8_t* base, const PPCImageInfo& info) {
  AskForLargePages(base, info.code_size);
  Installed& s = State();
  std::unique_lock lock(s.mutex);
  s.base = base;
  s.table = info.function_mappings;
  s.table_size = 0;
  if (s.table) {
    while (s.table[s.table_size].guest != 0) ++s.table_size;
  }
  detail::code_base = info.code_base;
  detail::code_words = static_cast<uint32_t>((uint64_t(info.code_size) + 3) / 4);
  for (size_t i = 0; i < s.table_size; ++i) {
    WriteSlot(base, static_cast<uint32_t>(s.table[i].guest), s.table[i].host);
  }
  for (const auto& [guest, fn] : s.set_functions) WriteSlot(base, guest, fn);
}

void ResetFunctionTable() {
  Installed& s = State();
  std::unique_lock lock(s.mutex);
  s.base = nullptr;
  s.table = nullptr;
  s.table_size = 0;
  s.set_functions.clear();
  detail::code_base = 0;
  detail::code_words = 0;
}

PPCFunc* ResolveIndirectFunction(uint32_t guest) {
  Installed& s = State();
  std::shared_lock lock(s.mutex);
  if (auto it = s.set_functions.find(guest); it != s.set_functions.end()) return it->second;
  const PPCFuncMapping* end = s.table + s.table_size;
  const PPCFuncMapping* found = std::lower_bound(
      s.table, end, guest, [](const PPCFuncMapping& m, uint32_t g) { return m.guest < g; });
  if (found == end || found->guest != guest) return nullptr;
  WriteSlot(s.base, guest, found->host);  // the next call takes the fast path
  return found->host;
}

PPCFunc* SetFunction(uint32_t guest, PPCFunc* host) {
  Installed& s = State();
  std::unique_lock lock(s.mutex);
  PPCFunc* previous = nullptr;
  if (auto it = s.set_functions.find(guest); it != s.set_functions.end()) {
    previous = it->second;
  } else {
    const PPCFuncMapping* end = s.table + s.table_size;
    const PPCFuncMapping* found = std::lower_bound(
        s.table, end, guest, [](const PPCFuncMapping& m, uint32_t g) { return m.guest < g; });
    if (found != end && found->guest == guest) previous = found->host;
  }
  s.set_functions[guest] = host;
  WriteSlot(s.base, guest, host);
  return previous;
}

PPCFunc* ResolveCallTarget(uint32_t guest) {
  PPCFunc* fn = ResolveIndirectFunction(guest);
  if (!fn) UnresolvedCall(guest);
  return fn;
}

void UnresolvedCall(uint32_t guest) {
  Fatal(fmt::format("Call to guest function {:08X}, which is not implemented", guest));
}

}  // namespace kit::runtime
