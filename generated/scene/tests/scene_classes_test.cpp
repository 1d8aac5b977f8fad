// The scene module's classes (identities, creators, pools, destructors, the time factor) and
// snapshots: freezing an object into its place in the tree, thawing it back, the snapshot's data
// access and the factories' create operation.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class SceneClassTest : public kit::testing::GuestTest {
 protected:
  SceneClassTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335DC8, "Heap::Free", [this](kit::PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });
    Fake(0x82346608, "SpatialObject::SpatialObject");
    Fake(0x8233A540, "SceneObject::SceneObject");
    Fake(0x82339378, "ManagedObject::ManagedObject");
  }
  std::vector<uint32_t> sizes, freed;
  bool fail = false;
};

TEST_F(SceneClassTest, EveryAccessorAnswersItsClassesRecord) {
  struct Row {
    uint32_t k, type_fn, info_fn, static_fn, word_fn;
  };
  const Row rows[] = {{0, 0x8232C1D0, 0x8232C1E0, 0x8232C1F0, 0x8232C200}, {1, 0x82329968, 0x82329978, 0x82329988, 0x823299A0},
                      {2, 0x82329728, 0x82329738, 0x82329748, 0x823297E8}, {3, 0x82329AE8, 0x82329AF8, 0x82329B08, 0x82329B18},
                      {4, 0x82329758, 0x82329768, 0x82329778, 0x823297F8}, {5, 0x82329BE0, 0x82329BF0, 0x82329C00, 0x82329C10},
                      {6, 0x82329788, 0x82329798, 0x823297A8, 0x82329808}, {7, 0x823297B8, 0x823297C8, 0x823297D8, 0x82329818}};
  for (const Row& r : rows) {
    const uint32_t info = 0x82559920 + 40 * r.k;
    WriteU32(info, 0x1000 + r.k);
    WriteU32(0x8263F920 + 4 * r.k, 0x2000 + r.k);
    EXPECT_EQ(Run(r.type_fn), 0x8200F310u + 16 * r.k) << r.k;
    EXPECT_EQ(Run(r.info_fn), info) << r.k;
    EXPECT_EQ(Run(r.static_fn), 0x2000u + r.k) << r.k;
    EXPECT_EQ(Run(r.word_fn), 0x1000u + r.k) << r.k;
  }
}

TEST_F(SceneClassTest, CreatorsBuildTheirClassOrNothing) {
  struct Row {
    uint32_t creator, size, vtable, second;
    const char* base_constructor;
  };
  const Row rows[] = {{0x8232A0A8, 512, 0x8200F500, 0x8201052C, "SpatialObject::SpatialObject"},
                      {0x8232A188, 512, 0x8200F618, 0x8201052C, "SpatialObject::SpatialObject"},
                      {0x8232A120, 108, 0x8200F590, 0, "SceneObject::SceneObject"},
                      {0x82329A40, 48, 0x8200F398, 0, "ManagedObject::ManagedObject"},
                      {0x82329B78, 48, 0x8200F3E0, 0, "ManagedObject::ManagedObject"},
                      {0x82329C20, 48, 0x8200F428, 0, "ManagedObject::ManagedObject"},
                      {0x8232A200, 116, 0x8200F470, 0, "SceneObject::SceneObject"}};
  for (const Row& r : rows) {
    sizes.clear();
    const int before = CallCount(r.base_constructor);
    const uint32_t o = static_cast<uint32_t>(Run(r.creator));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(sizes, std::vector<uint32_t>{r.size});
    EXPECT_EQ(ReadU32(o), r.vtable);
    if (r.second) {
      EXPECT_EQ(ReadU32(o + 108), r.second);
    }
    EXPECT_EQ(CallCount(r.base_constructor), before + 1);
  }
  const uint32_t snapshot = Allocate(116);
  WriteU32(snapshot + 108, 5);
  fail = true;
  for (const Row& r : rows) EXPECT_EQ(Run(r.creator), 0u) << std::hex << r.creator;
  EXPECT_EQ(Run(0x82329AA8, snapshot), snapshot);
  EXPECT_EQ(ReadU32(snapshot), 0x8200F590u);
}

