// HUD digit sprites, the time display, the fade envelope and the 188-byte object's factories.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

class HudTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    WriteF32(0x8205A004, 10.0f);  // advance per unit scale
    WriteF32(0x82059E78, 20.0f);  // height per unit scale
    WriteF32(0x8202E648, 0.5f);
    WriteF32(0x82059BF0, 255.0f);
    WriteF32(0x82030E30, 1.0f);
    WriteF32(0x82059CE0, 100.0f);
    for (uint32_t i = 0; i < 11; ++i) WriteU32(0x82031728 + 4 * i, 0xAA000000 + i);
    quads = Allocate(84 * 16);
    Fake(0x820982F0, "PagedArray84::Add", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = quads + 84 * used++; });
    Fake(0x822D75E8, "FindUiTexture", [this](kit::PPCContext& x, uint8_t*) { keys.push_back(x.r6.u32); });
    Fake(0x8232EAC0, "RefPtr::Assign");
    WriteWords(0x8257E67C + 0x98, {16, 4, 0, Allocate(64)});
  }
  uint32_t quads = 0, used = 0;
  std::vector<uint32_t> keys;
};

TEST_F(HudTest, ScoresShowTheirSignificantDigitsCentred) {
  struct Case {
    uint32_t value;
    std::vector<uint32_t> digits;
  };
  const Case cases[] = {{0, {0}}, {507, {5, 0, 7}}, {1000000, {9, 9, 9, 9, 9, 9}}};
  for (const Case& c : cases) {
    keys.clear();
    used = 0;
    ctx.f1.f64 = 200;
    ctx.f2.f64 = 50;
    ctx.f3.f64 = 1.0;
    ctx.f4.f64 = 2.0;
    Run(0x82096EA0, c.value);
    std::vector<uint32_t> shown;
    for (uint32_t k : keys) shown.push_back(k - 0xAA000000);
    EXPECT_EQ(shown, c.digits) << c.value;
    const float width = 20.0f * static_cast<float>(c.digits.size());
    EXPECT_EQ(ReadF32(quads), 200.0f - width * 0.5f);  // left edge
    EXPECT_EQ(ReadF32(quads + 4), 50.0f - 40.0f * 0.5f);  // top
    EXPECT_EQ(ReadF32(quads + 16), 200.0f - width * 0.5f + 20.0f);
    EXPECT_EQ(ReadU32(quads + 32), 0xFFFFFFFFu);
  }
  EXPECT_EQ(ReadU32(0x8257E67C + 0x98 + 8), 10u);
}

TEST_F(HudTest, TheTimeShowsMinutesAndSeconds) {
  struct Case {
    float timer;
    std::vector<uint32_t> digits;
  };
  const Case cases[] = {{59.4f, {0, 10, 5, 9}}, {59.5f, {1, 10, 0, 0}}, {725.0f, {1, 2, 10, 0, 5}},
                        {6005.0f, {9, 9, 10, 0, 5}}};
  for (const Case& c : cases) {
    keys.clear();
    WriteF32(0x825656EC, c.timer);
    ctx.f4.f64 = 1.0;
    Run(0x82096D90);
    std::vector<uint32_t> shown;
    for (uint32_t k : keys) shown.push_back(k - 0xAA000000);
    EXPECT_EQ(shown, c.digits) << c.timer;
  }
}

TEST_F(HudTest, TheEnvelopeRisesHoldsAndFalls) {
  struct Case {
    double t, value;
  };
  // Duration 10, fade-in 2, fade-out 4, start 1, level 5, end 3.
  const Case cases[] = {{-1, 1}, {0, 1}, {1, 3}, {2, 5}, {6, 5}, {8, 4}, {10, 3}, {12, 3}};
  for (const Case& c : cases) {
    ctx.f1.f64 = c.t;
    ctx.f2.f64 = 10;
    ctx.f3.f64 = 2;
    ctx.f4.f64 = 4;
    ctx.f5.f64 = 1;
    ctx.f6.f64 = 5;
    ctx.f7.f64 = 3;
    EXPECT_EQ(RunF(0x82096FE8), c.value) << c.t;
  }
}

TEST_F(HudTest, The188ByteObjectsComeFromTheHeapOrTheirPool) {
  Fake(0x82098250, "ScriptedSceneObject188::ScriptedSceneObject188");
  EXPECT_NE(Run(0x82097420), 0u);
  EXPECT_EQ(alloc_sizes.back(), 188u);
  fail_allocations = true;
  EXPECT_EQ(Run(0x82097420), 0u);
  EXPECT_EQ(Run(0x82097468, 0u), 0u);  // no holder: an orderly 0
  EXPECT_EQ(ReadU32(0x82FD009C), 0u);
}

class HudTextTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    font = Allocate(68);
    WriteU32(font + 16, 0x41000000);
    FakeReturning(0x822C7C08, "UiSystem::FindFont", font);
    Fake(0x822C7F08, "FontEntry::LayoutText", [this](kit::PPCContext& x, uint8_t* b) {
      xs.push_back(kit::LoadF32(b, x.r5.u32));
      anchors.push_back(x.r8.u32);
    });
    Fake(0x822C9190, "FontEntry::DrawLayout");
    table = Allocate(16);
    WriteU32(0x8257E404, table);
    record = Allocate(32);
    WriteU32(record + 12, 4);
    Fake(0x82348D28, "TextTable::GetText", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = record; });
    FakeReturning(0x82090CE0, "AnyPendingObjectBusy", 0);
    WriteF32(0x82059B64, -1.0f);
    WriteF32(0x8202EA68, 0.0f);
    WriteF32(0x82030E30, 1.0f);
    WriteF32(0x8202EEC8, 2.0f);
    WriteF32(0x8205A034, 100.0f);
    WriteF32(0x82642C3C, 0.5f);
  }
  uint32_t font = 0, table = 0, record = 0;
  std::vector<float> xs;
  std::vector<uint32_t> anchors;
};

