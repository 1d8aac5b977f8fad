// atexit of the console C runtime and its exit processing.
#include <mutex>
#include <optional>
#include <vector>

#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

// The C runtime's own termination tables in the image: half-open ranges of function words,
// run after the registered exit routines.
struct TerminatorTable {
  uint32_t begin;
  uint32_t end;
};
constexpr TerminatorTable kTerminatorTables[] = {{0x82551574, 0x82551580}, {0x82551584, 0x82551588}};

// The exit routines, in the order of registration. Static initialisers register most of them
// on the main thread; a few register from wherever their object is first used.
class ExitList {
 public:
  void Add(uint32_t routine) {
    std::lock_guard lock(mutex_);
    routines_.push_back(routine);
  }
  // Takes the last registered routine. Routines registered while the list runs are run too.
  std::optional<uint32_t> TakeLast() {
    std::lock_guard lock(mutex_);
    if (routines_.empty()) return std::nullopt;
    const uint32_t routine = routines_.back();
    routines_.pop_back();
    return routine;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> routines_;
};

ExitList& Exits() {
  static ExitList list;
  return list;
}

}  // namespace

KIT_GUEST_DEFINE(Crt::Atexit) {
  Exits().Add(ctx.r3.u32);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(Crt::RunAtexitStubs) {
  while (const std::optional<uint32_t> routine = Exits().TakeLast()) {
    if (*routine != 0) kit::Call(ctx, base, *routine);
  }
  for (const TerminatorTable& table : kTerminatorTables) {
    for (uint32_t word = table.begin; word < table.end; word += 4) {
      const uint32_t routine = kit::LoadU32(base, word);
      if (routine != 0) kit::Call(ctx, base, routine);
    }
  }
}

}  // namespace veskara::guest
