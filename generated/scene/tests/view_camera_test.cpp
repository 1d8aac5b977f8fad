// The view camera (defaults, properties, creators and pool), the camera manager's default entry,
// and the projection view's construction and point projection.
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class ViewCameraTest : public kit::testing::GuestTest {
 protected:
  ViewCameraTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x82346608, "SpatialObject::SpatialObject");
    Fake(0x82339378, "ManagedObject::ManagedObject");
    Defaults(0.75f, 0.5f, 1000.0f, 1.0f);
  }
  void Defaults(float fov, float near_distance, float far_distance, float extent) {
    WriteF32(0x82059E44, fov);
    WriteF32(0x820075FC, near_distance);
    WriteF32(0x820013BC, far_distance);
    WriteF32(0x82001ED0, extent);
  }
  std::vector<uint32_t> sizes;
  bool fail = false;
};

TEST_F(ViewCameraTest, ANewCameraHasTheImagesDefaults) {
  for (const float fov : {0.75f, 1.25f}) {
    Defaults(fov, 0.5f, 1000.0f, 2.0f);
    const uint32_t camera = Allocate(544);
    WriteU32(camera + 528, 0x11111111);
    WriteU32(camera + 540, 0x2222AAAA);
    EXPECT_EQ(Run(0x82327FC0, camera), camera);
    EXPECT_EQ(ReadU32(camera), 0x8200F118u);
    EXPECT_EQ(ReadU32(camera + 108), 0x8201052Cu);
    EXPECT_EQ(ReadF32(camera + 512), fov);
    EXPECT_EQ(ReadF32(camera + 516), fov);
    EXPECT_EQ(ReadF32(camera + 520), 0.5f);
    EXPECT_EQ(ReadF32(camera + 524), 1000.0f);
    EXPECT_EQ(ReadF32(camera + 532), 2.0f);
    EXPECT_EQ(ReadF32(camera + 536), 2.0f);
    EXPECT_EQ(ReadU32(camera + 540), 0x0100AAAAu) << "perspective 1, reversed 0, +542 kept";
    EXPECT_EQ(ReadU32(camera + 528), 0x11111111u);
    EXPECT_EQ(Run(0x82327FB8, camera), 1u);
  }
}

TEST_F(ViewCameraTest, CreatorsTakeTheHeapOrTheCameraPool) {
  const uint32_t made = static_cast<uint32_t>(Run(0x823281B0));
  EXPECT_EQ(sizes, std::vector<uint32_t>{544});
  EXPECT_EQ(ReadU32(made), 0x8200F118u);
  Fake(0x82307D08, "ChunkPool::Init", [this](kit::PPCContext& c, uint8_t*) {
    WriteU32(c.r3.u32 + 8 + 4, 16);
    WriteU32(c.r3.u32 + 8 + 16, c.r4.u32);
  });
  const uint32_t first = static_cast<uint32_t>(Run(0x82329640, 0u));
  const uint32_t second = static_cast<uint32_t>(Run(0x82329640, 0u));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{544, 28, 8 * 546})) << "one pool, one chunk of eight";
  EXPECT_EQ(second, first + 544) << "element 0, then element 1";
  EXPECT_EQ(ReadU32(second), 0x8200F118u);
  fail = true;
  EXPECT_EQ(Run(0x823281B0), 0u);
}

TEST_F(ViewCameraTest, SevenPropertiesAreRegisteredInOrder) {
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  std::vector<std::string> records;
  const auto log = [&](const std::string& kind) {
    return [&, kind](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, table);
      EXPECT_EQ(c.r5.u64 & 0xFFFFFFFF, 0u) << "member values carry no adjustment";
      EXPECT_EQ(c.r7.u32, 1u);
      EXPECT_EQ(c.r8.u32, 0u);
      records.push_back(kind + " " + std::to_string(c.r4.u32 & 0xFF) + " " + std::to_string(c.r5.u64 >> 32) + " " +
                        std::to_string(c.r6.u64 >> 32));
    };
  };
  Fake(0x8237C4B0, "byte record", log("byte"));
  Fake(0x82305010, "float record", log("float"));
  Run(0x82329310);
  auto line = [](const char* kind, uint32_t name, uint32_t getter, uint32_t setter) {
    return std::string(kind) + " " + std::to_string(name & 0xFF) + " " + std::to_string(getter) + " " +
           std::to_string(setter);
  };
  EXPECT_EQ(records, (Names{line("byte", 0x8200F270, 0x82327FB8, 0x82328080),
                            line("float", 0x8200F264, 0x821091D0, 0x820A8038),
                            line("float", 0x8200F258, 0x821091D8, 0x820A8030),
                            line("float", 0x8200F248, 0x82318F18, 0x820813D0),
                            line("float", 0x8200F23C, 0x82318F10, 0x820813D8),
                            line("float", 0x8200F230, 0x82318F28, 0x820A8040),
                            line("float", 0x8200F224, 0x82318F30, 0x8244E380)}));
}

