#include "kit/testing/guest_test.h"

#include <signal.h>
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kit/memory_regions.h"
#include "kit/runtime.h"
#include "kit/thread.h"

namespace kit::testing {
namespace {

constexpr size_t kFakeSlots = 1024;
constexpr uint32_t kStackSize = 512 * 1024;

// A fake is reached through one of a fixed set of host trampolines, each of which knows its slot.
std::array<FakeBody, kFakeSlots>& FakeBodies() {
  static std::array<FakeBody, kFakeSlots> bodies;
  return bodies;
}

template <size_t N>
void Trampoline(PPCContext& ctx, uint8_t* base) {
  FakeBodies()[N](ctx, base);
}

template <size_t... N>
constexpr std::array<PPCFunc*, sizeof...(N)> MakeTrampolines(std::index_sequence<N...>) {
  return {&Trampoline<N>...};
}

const std::array<PPCFunc*, kFakeSlots>& Trampolines() {
  static constexpr auto trampolines = MakeTrampolines(std::make_index_sequence<kFakeSlots>());
  return trampolines;
}

// A null guest pointer in a test: an access inside the guest null page. The handler notes the
// first such guest address, opens the page (zeros) so that the function runs on, and the test
// fails with a message instead of the whole test program dying. Other faults go to the handler
// that stood before.
std::atomic<uint8_t*> g_guarded_base{nullptr};
std::atomic<uint64_t> g_null_access{0};  // bit 32 set: seen; low word: the guest address
struct sigaction g_previous_segv;

void OnSegv(int signal, siginfo_t* info, void* context) {
  uint8_t* guarded = g_guarded_base.load();
  auto* address = static_cast<uint8_t*>(info->si_addr);
  if (guarded != nullptr && address >= guarded && address < guarded + memory::kNullPageSize) {
    uint64_t none = 0;
    g_null_access.compare_exchange_strong(none, (uint64_t{1} << 32) | uint64_t(address - guarded));
    if (mprotect(guarded, memory::kNullPageSize, PROT_READ | PROT_WRITE) == 0) return;
  }
  if (g_previous_segv.sa_flags & SA_SIGINFO) {
    g_previous_segv.sa_sigaction(signal, info, context);
  } else if (g_previous_segv.sa_handler != SIG_DFL && g_previous_segv.sa_handler != SIG_IGN) {
    g_previous_segv.sa_handler(signal);
  } else {
    ::signal(SIGSEGV, SIG_DFL);  // the access faults again and ends the program as usual
  }
}

}  // namespace

void GuestTest::ReportNullGuestAccess() {
  const uint64_t seen = g_null_access.exchange(0);
  if (seen == 0) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", static_cast<uint32_t>(seen));
  ADD_FAILURE() << "null guest pointer: the code touched guest address " << text
                << ", inside the inaccessible first 64 KB";
}

GuestTest::GuestTest() {
  space_ = std::make_unique<memory::GuestSpace>();
  base = space_->base();
  runtime::ResetFunctionTable();
  PPCImageInfo info{};
  info.code_base = kCodeBase;
  info.code_size = kCodeSize;
  info.image_base = 0x82000000;
  info.image_size = 0x01020000;
  info.function_mappings = runtime::RegisteredFunctionTable().data();
  runtime::InstallFunctionTable(base, info);

  stack_limit = memory::SystemRegion().Allocate(base, kStackSize, 0x1000);
  stack_top = stack_limit + kStackSize;
  ctx.r1.u64 = stack_top - 0x100;
  ctx.r13.u64 = memory::SystemRegion().Allocate(base, 0x1000, 0x1000);
  ctx.msr = thread::kMsrExternalInterruptEnable;
  SetStackLimit(stack_limit);
  thread::SetCurrentContext(&ctx);

  g_null_access.store(0);
  struct sigaction action {};
  action.sa_sigaction = &OnSegv;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous_segv);
  g_guarded_base.store(base);
}

