// The interface's script functions, the screen regions and their registration; the progress
// script functions and the section tips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kRegistry = 0x826ABFD0;

class InterfaceScriptsTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    manager = Allocate(400);
    WriteU32(manager + 4, 1);
    Fake(0x82091418, "GetGameUiManager", [this](kit::PPCContext& x, uint8_t* b) {
      kit::StoreU32(b, x.r3.u32, registered);
      if (registered != 0) kit::AtomicFetchAdd32(b, registered + 4, 1);
    });
  }
  uint32_t manager = 0, registered = 0;
};

TEST_F(InterfaceScriptsTest, NextScreenRequestsAndEntitySounds) {
  Run(0x8208BA58, 0xF3400005u);  // no manager: nothing
  registered = manager;
  Run(0x8208BA58, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 364), 0xF3400001u);
  Run(0x8208BA58, 0xF3400005u);
  EXPECT_EQ(ReadU32(manager + 364), 0xF3400005u);

  const uint32_t a = Allocate(3200), b = Allocate(3200), c = Allocate(3200);
  WriteU32(0x82FC5604, a);
  WriteU32(a + 56, b);
  WriteU32(b + 56, c);
  Fake(0x821E3130, "CastToEntity", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32 == b ? 0 : x.r3.u32; });
  std::vector<uint32_t> stopped;
  Fake(0x8231B798, "SoundInstanceList::StopAll", [&](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 1u);
    stopped.push_back(x.r3.u32);
  });
  WriteF32(0x8202EEE4, 4.5f);
  kit::StoreF64(base, kRegistry + 176, 12.25);
  Run(0x8208BB78, 0xFFFFFFFFu, 9u);
  EXPECT_EQ(ReadU32(manager + 364), 0xF3400001u);
  EXPECT_EQ(ReadU32(manager + 368), 9u);
  EXPECT_EQ(ReadF32(0x82FC6BB8), 4.5f);
  EXPECT_EQ(ReadF32(0x82FC6BBC), 12.25f);
  EXPECT_EQ(stopped, (std::vector<uint32_t>{a + 3096, c + 3096}));
  EXPECT_EQ(ReadU32(manager + 4), 1u);
}

TEST_F(InterfaceScriptsTest, TransitionsSetTheirFieldsUnlessLocked) {
  registered = manager;
  WriteF32(0x8202EA68, 0.0f);
  ctx.f1.f64 = 0.5;
  Run(0x8208BCE8, 0u, 7u);  // mode 1 with the flag
  EXPECT_EQ(ReadF32(manager + 312), 0.5f);
  EXPECT_EQ(ReadU32(manager + 324), 0x01000700u);
  ctx.f1.f64 = 0.25;
  Run(0x8208BE18);  // mode 2 keeps the flag
  EXPECT_EQ(ReadF32(manager + 312), 0.25f);
  EXPECT_EQ(ReadU32(manager + 324), 0x02000700u);
  WriteF32(manager + 320, 9.0f);
  ctx.f1.f64 = 2.0;
  Run(0x8208BF38, 0u, 1u);
  EXPECT_EQ(ReadF32(manager + 316), 2.0f);
  EXPECT_EQ(ReadF32(manager + 320), 0.0f);
  EXPECT_EQ(ReadF32(manager + 312), 0.25f);
  EXPECT_EQ(ReadU32(manager + 324), 0x03000100u);
  ctx.f1.f64 = 3.0;
  Run(0x8208C078);
  EXPECT_EQ(ReadU32(manager + 324), 0x04000100u);
  WriteU32(manager + 324, 0x00000001);  // locked
  ctx.f1.f64 = 8.0;
  for (uint32_t f : {0x8208BCE8u, 0x8208BE18u, 0x8208BF38u, 0x8208C078u}) Run(f, 0u, 5u);
  EXPECT_EQ(ReadU32(manager + 324), 0x00000001u);
  EXPECT_EQ(ReadF32(manager + 316), 3.0f);
}