TEST_F(ViewCameraTest, TheClassInitialiserFilesThePropertiesUnderTheCameraRecord) {
  Fake(0x82349018, "Heap::SwapAllocTag", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 0x12345678; });
  Fake(0x82329310, "ViewCamera::RegisterBindings");
  Fake(0x82493D48, "atexit");
  Run(0x82523440);
  EXPECT_EQ(CallNames(), (Names{"Heap::SwapAllocTag", "ViewCamera::RegisterBindings", "atexit"}));
  EXPECT_EQ(call_log()[0].r3, 0x82643380u);
  EXPECT_EQ(call_log()[0].r4, 0x825598F8u);
  EXPECT_EQ(ReadU32(0x8255991C), 0x12345678u);
  EXPECT_EQ(ReadU32(0x8263FCC8), 0x8255990Cu);
  EXPECT_EQ(call_log()[2].r3, 0x8252DD70u);
  Fake(0x8233B340, "PtrArray::DeleteAll");
  Run(0x8252DD70);
  EXPECT_EQ(call_log().back().r3, 0x8255990Cu);
}

TEST_F(ViewCameraTest, AccessorsAnswerTheirRecords) {
  WriteU32(0x8263F884, 11);
  WriteU32(0x8263F880, 12);
  WriteU32(0x825598D0, 13);
  WriteU32(0x825598F8, 14);
  WriteU32(0x8263F87C, 15);
  WriteU32(0x825598A8, 16);
  const std::pair<uint32_t, uint32_t> rows[] = {
      {0x82327F88, 0x8200F0A0}, {0x82328060, 0x825598F8}, {0x82328070, 11}, {0x82327F98, 0x825598D0},
      {0x82327FA8, 12},         {0x82328090, 13},         {0x82328050, 0x8200F0B0}, {0x823280A0, 14},
      {0x823286C8, 0x8200F090}, {0x823286D8, 0x825598A8}, {0x823286E8, 15},         {0x823286F8, 16}};
  for (const auto& [function, value] : rows) EXPECT_EQ(Run(function, 0u), value) << std::hex << function;
}

TEST_F(ViewCameraTest, ThePerspectiveSetterGoesThroughSlot35) {
  const uint32_t camera = Allocate(544);
  const uint32_t vtable = Allocate(160);
  WriteU32(camera, vtable);
  WriteU32(vtable + 140, 0x82730000);
  Fake(0x82730000, "slot 35");
  Run(0x82328080, camera, 0u);
  EXPECT_EQ(call_log().back().r3, camera);
  EXPECT_EQ(call_log().back().r4, 0u);
}

TEST_F(ViewCameraTest, TheCameraManagerFilesItsDefaultEntry) {
  const uint32_t manager = Allocate(132);
  Fake(0x82327BB8, "Manager::Add");
  const uint32_t vtable = 0x8200F0D0;
  WriteU32(vtable + 36, 0x82730010);
  Fake(0x82730010, "set name");
  EXPECT_EQ(Run(0x823280B0, manager), 1u);
  EXPECT_EQ(CallNames(), (Names{"Heap::Alloc", "ManagedObject::ManagedObject", "set name", "Manager::Add"}));
  EXPECT_EQ(call_log()[2].r4, 0x8B000004u);
  EXPECT_EQ(call_log()[2].r5, 0x8200F1A8u);
  EXPECT_EQ(call_log()[2].r6, 0u);
  EXPECT_EQ(call_log()[3].r3, manager);
  EXPECT_EQ(call_log()[3].r4, call_log()[2].r3);
  fail = true;
  EXPECT_EQ(Run(0x823280B0, manager), 0u) << "no entry: the initialise fails";
}

