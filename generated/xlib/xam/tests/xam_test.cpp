// The system library's user and interface routines over the runtime's console services.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/system/xam/users.h"
#include "kit/testing/guest_test.h"
#include "kit/ui/message_box.h"

namespace veskara::guest {
namespace {

namespace xam = kit::system::xam;

class XamTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override { xam::ResetUsers(); }
  void TearDown() override { xam::ResetUsers(); }
  // The notifications queued now, in order, as {id, parameter}.
  std::vector<std::pair<uint32_t, uint32_t>> Drain() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const uint32_t id = Allocate(4), parameter = Allocate(4);
    while (kit::CallHost(ctx, base, &xam::XNotifyGetNext, 1u, 0u, id, parameter) != 0) {
      out.push_back({ReadU32(id), ReadU32(parameter)});
    }
    return out;
  }
  // A 16-bit big-endian text.
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Allocate(2 * static_cast<uint32_t>(text.size()) + 2);
    for (size_t i = 0; i < text.size(); ++i) WriteU16(a + 2 * static_cast<uint32_t>(i), text[i]);
    return a;
  }
};

TEST_F(XamTest, TheSignInAndAchievementPanesOpenAndCloseAtOnce) {
  EXPECT_EQ(Run(0x822A5F18, 1u, 0u), 0u);
  EXPECT_EQ(Run(0x822A5F28, 0u, 0u), 0u);
  using N = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(Drain(), (N{{9, 1}, {9, 0}, {9, 1}, {9, 0}}));
}

TEST_F(XamTest, AMessageBoxIsShownAnsweredAndReportedPending) {
  std::vector<kit::ui::MessageBoxRequest> shown;
  auto previous = kit::ui::SetMessageBoxHandler([&](const kit::ui::MessageBoxRequest& r) {
    shown.push_back(r);
    return kit::ui::MessageBoxAnswer::kNo;  // the box has one button: any answer chooses button 0
  });
  const uint32_t result = Allocate(4), overlapped = Allocate(28);
  WriteU32(result, 0xFFFFFFFF);
  WriteU32(overlapped, 0xFFFFFFFF);
  const uint32_t title = Wide(u"Signed out"), text = Wide(u"Caf\u00e9 \u2192 start");
  EXPECT_EQ(Run(0x822A5F38, 0u, title, text, 1u, Allocate(4), 0u, 3u, result, overlapped), 997u);
  kit::ui::SetMessageBoxHandler(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Signed out");
  EXPECT_EQ(shown[0].text, "Caf\xC3\xA9 \xE2\x86\x92 start");
  EXPECT_EQ(ReadU32(result), 0u);
  EXPECT_EQ(ReadU32(overlapped), 0u);
  using N = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(Drain(), (N{{9, 1}, {9, 0}}));
  // Without texts the box still shows, with empty texts.
  previous = kit::ui::SetMessageBoxHandler([&](const kit::ui::MessageBoxRequest& r) {
    shown.push_back(r);
    return kit::ui::MessageBoxAnswer::kNo;
  });
  EXPECT_EQ(Run(0x822A5F38, 0u, 0u, 0u, 1u, 0u, 0u, 3u, 0u, 0u), 997u);
  kit::ui::SetMessageBoxHandler(previous);
  EXPECT_EQ(shown.back().caption, "");
}

TEST_F(XamTest, SignInStatesListenersAndContexts) {
  xam::SetUser(2, xam::kSignedInOnline, "Two");
  EXPECT_EQ(Run(0x822A5C88, 2u), 2u);
  EXPECT_EQ(Run(0x822A5C88, 3u), 0u);
  EXPECT_NE(Run(0x822A5F80, uint64_t{3}, 1u), 0u);
  EXPECT_EQ(Run(0x822A5C78, 1u, 0x800Bu, 1u), 0u);
  EXPECT_EQ(xam::UserContext(1, 0x800B), 1u);
  EXPECT_EQ(xam::UserContext(2, 0x800B), 0u);
}

}  // namespace
}  // namespace veskara::guest