TEST_F(SceneClassTest, PoolCreatorsMakeTheirPoolOnceAndDestroyIntoIt) {
  Fake(0x82307D08, "ChunkPool::Init");
  const uint32_t element = Allocate(512, 16);
  Fake(0x8231AC68, "ChunkPool512::Alloc", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = element; });
  Fake(0x8232A270, "ChunkPool512::Free");
  const uint32_t first = static_cast<uint32_t>(Run(0x8232D828, 0u));
  EXPECT_EQ(first, element);
  EXPECT_EQ(ReadU32(first), 0x8200F500u);
  const uint32_t pool = ReadU32(0x8263FC80);
  EXPECT_NE(pool, 0u);
  EXPECT_EQ(ReadU32(0x8263FC84) & 1, 1u);
  for (const auto& call : call_log()) {
    if (call.name == "ChunkPool512::Alloc") {
      EXPECT_EQ(call.r3, pool + 8) << "the pool's header";
    }
  }
  const uint32_t vtable = Allocate(8);
  WriteU32(vtable + 4, 0x82730000);
  Fake(0x82730000, "destroy");
  WriteU32(element, vtable);
  EXPECT_EQ(Run(0x8232D828, element), 0u);
  EXPECT_EQ(CallNames().back(), "ChunkPool512::Free");
  EXPECT_EQ(call_log().back().r4, element);
  EXPECT_EQ(call_log()[call_log().size() - 2].r4, 0u) << "destroyed without freeing";
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1);
}

TEST_F(SceneClassTest, TheTimeFactorFollowsTheParent) {
  WriteF32(0x82642A5C + 480, 2.0f);
  const uint32_t parent = Allocate(108), child = Allocate(108);
  WriteF32(parent + 44, 0.5f);
  WriteU32(child + 64, parent);
  Run(0x82329A00, child);
  EXPECT_EQ(ReadF32(child + 40), 2.0f);
  EXPECT_EQ(ReadF32(child + 44), 1.0f);
  Run(0x82329A00, parent);
  EXPECT_EQ(ReadF32(parent + 44), 2.0f);
}

TEST_F(SceneClassTest, DeletingDestructorsRunTheirBaseAndFreeOnTheFlag) {
  Fake(0x82346948, "SpatialObject::~SpatialObject");
  Fake(0x82336FF8, "SceneObject::~SceneObject");
  const uint32_t positioned = Allocate(512);
  EXPECT_EQ(Run(0x82329998, positioned + 108, 1u), positioned);
  EXPECT_EQ(CallNames(), (Names{"SpatialObject::~SpatialObject", "Heap::Free"}));
  const uint32_t snapshot = Allocate(116);
  WriteU32(snapshot + 108, 0x40F00000);
  EXPECT_EQ(Run(0x82329C88, snapshot, 0u), snapshot);
  EXPECT_EQ(ReadU32(snapshot), 0x8200F470u);
  EXPECT_EQ(freed, (std::vector<uint32_t>{positioned, 0x40F00000}));
  EXPECT_EQ(Run(0x82329B28, snapshot, 1u), snapshot);
  EXPECT_EQ(freed.back(), snapshot);
}

TEST_F(SceneClassTest, SnapshotDataIsReadAndReplaced) {
  const uint32_t s = Allocate(116);
  const uint32_t buffer = Allocate(16);
  WriteCString(buffer, "abcdefg");
  EXPECT_EQ(Run(0x82329CF8, s, 2u, 5u, buffer), 5u);
  const uint32_t image = ReadU32(s + 108);
  EXPECT_EQ(ReadCString(image).substr(0, 5), "abcde");
  EXPECT_EQ(Run(0x82329CF8, s, 0u, 0u, 0u), 5u);
  const uint32_t out = Allocate(16);
  EXPECT_EQ(Run(0x82329CF8, s, 1u, 0u, out), 5u);
  EXPECT_EQ(ReadCString(out), "abcde");
  EXPECT_EQ(Run(0x82329CF8, s, 3u, 9u, buffer), 0u);
  EXPECT_EQ(ReadU32(s + 108), image);
  EXPECT_EQ(Run(0x82329CF8, s, 2u, 0u, buffer), 0u);
  EXPECT_EQ(freed, std::vector<uint32_t>{image});
  EXPECT_NE(ReadU32(s + 108), 0u) << "an empty block";
  EXPECT_EQ(Run(0x82329CF8, s, 0u, 0u, 0u), 0u);
  fail = true;
  const uint32_t kept = ReadU32(s + 108);
  EXPECT_EQ(Run(0x82329CF8, s, 2u, 3u, buffer), 0u);
  EXPECT_EQ(ReadU32(s + 108), kept) << "a failed replacement keeps the image";
}

