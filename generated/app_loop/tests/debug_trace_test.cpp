#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace veskara::testing {
namespace {

using DebugTraceTest = kit::testing::GuestTest;

constexpr uint32_t kPrintV = 0x82309398, kPrintLevel4 = 0x823094E8;

class TraceTest : public DebugTraceTest {
 protected:
  void SetUp() override {
    Fake(0x822A5F88, "OutputDebugStringA", [this](kit::PPCContext& c, uint8_t*) { lines_.push_back(ReadCString(c.r3.u32)); });
    WriteCString(0x8200C5DC, "%s:");  // four bytes before the next text, as in the image
    WriteCString(0x8200C5FC, "bad channel");
    WriteCString(0x8200C5E0, "bad severity");
    WriteCString(0x82033F64, "sound: %s");
    for (uint32_t i = 0; i < 10; ++i) {
      const uint32_t text = Allocate(8);
      WriteCString(text, "P" + std::to_string(i));
      WriteU32(0x82558D34 + 4 * i, text);
    }
    format_ = Allocate(16);
    WriteCString(format_, "hello");
  }
  std::vector<std::string> lines_;
  uint32_t format_ = 0;
};

TEST_F(TraceTest, PrefixesBySeverityAndChannelAndHonoursTheChannelSwitch) {
  Run(kPrintV, 2u, 1u, format_, 0u);
  Run(kPrintV, 0u, 1u, format_, 0u);  // channel 1's optional traces are off
  WriteU8(0x82558D31, 1);
  Run(kPrintV, 0u, 1u, format_, 0u);
  EXPECT_EQ(lines_, (std::vector<std::string>{"P7:hello", "P5:hello"}));
}

TEST_F(TraceTest, MisuseIsReportedWithoutStoppingTheProgram) {
  kit::testing::LogCapture capture("cpu");
  Run(kPrintV, 1u, 2u, format_, 0u);
  Run(kPrintV, 5u, 0u, format_, 0u);
  EXPECT_EQ(lines_, (std::vector<std::string>{"bad channel", "bad severity"}));
  EXPECT_TRUE(capture.Contains("refused"));
}

TEST_F(TraceTest, TheSoundWrapperPrintsAtSeverityFour) {
  const uint32_t name = Allocate(16);
  WriteCString(name, "bank.xwb");
  Run(kPrintLevel4, name);
  EXPECT_EQ(lines_, (std::vector<std::string>{"P4:sound: bank.xwb"}));
}

}  // namespace
}  // namespace veskara::testing
