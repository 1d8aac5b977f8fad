#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <vector>

#include "kit/kernel/debug_output.h"
#include "kit/kernel/status.h"
#include "kit/logging.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"

namespace {

using namespace kit::kernel;

// Keeps the "kernel" lines that reach the log.
class KernelLines : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::move(lines_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.logger_name == "kernel" && msg.level == spdlog::level::debug) {
      lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

KernelLines& Lines() {
  static auto* sink = [] {
    auto shared = std::make_shared<KernelLines>();
    kit::AddSink(shared);
    return new std::shared_ptr<KernelLines>(shared);  // the log keeps it until exit
  }();
  return **sink;
}

class KernelDebugOutput : public kit::testing::GuestTest {
 protected:
  KernelDebugOutput() {
    Lines().Take();
    logger_ = kit::RegisterLogCategory("kernel");
    previous_level_ = logger_->level();
    logger_->set_level(spdlog::level::debug);
  }
  ~KernelDebugOutput() override { logger_->set_level(previous_level_); }

  spdlog::logger* logger_ = nullptr;
  spdlog::level::level_enum previous_level_ = spdlog::level::info;
};

TEST_F(KernelDebugOutput, DbgPrintFormatsGuestArgumentsIntoTheLog) {
  const uint32_t format = Allocate(64);
  WriteCString(format, "%s: %d items at %08x (%u%%)\n");
  const uint32_t name = Allocate(16);
  WriteCString(name, "loader");
  EXPECT_EQ(kit::CallHostVariadic(ctx, base, &DbgPrint, format, name, -3, 0x825bdc60u, 75u),
            kStatusSuccess);
  EXPECT_EQ(Lines().Take(), std::vector<std::string>{"loader: -3 items at 825bdc60 (75%)"});
}

TEST_F(KernelDebugOutput, FormatsConversionsAsTheConsoleDid) {
  struct Case {
    const char* format;
    std::vector<uint64_t> slots;  // the guest va_list's 8-byte slots
    const char* expected;
  };
  const uint32_t text = Allocate(16);
  WriteCString(text, "abcdef");
  const Case cases[] = {
      {"%10.3s|", {text}, "       abc|"},
      {"%-5d|%05d", {42, static_cast<uint64_t>(-42)}, "42   |-0042"},
      {"%*d|%.*s", {4, 7, 2, text}, "   7|ab"},
      {"%X %x %o", {0xBEEF, 0xFFFFFFFFFFFFFFFFull, 8}, "BEEF ffffffff 10"},
      {"%lld %llx", {0x8000000000000000ull, 0x123456789ull}, "-9223372036854775808 123456789"},
      {"%hd %hhu", {0x12345, 0x1FF}, "9029 255"},
      {"%c%c", {'o', 'k'}, "ok"},
      {"%.2f", {std::bit_cast<uint64_t>(3.14159)}, "3.14"},
      {"%s", {0}, "(null)"},
      {"100%% %q %", {}, "100% %q %"},
  };
  for (const Case& c : cases) {
    const uint32_t format = Allocate(64);
    WriteCString(format, c.format);
    const uint32_t list = Allocate(8 * 8);
    for (size_t i = 0; i < c.slots.size(); ++i)
      WriteU64(list + static_cast<uint32_t>(i * 8), c.slots[i]);
    kit::GuestVaList arguments(base, list);
    EXPECT_EQ(FormatGuestText(base, format, arguments), c.expected) << c.format;
  }
}

TEST_F(KernelDebugOutput, HostTextGoesToTheKernelCategoryAtDebugLevel) {
  DebugOutput("plain text\r\n");
  EXPECT_EQ(Lines().Take(), std::vector<std::string>{"plain text"});
}

}  // namespace