TEST_F(InterfaceScriptsTest, ScreenRegionsFollowTableOrderAndTheHeightFloor) {
  for (uint32_t i = 0; i < 30; ++i) WriteU32(0x82565E90 + 48 * i, 0);
  auto region = [&](uint32_t i, uint32_t key, uint32_t value, float floor) {
    const uint32_t r = 0x82565E90 + 48 * i;
    WriteU32(r, key);
    WriteU32(r + 4, value);
    WriteF32(r + 8, floor);
    return r;
  };
  region(0, 0xF2100300, 11, 50.0f);
  region(1, 0xF2100300, 12, 0.0f);
  region(2, 0xF3400006, 13, 0.0f);
  const uint32_t screen = Allocate(400);
  WriteU32(screen + 16, 0xF2100300);
  WriteU32(screen + 360, 0xF3400006);
  const uint32_t player = Allocate(300);
  WriteU32(player + 4, 1);
  WriteU32(0x82FC6A94, player);
  WriteF32(player + 180, 60.0f);
  EXPECT_EQ(Run(0x8208C1A8, screen), 0x82565E90u);
  WriteF32(player + 180, 10.0f);
  EXPECT_EQ(Run(0x8208C1A8, screen), 0x82565E90u + 48);
  WriteU32(screen + 16, 0xF2100999);  // keyed by the screen id only
  EXPECT_EQ(Run(0x8208C1A8, screen), 0x82565E90u + 96);
  WriteU32(0x82FC6A94, 0);
  WriteF32(0x82059EA8, -1.0f);  // no player: below every floor
  EXPECT_EQ(Run(0x8208C1A8, screen), 0u);
  EXPECT_EQ(ReadU32(player + 4), 1u);

  EXPECT_EQ(Run(0x8208C4B0), 0xFFFFFFFFu);  // no manager
  registered = manager;
  EXPECT_EQ(Run(0x8208C4B0), 0xFFFFFFFFu);  // no current screen: nothing read
  WriteU32(manager + 228, screen);
  WriteF32(0x82059EA8, 100.0f);
  EXPECT_EQ(Run(0x8208C4B0), 13u);
}

TEST_F(InterfaceScriptsTest, ThePlayerIsProjectedIntoTheScreenRectangle) {
  registered = manager;
  const uint32_t screen = Allocate(400);
  WriteU32(screen + 16, 0xF2100300);
  WriteU32(manager + 228, screen);
  const uint32_t r = 0x82565E90;
  WriteWords(r, {0xF2100300, 1});
  WriteF32(r + 8, -1000.0f);
  WriteU32(r + 12, 0x01000000);
  WriteFloats(r + 16, {10, 100, 30, 300});     // out start x, z, out end x, z
  WriteFloats(r + 32, {0, 0, 100, 1000});      // world start x, z, end x, z
  WriteF32(0x8205A038, 2.0f);
  WriteF32(0x8205A03C, -7.0f);
  const uint32_t player = Allocate(300);
  WriteU32(player + 4, 1);
  WriteF32(player + 240, 50.0f);
  WriteF32(player + 248, 500.0f);
  FakeReturning(0x82295390, "GetPlayerEntity", 0);
  EXPECT_EQ(RunF(0x8208C660), -7.0);  // no player
  Fake(0x82295390, "GetPlayerEntity", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, player);
    kit::AtomicFetchAdd32(b, player + 4, 1);
  });
  EXPECT_EQ(RunF(0x8208C660), 2.0 * (10 + 0.2 * 50));
  EXPECT_EQ(RunF(0x8208C8E0), 2.0 * (100 + 0.2 * 500));
  WriteF32(player + 240, 0.0f);
  EXPECT_EQ(RunF(0x8208C660), 20.0);  // exactly at the start
  WriteF32(r + 40, 0.0f);  // no world span: nothing to divide by
  EXPECT_EQ(RunF(0x8208C660), -7.0);
  WriteU32(r + 12, 0);
  EXPECT_EQ(RunF(0x8208C8E0), -7.0);
  EXPECT_EQ(ReadU32(player + 4), 1u);
}