GuestTest::~GuestTest() {
  ReportNullGuestAccess();
  g_guarded_base.store(nullptr);
  sigaction(SIGSEGV, &g_previous_segv, nullptr);
  for (size_t slot : fake_slots_) FakeBodies()[slot] = nullptr;
  runtime::ResetFunctionTable();
  thread::SetCurrentContext(nullptr);
  SetStackLimit(0);
  space_.reset();
}

void GuestTest::Fake(uint32_t address, std::string name, FakeBody body) {
  size_t slot = 0;
  while (slot < kFakeSlots && FakeBodies()[slot]) ++slot;
  if (slot == kFakeSlots) {
    ADD_FAILURE() << "more than " << kFakeSlots << " fakes in one test";
    return;
  }
  fake_slots_.push_back(slot);
  FakeBodies()[slot] = [this, address, name = std::move(name), body = std::move(body)](
                           PPCContext& c, uint8_t* b) {
    call_log_.push_back({address, name, c.r3.u64, c.r4.u64, c.r5.u64, c.r6.u64, c.f1.f64});
    if (body) {
      body(c, b);
    } else {
      c.r3.u64 = 0;
    }
  };
  runtime::SetFunction(address, Trampolines()[slot]);
}

void GuestTest::FakeReturning(uint32_t address, std::string name, uint64_t r3) {
  Fake(address, std::move(name), [r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; });
}

void GuestTest::Spy(uint32_t address, std::string name) {
  PPCFunc* real = runtime::ResolveIndirectFunction(address);
  ASSERT_NE(real, nullptr) << "nothing to spy on at " << std::hex << address;
  Fake(address, std::move(name), [real](PPCContext& c, uint8_t* b) { real(c, b); });
}

std::vector<std::string> GuestTest::CallNames() const {
  std::vector<std::string> names;
  for (const LoggedCall& call : call_log_) names.push_back(call.name);
  return names;
}

size_t GuestTest::CallCount(std::string_view name) const {
  size_t n = 0;
  for (const LoggedCall& call : call_log_) n += call.name == name;
  return n;
}

uint32_t GuestTest::Allocate(uint32_t size, uint32_t alignment) {
  const uint32_t address = (scratch_next_ + alignment - 1) & ~(alignment - 1);
  if (address + size > kScratchEnd || address + size < address) {
    ADD_FAILURE() << "test scratch memory exhausted";
    return 0;
  }
  scratch_next_ = address + size;
  return address;
}

void GuestTest::WriteWords(uint32_t a, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    StoreU32(base, a, w);
    a += 4;
  }
}

void GuestTest::WriteFloats(uint32_t a, std::initializer_list<float> values) {
  for (float v : values) {
    StoreF32(base, a, v);
    a += 4;
  }
}

void GuestTest::WriteBytes(uint32_t a, std::string_view bytes) {
  std::memcpy(HostAddress(base, a), bytes.data(), bytes.size());
}

void GuestTest::WriteCString(uint32_t a, std::string_view text) {
  WriteBytes(a, text);
  StoreU8(base, a + static_cast<uint32_t>(text.size()), 0);
}

std::string GuestTest::ReadCString(uint32_t a) const {
  return std::string(reinterpret_cast<const char*>(memory::HostAddress(base, a)));
}

std::string GuestTest::ReadBytes(uint32_t a, uint32_t size) const {
  return std::string(reinterpret_cast<const char*>(memory::HostAddress(base, a)), size);
}

void GuestTest::WriteVtable(uint32_t vtable, std::initializer_list<uint32_t> slots) {
  WriteWords(vtable, slots);
}

void GuestTest::WriteTypeDescriptor(uint32_t descriptor, uint32_t base_descriptor) {
  WriteWords(descriptor, {base_descriptor, 0, 0, 0});
}

void GuestTest::FakeGetType(uint32_t function, uint32_t descriptor) {
  FakeReturning(function, "GetType", descriptor);
}

}  // namespace kit::testing
