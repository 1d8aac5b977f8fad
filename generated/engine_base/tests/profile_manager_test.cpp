// The profile manager: user refresh against the runtime's local users, notifications, listeners
// and the start of profile operations.

#include <map>
#include <string>
#include <vector>

#include "engine_base/profile_manager.h"
#include "kit/system/xam/users.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace xam = kit::system::xam;
namespace {

class ProfileManagerTest : public kit::testing::GuestTest {
 protected:
  ProfileManagerTest() {
    xam::ResetUsers();
    xam::SetUser(0, xam::kSignedOut, "");
    WriteCString(0x820109B8, "Nobody");
    Fake(0x8234A068, "String::AssignCStr", [this](kit::PPCContext& c, uint8_t*) {
      names[c.r3.u32] = ReadCString(c.r4.u32);
    });
    WriteVtable(vtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720000});
    Fake(0x82720000, "Manager::OperationRunning", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = running; });
    WriteU32(m, vtable);
    for (uint32_t i = 0; i < 4; ++i) WriteU32(m + 148 + 12 * i, 0xFFFFFFFF);
    WriteVtable(listener_vtable, {0x82720010, 0x82720014, 0x82720018});
    Fake(0x82720010, "Listener::SignIn");
    Fake(0x82720014, "Listener::Settings");
    Fake(0x82720018, "Listener::Storage");
  }
  ~ProfileManagerTest() override { xam::ResetUsers(); }
  uint32_t Listener(uint32_t interest) {
    const uint32_t l = Allocate(8);
    WriteU32(l, listener_vtable);
    WriteU32(l + 4, interest);
    return l;
  }
  void SetListeners(std::vector<uint32_t> listeners) {
    const uint32_t data = Allocate(4 * static_cast<uint32_t>(listeners.size()) + 4);
    for (uint32_t i = 0; i < listeners.size(); ++i) WriteU32(data + 4 * i, listeners[i]);
    WriteWords(m + 128, {static_cast<uint32_t>(listeners.size()), 4, static_cast<uint32_t>(listeners.size()), data});
  }
  int32_t State(uint32_t i) const { return static_cast<int32_t>(ReadU32(m + 148 + 12 * i)); }
  const uint32_t vtable = 0x82730000, listener_vtable = 0x82730100;
  const uint32_t m = Allocate(352);
  std::map<uint32_t, std::string> names;
  uint64_t running = 0;
};

TEST_F(ProfileManagerTest, RefreshRecordsStatesNamesAndTellsSignInListeners) {
  SetListeners({Listener(0x01), Listener(0x06)});
  xam::SetUser(0, xam::kSignedInLocally, "Ana");
  xam::SetUser(3, xam::kSignedInOnline, "Bo");
  EXPECT_EQ(Run(0x82348488, m, 0u), 2u);
  EXPECT_EQ(State(0), 1);
  EXPECT_EQ(State(3), 0);
  EXPECT_EQ(names[m + 144], "Ana");
  EXPECT_EQ(names[m + 144 + 36], "Bo");
  EXPECT_EQ(CallCount("Listener::SignIn"), 2u);
  ClearCallLog();
  EXPECT_EQ(Run(0x82348488, m, 0u), 2u);
  EXPECT_TRUE(CallNames().empty()) << "no change, nobody told";
  xam::SetUser(3, xam::kSignedOut, "");
  WriteU8(m + 316 + 24, 7);
  EXPECT_EQ(Run(0x82348488, m, 0u), 1u);
  EXPECT_EQ(State(3), -1);
  EXPECT_EQ(names[m + 144 + 36], "Nobody");
  EXPECT_EQ(kit::LoadU8(base, m + 316 + 24), 0u);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"String::AssignCStr", "Listener::SignIn"}));
  EXPECT_EQ(call_log()[1].r4, m + 144 + 36);
  EXPECT_EQ(call_log()[1].r5, 0u) << "the previous state";
  EXPECT_EQ(call_log()[1].r6, 3u);
}

TEST_F(ProfileManagerTest, ASignInNotificationAloneRefreshesAndNeverIsDropped) {
  Run(0x823488E8, m);
  xam::SetUser(1, xam::kSignedInLocally, "Cy");
  xam::PostNotification(10, 0);
  Run(0x82348700, m);
  EXPECT_EQ(State(1), 1);
  xam::SetUser(1, xam::kSignedOut, "");
  xam::PostNotification(10, 0);
  xam::PostNotification(0x2000001, 0);  // sign-in and connection together still refresh
  Run(0x82348700, m);
  EXPECT_EQ(State(1), -1);
}