// --- Freezing and thawing ---------------------------------------------------------------------

class SnapshotTest : public SceneClassTest {
 protected:
  static constexpr uint32_t kScene = 0x8263F940;
  SnapshotTest() {
    // The scene's find-by-id (slot 20) hands out the snapshot factory with a reference.
    scene_vtable = Allocate(128);
    WriteU32(kScene, scene_vtable);
    WriteU32(scene_vtable + 80, 0x82730100);
    factory = Object("factory");
    Fake(0x82730100, "find", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r5.u32, 0xAE000020u);
      WriteU32(c.r3.u32, factory);
      WriteU32(factory + 4, ReadU32(factory + 4) + 1);
    });
    WriteU32(ReadU32(factory) + 64, 0x82730104);
    Fake(0x82730104, "create", [this](kit::PPCContext& c, uint8_t*) {
      created_name = c.r7.u32;
      const uint32_t s = make_snapshot ? Object("snapshot") : 0;
      WriteU32(c.r3.u32, s);
    });
    Fake(0x823360A8, "SaveObjectImage", [this](kit::PPCContext& c, uint8_t*) {
      WriteU32(c.r4.u32, 24);
      c.r3.u64 = image;
    });
    Fake(0x8232C5C0, "Scene::QueueLinkFlagged", [this](kit::PPCContext& c, uint8_t*) {
      queued.push_back("front " + Name(ReadU32(c.r4.u32)) + " " + Name(ReadU32(c.r5.u32)));
    });
    Fake(0x8232C960, "Scene::QueueLinkAfter", [this](kit::PPCContext& c, uint8_t*) {
      queued.push_back("after " + Name(ReadU32(c.r4.u32)) + " " + Name(ReadU32(c.r5.u32)) + " " +
                       Name(ReadU32(c.r6.u32)));
    });
    Fake(0x8232CE18, "Scene::QueueDeactivate", [this](kit::PPCContext& c, uint8_t*) {
      queued.push_back("deactivate " + Name(ReadU32(c.r4.u32)));
    });
  }
  // A counted scene object whose type is `type` and whose release slot logs.
  uint32_t Object(const std::string& name, uint32_t type = 0x82700100) {
    const uint32_t vtable = Allocate(128);
    const uint32_t o = Allocate(116);
    WriteU32(o, vtable);
    WriteU32(o + 4, 1);
    const uint32_t fn = 0x82740000 + 0x10 * static_cast<uint32_t>(names.size());
    WriteU32(vtable, fn);
    FakeGetType(fn, type);
    WriteU32(vtable + 8, fn + 4);
    Fake(fn + 4, "release " + name);
    names.emplace_back(o, name);
    return o;
  }
  std::string Name(uint32_t o) const {
    if (o == 0) return "none";
    for (const auto& [object, name] : names) {
      if (object == o) return name;
    }
    return "?";
  }
  uint32_t Slot(uint32_t o) {
    const uint32_t s = Allocate(4);
    WriteU32(s, o);
    return s;
  }
  uint32_t scene_vtable = 0, factory = 0, image = 0x40F00000, created_name = 0;
  bool make_snapshot = true;
  std::vector<std::pair<uint32_t, std::string>> names;
  std::vector<std::string> queued;
};