TEST_F(InterfaceScriptsTest, RegistrationAddsPropertiesThenFunctionsInOrder) {
  std::vector<uint32_t> names;
  for (uint32_t builder : {0x8208E700u, 0x8208E7E8u, 0x8208E8C8u, 0x8208E9A8u}) {
    Fake(builder, "builder", [&](kit::PPCContext& x, uint8_t*) {
      names.push_back(x.r4.u32);
      EXPECT_EQ(x.r9.u64, 0u);
    });
  }
  std::vector<uint32_t> functions;
  for (uint32_t registrar : {0x8208DD48u, 0x8208DDB8u, 0x8208DE28u, 0x8208DE98u, 0x8208DF08u, 0x8208DF78u,
                             0x8208DFE8u, 0x8208E0C8u, 0x8208E138u}) {
    Fake(registrar, "registrar", [&](kit::PPCContext& x, uint8_t*) {
      names.push_back(x.r4.u32);
      functions.push_back(x.r3.u32);
    });
  }
  const uint32_t entries = Allocate(56 * 4);
  uint32_t next = 0;
  Fake(0x823495C8, "ScriptBindingListA::NewEntry", [&](kit::PPCContext& x, uint8_t* b) {
    const uint32_t entry = entries + 56 * next++;
    kit::StoreU32(b, entry + 4, entry + 48);
    x.r3.u64 = entry;
  });
  Run(0x82089BD0);
  ASSERT_EQ(names.size(), 8u + 21u);
  EXPECT_EQ(names[0], 0x82031D94u);
  EXPECT_EQ(names[7], 0x82031F14u);
  EXPECT_EQ(names[8], 0x82031F28u);
  EXPECT_EQ(names.back(), 0x820320D0u);
  EXPECT_EQ(functions[0], 0x8208BA28u);
  EXPECT_EQ(functions[16], 0x8208F0F0u);
  EXPECT_EQ(functions[17], 0x82081458u);
  // The two entries filled directly.
  EXPECT_EQ(ReadU32(entries + 48), 0x8208F0E0u);
  EXPECT_EQ(ReadU32(entries + 8), 0x8208E450u);
  EXPECT_EQ(ReadU32(entries + 56 + 48), 0x82249488u);
  EXPECT_EQ(ReadU32(entries + 56 + 8), 0x8208E278u);
}

class ProgressScriptsTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 11; ++i) {
      WriteU32(0x82032C14 + 4 * i, 0xF3400001 + i);
      WriteU32(0x82032CB0 + 4 * i, 0xF3300101 + i);
    }
    Fake(0x8228BEF8, "OnlineStats::AwardForFlag");
    Fake(0x8228BF88, "OnlineStats::QueueAward");
    Fake(0x8231D060, "SoundManager::PlayById");
  }
  bool SectionWordHas(uint32_t word, uint32_t id) { return (ReadU32(word) >> (id - 0xF3400001) & 1) != 0; }
};

TEST_F(ProgressScriptsTest, CollectingTheEleventhSectionPlaysTheFanfareAndAwards) {
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xFFFFFFFF);
  Run(0x82092F48, 0xF3300101u);  // no screen: the flag only
  EXPECT_EQ(Run(0x82092FC0, 0xF3300101u), 1u);
  EXPECT_EQ(ReadU32(0x829B2890), 0u);
  for (uint32_t i = 0; i < 10; ++i) {
    FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF3400001 + i);
    Run(0x82092F48, 0xF3300101u + i);
  }
  EXPECT_EQ(Run(0x82092FF0), 10u);
  EXPECT_EQ(Run(0x82093050), 0u);
  EXPECT_EQ(CallCount("SoundManager::PlayById"), 0u);
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF340000B);
  Run(0x82092F48, 0xF330010Bu);
  EXPECT_EQ(Run(0x82093050), 1u);
  EXPECT_EQ(CallCount("SoundManager::PlayById"), 1u);
  EXPECT_EQ(CallCount("OnlineStats::QueueAward"), 1u);
  for (uint32_t word : {0x829B2890u, 0x82CB77A8u, 0x82FBC6C0u}) EXPECT_TRUE(SectionWordHas(word, 0xF340000B));
  EXPECT_EQ(Run(0x82092FD8, 0xF3400003u), 1u);
  Run(0x82092FA8, 0xF3300101u);
  EXPECT_EQ(Run(0x82092FC0, 0xF3300101u), 0u);
  EXPECT_EQ(Run(0x82092FF0), 11u);  // clearing the flag keeps the section
}

