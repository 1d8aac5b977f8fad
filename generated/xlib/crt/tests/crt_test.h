#pragma once
// A fixture for the C runtime's tests: guest texts and va_lists in scratch memory, the
// routines without a guest address bound at test addresses, and the "cpu" log lines that the
// invalid-parameter trap writes.

#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/logging.h"
#include "kit/runtime.h"
#include "kit/testing/guest_test.h"
#include "xlib/crt/crt.h"
#include "xlib/crt/crt_errors.h"

namespace veskara::guest::testing {

class CrtTest : public kit::testing::GuestTest {
 protected:
  CrtTest() {
    crt::ErrorNumber() = 0;
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    sink_->set_pattern("%l|%v");
    cpu_ = kit::RegisterLogCategory("cpu");
    kit::AddSink(sink_);
  }
  ~CrtTest() override {
    auto& sinks = cpu_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }

  // A C string in scratch memory.
  uint32_t Text(std::string_view text) {
    const uint32_t address = Allocate(static_cast<uint32_t>(text.size()) + 1);
    WriteCString(address, text);
    return address;
  }
  // A guest va_list: one 8-byte slot per argument.
  uint32_t VaList(const std::vector<uint64_t>& slots) {
    const uint32_t address = Allocate(static_cast<uint32_t>(slots.size() * 8) + 8, 8);
    for (size_t i = 0; i < slots.size(); ++i) WriteU64(address + static_cast<uint32_t>(i * 8), slots[i]);
    return address;
  }
  // Puts a routine that has no guest address of its own at a test address.
  uint32_t Bind(kit::PPCFunc* routine) {
    const uint32_t address = next_binding_;
    next_binding_ += 4;
    kit::runtime::SetFunction(address, routine);
    return address;
  }
  // The "cpu" log lines written since the test began, as "level|text".
  std::vector<std::string> TrapLines() const {
    std::vector<std::string> lines = sink_->last_formatted();
    for (std::string& line : lines) line.erase(line.find_last_not_of("\r\n") + 1);
    return lines;
  }
  static constexpr const char* kInvalidParameterLine = "warning|tw/td trap hit (type 22)";

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  spdlog::logger* cpu_ = nullptr;
  uint32_t next_binding_ = 0x90000000;
};

// The 64-bit pattern of a double in a va_list slot.
inline uint64_t DoubleSlot(double value) { return std::bit_cast<uint64_t>(value); }
// A signed integer sign-extended into its slot, as the guest passes it.
inline uint64_t IntSlot(int64_t value) { return static_cast<uint64_t>(value); }

}  // namespace veskara::guest::testing