TEST_F(SnapshotTest, AFrozenFirstChildIsQueuedFirstUnderItsParent) {
  const uint32_t parent = Object("parent"), object = Object("object");
  WriteU32(object + 64, parent);
  const uint32_t out = Allocate(4);
  EXPECT_EQ(Run(0x8232CEA0, out, kScene, Slot(object), 7u, 0u, 0u, 1u, 0u), out);
  const uint32_t snapshot = ReadU32(out);
  ASSERT_EQ(Name(snapshot), "snapshot");
  EXPECT_EQ(ReadU32(snapshot + 108), image);
  EXPECT_EQ(ReadU32(snapshot + 112), 24u);
  EXPECT_EQ(created_name, 0x8200F748u) << "the default name";
  EXPECT_EQ(queued, (Names{"front parent snapshot", "deactivate object"}));
  EXPECT_EQ(ReadU32(snapshot + 4), 1u) << "the caller's reference; the local one was dropped";
  EXPECT_EQ(ReadU32(parent + 4), 1u);
  EXPECT_EQ(ReadU32(factory + 4), 1u);
}

TEST_F(SnapshotTest, ALaterChildIsQueuedAfterItsPreviousSibling) {
  const uint32_t previous = Object("previous"), object = Object("object");
  WriteU32(object + 76, previous);
  const uint32_t out = Allocate(4);
  Run(0x8232CEA0, out, kScene, Slot(object), 7u, 0u, 0x8200AAAAu, 1u, 0u);
  EXPECT_EQ(created_name, 0x8200AAAAu);
  EXPECT_EQ(queued, (Names{"after none snapshot previous", "deactivate object"})) << "no parent: the root";
}

TEST_F(SnapshotTest, WithoutAnImageOrASnapshotNothingIsQueued) {
  const uint32_t object = Object("object");
  const uint32_t out = Slot(0x12345678);
  image = 0;
  Run(0x8232CEA0, out, kScene, Slot(object), 7u, 0u, 0u, 1u, 0u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(CallCount("create"), 0);
  image = 0x40F00000;
  make_snapshot = false;
  Run(0x8232CEA0, out, kScene, Slot(object), 7u, 0u, 0u, 1u, 0u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(freed, std::vector<uint32_t>{image}) << "an image nothing holds is freed";
  EXPECT_EQ(ReadU32(factory + 4), 1u);
}

TEST_F(SnapshotTest, ThawingQueuesTheRebuiltObjectIntoTheSnapshotsPlace) {
  const uint32_t parent = Object("parent"), snapshot = Object("snapshot", 0x8200F380);
  const uint32_t rebuilt = Object("rebuilt");
  WriteU32(snapshot + 64, parent);
  WriteU32(snapshot + 108, image);
  Fake(0x823C36B0, "LoadObjectImage", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, image);
    WriteU32(c.r3.u32, rebuilt);
    WriteU32(rebuilt + 4, ReadU32(rebuilt + 4) + 1);
  });
  const uint32_t out = Allocate(4);
  EXPECT_EQ(Run(0x8232D390, out, kScene, Slot(snapshot)), out);
  EXPECT_EQ(ReadU32(out), rebuilt);
  EXPECT_EQ(ReadU32(rebuilt + 4), 2u);
  EXPECT_EQ(queued, (Names{"front parent rebuilt", "deactivate snapshot"}));
  queued.clear();
  WriteU32(snapshot + 108, 0);
  Run(0x8232D390, out, kScene, Slot(snapshot));
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(queued, (Names{"deactivate snapshot"})) << "no image: only the deactivation";
}

TEST_F(SnapshotTest, TheLastRootChildIsThawedOrFrozen) {
  Fake(0x8232D390, "Scene::ReplaceWithInstance");
  Fake(0x8232CEA0, "Scene::FreezeObject");
  WriteTypeDescriptor(0x8200F380, 0);
  WriteTypeDescriptor(0x82700200, 0x8200F380);
  const uint32_t root = Object("root");
  WriteU32(kScene + 540, root);
  Run(0x8232D638, kScene);
  EXPECT_EQ(CallCount("Scene::ReplaceWithInstance") + CallCount("Scene::FreezeObject"), 0) << "no child";
  const uint32_t derived = Object("derived snapshot", 0x82700200);
  WriteU32(root + 72, derived);
  Run(0x8232D638, kScene);
  EXPECT_EQ(CallCount("Scene::ReplaceWithInstance"), 1);
  EXPECT_EQ(call_log().back().r4, kScene);
  const uint32_t plain = Object("plain");
  WriteU32(root + 72, plain);
  Run(0x8232D638, kScene);
  ASSERT_EQ(CallCount("Scene::FreezeObject"), 1);
  const auto& freeze = call_log()[call_log().size() - 2];  // the freeze, then the get-type
  (void)freeze;
  EXPECT_EQ(ReadU32(plain + 4), 1u) << "the local reference is dropped";
}