TEST_F(ProgressScriptsTest, CompletedSectionsAreMarkedInEveryRecordAndUnlockItems) {
  EXPECT_EQ(Run(0x82093478, 16u), 1u);
  EXPECT_EQ(Run(0x82093478, 15u), 0u);
  EXPECT_EQ(Run(0x82093478, 7u), 0u);
  Run(0x820930B8, 0xF340000Fu);
  for (uint32_t word : {0x829B248Cu, 0x82CB73A4u, 0x82FBC2BCu}) EXPECT_TRUE(SectionWordHas(word, 0xF340000F));
  EXPECT_EQ(Run(0x82093478, 7u), 1u);
  EXPECT_EQ(Run(0x82093478, 9u), 0u);
}

TEST_F(ProgressScriptsTest, ThePlayersScoreEventGoesThroughItsActor) {
  Run(0x82094B90, 0xF3A00001u);  // no player
  const uint32_t player = Allocate(0x400);
  WriteU32(player + 4, 1);
  WriteU32(player + 0x350, 0x41000000);
  WriteU32(0x82FC6A94, player);
  Fake(0x820915A0, "CastToComponent", [](kit::PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32; });
  FakeReturning(0x820949D8, "CastToActor", 0x42000000);
  Fake(0x821BCC60, "Actor::PostScoreEvent");
  Run(0x82094B90, 0xF3A00002u);
  EXPECT_EQ(call_log().back().r3, 0x42000000u);
  EXPECT_EQ(call_log().back().r4, 0xF3A00002u);
  EXPECT_EQ(ReadU32(player + 4), 1u);
}

TEST_F(ProgressScriptsTest, TipsAreAddedOncePerSectionAndAdvance) {
  Fake(0x82098038, "PtrArray::AddUnique", [](kit::PPCContext& x, uint8_t* b) {
    const uint32_t count = kit::LoadU32(b, x.r3.u32 + 8);
    for (uint32_t i = 0; i < count; ++i) {
      if (kit::LoadU32(b, kit::LoadU32(b, x.r3.u32 + 12) + 4 * i) == x.r4.u32) return;
    }
    kit::StoreU32(b, kit::LoadU32(b, x.r3.u32 + 12) + 4 * count, x.r4.u32);
    kit::StoreU32(b, x.r3.u32 + 8, count + 1);
  });
  const uint32_t data = Allocate(64);
  WriteU32(0x82FC4800 + 16 * 3 + 12, data);
  WriteU32(0x82565744, 0xFFFFFFFF);
  Run(0x82097B58, 0xDCC00001u);
  EXPECT_EQ(CallCount("PtrArray::AddUnique"), 0u);
  Run(0x82097B48, 0xF3400003u);
  Run(0x82097B58, 0xDCC00001u);
  Run(0x82097B58, 0xDCC00001u);
  EXPECT_EQ(ReadU32(0x82FC4800 + 16 * 3 + 8), 1u);

  WriteF32(0x82642C3C, 1.0f);
  WriteF32(0x8203176C, 2.5f);
  WriteF32(0x82031768, 2.0f);
  WriteF32(0x8202EA60, 0.5f);
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF3400005);  // a section without tips
  Run(0x82097E70);
  EXPECT_EQ(ReadF32(0x826ABC68), 0.0f);
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF3400003);
  const uint32_t pad = Allocate(16);
  WriteU32(0x8263F6A4, pad);
  WriteU32(kRegistry + 144, 0);
  Run(0x82097E70);  // 1.0: inside the window, no press
  EXPECT_EQ(ReadF32(0x826ABC68), 1.0f);
  WriteU32(pad + 8, 0x20);
  Run(0x82097E70);  // 2.0 is not below the skip time
  EXPECT_EQ(ReadF32(0x826ABC68), 2.0f);
  WriteF32(0x826ABC68, 0.25f);
  Run(0x82097E70);  // 1.25 with the button: jumps to the skip time
  EXPECT_EQ(ReadF32(0x826ABC68), 2.0f);
  Run(0x82097E70);  // 3.0 > 2.5: the next tip
  EXPECT_EQ(ReadU32(0x826ABC6C), 1u);
  EXPECT_EQ(ReadF32(0x826ABC68), 0.0f);
  WriteU32(0x826ABC70, 0x01000000);  // held
  WriteF32(0x826ABC68, 2.0f);
  Run(0x82097E70);
  EXPECT_EQ(ReadU32(0x826ABC6C), 1u);
  EXPECT_EQ(ReadF32(0x826ABC68), 3.0f);
}

}  // namespace
}  // namespace veskara::guest
