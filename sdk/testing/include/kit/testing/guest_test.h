#pragma once
// A fixture for testing translated code on a synthetic guest memory.
//
// Each test gets a fresh 4 GB guest space, the registered guest function table installed over
// the game's code range, a guest stack with a register file pointing at it, fakes that can be
// put at any guest address, a log of the fakes' calls in order, and writers for the image data
// (vtables, type descriptors, records, floats, C strings) that code reads at fixed addresses.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/guest.h"

namespace kit::testing {

// The game's code range: the fast table of the test space covers it as it does in the game.
inline constexpr uint32_t kCodeBase = 0x82080000;
inline constexpr uint32_t kCodeSize = 0x004C0C54;
// Where Allocate hands out scratch guest memory for test data.
inline constexpr uint32_t kScratchStart = 0x40000000;
inline constexpr uint32_t kScratchEnd = 0x50000000;

using FakeBody = std::function<void(PPCContext& ctx, uint8_t* base)>;

struct LoggedCall {
  uint32_t address;
  std::string name;
  uint64_t r3, r4, r5, r6;  // the first four integer arguments as the callee saw them
  double f1;
};

class GuestTest : public ::testing::Test {
 protected:
  GuestTest();
  ~GuestTest() override;

  // Puts a fake at a guest address. Each call is logged under `name`, then `body` runs
  // (without a body the fake returns 0 in r3).
  void Fake(uint32_t address, std::string name, FakeBody body = {});
  // A fake that returns a fixed value in r3.
  void FakeReturning(uint32_t address, std::string name, uint64_t r3);
  // Logs calls to the function registered at `address`, then runs it.
  void Spy(uint32_t address, std::string name);

  const std::vector<LoggedCall>& call_log() const { return call_log_; }
  // The names in the call log, in order.
  std::vector<std::string> CallNames() const;
  // How many logged calls had this name.
  size_t CallCount(std::string_view name) const;
  void ClearCallLog() { call_log_.clear(); }

  // Scratch guest memory for test data: zeroed, aligned, never reused within a test.
  uint32_t Allocate(uint32_t size, uint32_t alignment = 16);

  // Writers and readers of guest data.
  void WriteU8(uint32_t a, uint8_t v) { StoreU8(base, a, v); }
  void WriteU16(uint32_t a, uint16_t v) { StoreU16(base, a, v); }
  void WriteU32(uint32_t a, uint32_t v) { StoreU32(base, a, v); }
  void WriteU64(uint32_t a, uint64_t v) { StoreU64(base, a, v); }
  void WriteF32(uint32_t a, float v) { StoreF32(base, a, v); }
  void WriteF64(uint32_t a, double v) { StoreF64(base, a, v); }
  void WriteWords(uint32_t a, std::initializer_list<uint32_t> words);
  void WriteFloats(uint32_t a, std::initializer_list<float> values);
  void WriteBytes(uint32_t a, std::string_view bytes);
  // A C string with its terminator.
  void WriteCString(uint32_t a, std::string_view text);
  uint32_t ReadU32(uint32_t a) const { return LoadU32(base, a); }
  float ReadF32(uint32_t a) const { return LoadF32(base, a); }
  std::string ReadCString(uint32_t a) const;
  std::string ReadBytes(uint32_t a, uint32_t size) const;

  // A vtable at `vtable`: one guest function address per slot, slot 0 first.
  void WriteVtable(uint32_t vtable, std::initializer_list<uint32_t> slots);
  // A 16-byte type descriptor whose first word is its base class's descriptor (0 at the root).
  void WriteTypeDescriptor(uint32_t descriptor, uint32_t base_descriptor);
  // A fake GetType (vtable slot 0) at `function` that returns `descriptor`.
  void FakeGetType(uint32_t function, uint32_t descriptor);

  // Calls the guest function at an address with the fixture's register file. A null guest
  // pointer the call touches fails the test with its guest address.
  template <typename... Args>
  uint64_t Run(uint32_t address, Args... args) {
    const uint64_t r3 = Call(ctx, base, address, args...);
    ReportNullGuestAccess();
    return r3;
  }
  template <typename... Args>
  double RunF(uint32_t address, Args... args) {
    const double f1 = CallF(ctx, base, address, args...);
    ReportNullGuestAccess();
    return f1;
  }

  // Fails the test when the code touched the guest null page since the last report (also done
  // after every Run and when the test ends).
  void ReportNullGuestAccess();

  std::unique_ptr<memory::GuestSpace> space_;
  uint8_t* base = nullptr;
  PPCContext ctx{};
  uint32_t stack_limit = 0;
  uint32_t stack_top = 0;

 private:
  std::vector<LoggedCall> call_log_;
  std::vector<size_t> fake_slots_;
  uint32_t scratch_next_ = kScratchStart;
};

}  // namespace kit::testing