TEST_F(SnapshotTest, AFactoryCreateKeepsOnlyInitialisedObjects) {
  const uint32_t made = Object("made");
  WriteU32(made + 4, 0);
  WriteU32(ReadU32(made) + 24, 0x82730200);
  WriteU32(ReadU32(made) + 36, 0x82730204);
  bool initialises = false;
  Fake(0x82730200, "initialise", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = initialises ? 0x101 : 0x100; });
  Fake(0x82730204, "set name");
  Fake(0x82336EB0, "ClassInfo::CreateInstance", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 0x82559A38u);
    EXPECT_EQ(c.r5.u32, 9u);
    c.r3.u64 = made;
  });
  Fake(0x823373E0, "ManagedObject::SetSource");
  Fake(0x82327668, "Manager::AppendMember");
  const uint32_t manager = Allocate(16);
  WriteU32(ReadU32(factory) + 12, 0x82730208);
  FakeReturning(0x82730208, "manager", manager);
  const uint32_t out = Allocate(4);
  EXPECT_EQ(Run(0x8232AD30, out, factory, 5u, 9u, 0x8200BBBBu), out);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(CallCount("release made"), 1);
  EXPECT_EQ(CallCount("Manager::AppendMember"), 0);
  WriteU32(made + 4, 0);
  initialises = true;
  Run(0x8232AD30, out, factory, 5u, 9u, 0x8200BBBBu);
  EXPECT_EQ(ReadU32(out), made);
  EXPECT_EQ(ReadU32(made + 4), 1u);
  EXPECT_EQ(call_log().back().r3, manager);
  EXPECT_EQ(call_log().back().r4, made);
  const auto names_seen = CallNames();
  EXPECT_EQ(std::count(names_seen.begin(), names_seen.end(), "set name"), 2);
}

TEST_F(SnapshotTest, AFrozenObjectIsRestoredEqual) {
  // The image reader rebuilds what the writer kept of an object: what the snapshot holds between
  // them must come back unchanged.
  constexpr uint32_t kBytes = 116;
  std::vector<uint32_t> rebuilt;
  Fake(0x823C36B0, "LoadObjectImage", [&](kit::PPCContext& c, uint8_t* b) {
    const uint32_t o = Allocate(kBytes, 16);
    std::memcpy(b + o, b + c.r4.u32, kBytes);
    WriteU32(o + 4, 1);
    WriteU32(c.r3.u32, o);
    rebuilt.push_back(o);
  });
  const uint32_t parent = Object("parent"), object = Object("object");
  for (uint32_t i = 8; i < kBytes; i += 4) WriteU32(object + i, 0x1000 + i);
  WriteU32(object + 64, parent);
  WriteU32(object + 76, 0);  // the first child
  std::vector<uint8_t> original(base + object + 8, base + object + kBytes);
  image = Allocate(kBytes, 16);
  std::memcpy(base + image, base + object, kBytes);  // what the writer makes of it
  const uint32_t frozen = Allocate(4);
  Run(0x8232CEA0, frozen, kScene, Slot(object), 7u, 0u, 0u, 1u, 0u);
  const uint32_t snapshot = ReadU32(frozen);
  ASSERT_NE(snapshot, 0u);
  for (uint32_t i = 8; i < kBytes; i += 4) WriteU32(object + i, 0);  // the live object goes away
  const uint32_t thawed = Allocate(4);
  WriteU32(snapshot + 64, parent);
  Run(0x8232D390, thawed, kScene, Slot(snapshot));
  ASSERT_EQ(rebuilt.size(), 1u);
  EXPECT_EQ(ReadU32(thawed), rebuilt[0]);
  EXPECT_EQ(std::vector<uint8_t>(base + rebuilt[0] + 8, base + rebuilt[0] + kBytes), original);
}

}  // namespace
}  // namespace veskara::guest