TEST_F(HudTextTest, TheTimedMessageIsOutlinedAndCountsDown) {
  WriteU32(0x829B01EC, 0xDCC00010);
  WriteF32(0x829B01F0, 0.75f);
  Run(0x820939F0);
  EXPECT_EQ(ReadF32(0x829B01F0), 0.25f);
  EXPECT_EQ(xs, (std::vector<float>{98, 100, 102, 98, 102, 98, 100, 102, 100}));
  EXPECT_EQ(anchors.back(), 6u);
  EXPECT_EQ(ReadU32(font + 20), 0xFFFFFFFFu);  // the face colours stay
  EXPECT_EQ(ReadU32(font + 28), 0xFF808080u);
  Run(0x820939F0);  // 0.25 - 0.5: drawn once more, then over
  Run(0x820939F0);
  EXPECT_EQ(xs.size(), 18u);
  EXPECT_EQ(ReadF32(0x829B01F0), -0.25f);
  EXPECT_EQ(ReadU32(0x829B01EC), 0xDCC00010u);
}

TEST_F(HudTextTest, ABusyObjectShowsTheNoticeAndStopsTheCountdown) {
  FakeReturning(0x82090CE0, "AnyPendingObjectBusy", 1);
  WriteU32(0x829B01EC, 0xDCC00010);
  WriteF32(0x829B01F0, 0.75f);
  Run(0x820939F0);
  EXPECT_EQ(xs, std::vector<float>{100});
  EXPECT_EQ(ReadF32(0x829B01F0), 0.75f);
}

TEST_F(HudTextTest, PromptsNeedTheirSourceAndAnId) {
  uint32_t selector_ids[2] = {0xDCC00020, 0xFFFFFFFF};  // selector 0, selector 1
  Fake(0x822399C0, "GetPromptTextId", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = selector_ids[x.r3.u32]; });
  Run(0x820938F0);
  EXPECT_TRUE(xs.empty());
  WriteWords(0x82FC96A8, {1, 1});
  Run(0x820938F0);
  EXPECT_EQ(xs.size(), 9u);  // only the second prompt
  EXPECT_EQ(anchors.back(), 6u);
}

TEST_F(HudTextTest, TheResultsPanelFormatsItsLines) {
  std::vector<uint32_t> formats;
  std::vector<uint64_t> last_arguments;
  Fake(0x82349930, "FormatText", [&](kit::PPCContext& x, uint8_t*) {
    formats.push_back(x.r5.u32);
    last_arguments = {x.r6.u64, x.r7.u64, x.r8.u64};
  });
  Fake(0x822C6BC8, "UiSystem::ExpandTokens");
  Fake(0x82349D90, "WideString::ConstructFromWide");
  FakeReturning(0x820A9480, "LookupSectionName", 0);
  Fake(0x82349A70, "String::Release");
  FakeReturning(0x820967F8, "GetSectionRankTextId", 0xDCC00011);
  for (uint32_t i = 0; i < 29; ++i) WriteWords(0x82565800 + 8 * i, {0, 0});
  WriteWords(0x82565800, {0xF3A00015, 1});
  for (uint32_t i = 0; i < 7; ++i) WriteWords(0x825658E8 + 12 * i, {1000, 0, 0xDCC00010 + i});
  const uint32_t a = Allocate(8192), b = Allocate(8192);
  WriteU32(0x8256593C, 0xF3400002);
  WriteU32(a + 256 * 2 + 0x54, 70);
  WriteU32(a + 256 * 3 + 0x54, 50);  // 120 collected: shown as 100
  WriteU32(b + 256 * 2 + 0x54, 30);
  // Only the first category has a text.
  for (uint32_t i = 0; i < 8; ++i) WriteWords(0x820313F8 + 12 * i, {0xDCC00100 + i, 0, 0});
  Fake(0x82348D28, "TextTable::GetText", [this](kit::PPCContext& x, uint8_t*) {
    x.r3.u64 = x.r4.u32 == 0xDCC00101 || (x.r4.u32 >= 0xDCC00102 && x.r4.u32 <= 0xDCC00107) ? 0 : record;
  });
  Run(0x82094E78, a, 0u, 0u, 0u);
  EXPECT_EQ(formats, (std::vector<uint32_t>{0x82032F7C, 0x82032F9C, 0x82032FC4, 0x8203300C, 0x82033074, 0x82032F7C}));
  EXPECT_EQ(ReadU32(font + 20), 0xFFFFFFFFu);
  formats.clear();
  WriteU32(0x826ABD30, 0x08000000);  // language 8: line 6 without the label
  Run(0x82094E78, a, 0u, 0u, b);     // B scores lower: A's book is chosen and it is a new best
  EXPECT_EQ(formats[2], 0x82032FACu);
  EXPECT_EQ(formats[4], 0x82033054u);
  ASSERT_GE(formats.size(), 6u);
}

}  // namespace
}  // namespace veskara::guest
