#include "lua_errors/lua_error_log.h"

#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace {

using Lines = std::vector<std::string>;

class LuaErrorLog : public kit::testing::GuestTest {
 protected:
  // A guest string object holding `text`.
  uint32_t String(const std::string& text) {
    const uint32_t object = Allocate(16 + static_cast<uint32_t>(text.size()) + 1);
    WriteU32(object + 12, static_cast<uint32_t>(text.size()));
    WriteBytes(object + 16, text);
    return object;
  }
  // A 16-byte stack slot with a value and a type tag.
  uint32_t Slot(uint32_t value, uint32_t type) {
    const uint32_t slot = Allocate(16);
    WriteU32(slot, value);
    WriteU32(slot + 8, type);
    return slot;
  }
  static void Caught(uint32_t status, uint32_t slot) {
    kit::PPCRegister s{.u64 = status}, v{.u64 = slot};
    VeskaraLuaCaughtErrorHook(&s, &v);
  }
};

TEST_F(LuaErrorLog, CaughtErrorsAreLoggedWithTheirMessage) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  const std::string long_text(5000, 'e');
  Caught(2, Slot(String("attempt to index a nil value"), 4));
  Caught(7, Slot(String("odd"), 4));
  Caught(3, Slot(0x12345678, 5));
  Caught(4, Slot(String(long_text), 4));
  const Lines lines = log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "warning|[lua] runtime error caught by the game's protected call (code 2): attempt to index a nil value");
  EXPECT_EQ(lines[1], "warning|[lua] error caught by the game's protected call (code 7): odd");
  EXPECT_EQ(lines[2], "warning|[lua] syntax error caught by the game's protected call (code 3): (the error is not a string: Lua type 5)");
  EXPECT_EQ(lines[3], "warning|[lua] out of memory caught by the game's protected call (code 4): " + long_text.substr(0, 4096));
  // Only the first hundred of a run are logged.
  const uint32_t slot = Slot(String("again"), 4);
  for (int i = 4; i < 101; ++i) Caught(5, slot);
  EXPECT_EQ(log.Lines().size(), 100u);
  EXPECT_EQ(log.Lines().back(), "warning|[lua] error in the error handler caught by the game's protected call (code 5): again");
}

TEST_F(LuaErrorLog, UnhandledErrorsLogTheTopOfTheStack) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  const uint32_t stack = Allocate(48);
  WriteU32(stack + 16, String("boom"));
  WriteU32(stack + 24, 4);
  const uint32_t state = Allocate(48);
  WriteU32(state + 32, stack);
  for (uint32_t top : {stack + 32, stack}) {
    WriteU32(state + 8, top);
    kit::PPCRegister s{.u64 = state}, status{.u64 = 2};
    VeskaraLuaUnhandledErrorHook(&s, &status);
  }
  EXPECT_EQ(log.Lines(), (Lines{"error|[lua] runtime error that no script catches (code 2), so the game exits: boom",
                                "error|[lua] runtime error that no script catches (code 2), so the game exits: (the Lua stack is empty)"}));
}

}  // namespace