TEST_F(ViewCameraTest, TheCameraManagerDropsItsActiveView) {
  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t manager = Allocate(132);
  const uint32_t view = Allocate(16), view_vtable = Allocate(16);
  WriteU32(view, view_vtable);
  WriteU32(view + 4, 1);
  WriteU32(view_vtable + 8, 0x82730020);
  Fake(0x82730020, "release view");
  WriteU32(manager + 128, view);
  EXPECT_EQ(Run(0x823290A0, manager, 1u), manager);
  EXPECT_EQ(CallNames(), (Names{"release view", "Manager::~Manager", "Heap::Free"}));
  EXPECT_EQ(ReadU32(manager + 128), 0u);
  EXPECT_EQ(ReadU32(manager), 0x8200F1C0u);
}

TEST_F(ViewCameraTest, ANewProjectionViewRunsTheSetUpOnItsDefaults) {
  WriteWords(0x82012350, {1, 2, 3, 4});
  const uint32_t view = Allocate(816, 16);
  std::vector<float> block, matrix;
  Fake(0x823288C8, "ProjectionView::Setup", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, view);
    for (uint32_t i = 0; i < 7; ++i) block.push_back(ReadF32(c.r4.u32 + 4 * i));
    EXPECT_EQ(ReadU32(c.r4.u32 + 28) >> 16, 0x0100u);
    for (uint32_t i = 0; i < 16; ++i) matrix.push_back(ReadF32(c.r5.u32 + 4 * i));
  });
  EXPECT_EQ(Run(0x823290F0, view), view);
  EXPECT_EQ(ReadU32(view), 0x8200F218u);
  EXPECT_EQ(ReadU32(view + 4), 0u);
  EXPECT_EQ(ReadF32(view + 8), 0.75f);
  EXPECT_EQ(ReadF32(view + 16), 0.5f);
  EXPECT_EQ(ReadU32(view + 36) >> 16, 0x0100u);
  EXPECT_EQ(ReadU32(view + 272 + 12), 4u);
  EXPECT_EQ(ReadU32(view + 288), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(view + 368 + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  EXPECT_EQ(block, (std::vector<float>{0.75f, 0.75f, 0.5f, 1000.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(matrix, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(ViewCameraTest, PointsAreProjectedAndDividedUnlessWIsNearZero) {
  WriteF32(0x82001ED0, 1.0f);  // the point's w
  WriteF32(0x82000734, 1.0f);  // a w of exactly this is not divided
  WriteF32(0x8200F0C4, 0.001f);
  const uint32_t view = Allocate(816, 16), out = Allocate(16);
  const auto matrix = [&](float w_scale, float w_offset) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(view + 560 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(view + 560 + 60, w_scale);
    WriteF32(view + 560 + 44, w_offset);  // w gains z times this
  };
  const auto pair = [](float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return uint64_t{ua} << 32 | ub;
  };
  const auto result = [&] {
    return std::vector<float>{ReadF32(out), ReadF32(out + 4), ReadF32(out + 8), ReadF32(out + 12)};
  };
  matrix(1.0f, 0.0f);
  Run(0x823281F8, view, pair(2, 3), pair(4, 99), out);
  EXPECT_EQ(result(), (std::vector<float>{2, 3, 4, 1}));
  matrix(2.0f, 0.0f);
  Run(0x823281F8, view, pair(2, 3), pair(4, 99), out);
  EXPECT_EQ(result(), (std::vector<float>{1, 1.5f, 2, 1}));
  matrix(0.0f, 0.0f);
  Run(0x823281F8, view, pair(2, 3), pair(4, 99), out);
  EXPECT_EQ(result(), (std::vector<float>{2, 3, 4, 0})) << "w of zero: unscaled";
  matrix(1.0f, 0.25f);
  Run(0x823281F8, view, pair(2, 3), pair(4, 99), out);
  EXPECT_EQ(result(), (std::vector<float>{1, 1.5f, 2, 1})) << "w = 1 + 4 * 0.25";
}

}  // namespace
}  // namespace veskara::guest