TEST_F(ProfileManagerTest, SettingsNotificationsReachEachUserInTheMask) {
  SetListeners({Listener(0x01), Listener(0x06)});
  Run(0x823488E8, m);
  ClearCallLog();
  xam::PostNotification(14, 0x5);
  Run(0x82348700, m);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"Listener::Settings", "Listener::Settings"}));
  EXPECT_EQ(call_log()[0].r4, m + 144);
  EXPECT_EQ(call_log()[1].r5, 2u);
}

TEST_F(ProfileManagerTest, StorageNotificationsAreDrainedAndToldOnce) {
  SetListeners({Listener(0x04), 0});
  Run(0x823488E8, m);
  for (int i = 0; i < 150; ++i) xam::PostNotification(11, 0);
  ClearCallLog();
  Run(0x82348700, m);
  EXPECT_EQ(CallCount("Listener::Storage"), 1u);
  ClearCallLog();
  Run(0x82348700, m);
  EXPECT_EQ(CallCount("Listener::Storage"), 1u) << "49 were left for the next poll";
  ClearCallLog();
  Run(0x82348700, m);
  EXPECT_EQ(CallCount("Listener::Storage"), 0u);
}

TEST_F(ProfileManagerTest, ASignOutCancelsTheRunningOperationOfThatUser) {
  xam::SetUser(2, xam::kSignedInLocally, "Di");
  Run(0x823488E8, m);
  EXPECT_EQ(Run(0x823485D0, m, m + 144 + 12, 9u), 0u) << "user 1 is not signed in";
  EXPECT_EQ(ReadU32(m + 192), 0xFFFFFFFFu);
  EXPECT_EQ(Run(0x823485D0, m, m + 144 + 24, 9u), 1u);
  EXPECT_EQ(ReadU32(m + 192), 0u);
  EXPECT_EQ(ReadU32(m + 300), 1u);
  EXPECT_EQ(ReadU32(m + 304), 9u);
  EXPECT_EQ(ReadU32(m + 292), m + 168);
  running = 1;
  EXPECT_EQ(Run(0x82348668, m, m + 144 + 24, 5u), 0u) << "busy: nothing changes";
  EXPECT_EQ(ReadU32(m + 300), 1u);
  xam::SetUser(2, xam::kSignedOut, "");
  xam::PostNotification(10, 0);
  Run(0x82348700, m);
  EXPECT_EQ(ReadU32(m + 192), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(m + 300), 0u);
}

TEST_F(ProfileManagerTest, SignInRequestsStartOnlyWhenTheCountIsOutOfRange) {
  Fake(0x82349A70, "String::Release");
  Fake(0x82349AC8, "String::AssignShared");
  WriteU32(m + 256, 1);
  EXPECT_EQ(Run(0x82347EF0, m, 1u, 4u, 0x100u, 0x200u, 0u), 1u);
  EXPECT_EQ(ReadU32(m + 192), 1u);
  EXPECT_EQ(ReadU32(m + 300), 0u);
  EXPECT_EQ(Run(0x82347EF0, m, 1u, 4u, 0x100u, 0x200u, 1u), 1u);
  EXPECT_EQ(ReadU32(m + 300), 3u) << "forced";
  EXPECT_EQ(ReadU32(m + 204), 1u);
  EXPECT_EQ(ReadU32(m + 208), 4u);
  running = 1;
  ClearCallLog();
  EXPECT_EQ(Run(0x82347EF0, m, 1u, 4u, 0x100u, 0x200u, 1u), 0u);
  EXPECT_EQ(CallCount("String::Release"), 2u) << "its strings are released all the same";
}

TEST_F(ProfileManagerTest, RecordsAndTheFirstSignedInUser) {
  EXPECT_EQ(Run(0x82347ED8, m, 2u), m + 168);
  EXPECT_EQ(static_cast<int32_t>(Run(0x82348050, m)), -1);
  WriteU32(m + 148 + 24, 0);
  EXPECT_EQ(Run(0x82348050, m), 2u);
}

}  // namespace
}  // namespace veskara::guest
