// Data loads: reading an archive entry, starting the read, the load events, relocation of the
// read block and the hand-over of the loaded object to its owner.

#include <string>
#include <tuple>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kCreate = 0x82325738, kPoolCreate = 0x82327228, kDestroy = 0x823257A8;
constexpr uint32_t kStart = 0x82326FB8, kReadEntry = 0x82325CC8, kOnLoadEvent = 0x82326B48;
constexpr uint32_t kAllocate = 0x82324ED0, kUnpack = 0x82324F80, kRelocate = 0x82326A28, kComplete = 0x82325BC8;

class DataLoadTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x82249488, "EmptyCallback");
    Fake(0x82400DA0, "DataBlockObject::DataBlockObject");
    Fake(0x82401160, "DataBlockObject::~DataBlockObject");
    Fake(0x8232EAC0, "RefPtr::Assign", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, c.r4.u32); });
    Fake(0x8208F770, "RefPtr::CopyAssign",
         [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, kit::LoadU32(b, c.r4.u32)); });
    load_ = Allocate(80);
    vtable_ = Allocate(128);
    WriteU32(load_, vtable_);
  }
  uint32_t load_ = 0, vtable_ = 0;
};

TEST_F(DataLoadTest, CreatorsBuildTheDataBlockObjectWithTheLoadsVtable) {
  const uint32_t load = static_cast<uint32_t>(Run(kCreate));
  ASSERT_NE(load, 0u);
  EXPECT_EQ(ReadU32(load), 0x8200ED98u);
  EXPECT_EQ(ReadU32(load + 76), 0u);
  EXPECT_EQ(call_log()[0].r3, 80u);
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(kCreate), 0u);

  Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
  Fake(0x82307D08, "ChunkPool::Init");
  Fake(0x82341768, "ChunkPool80::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(80); });
  Fake(0x8235AFD8, "ChunkPool80::Free");
  const uint32_t pooled = static_cast<uint32_t>(Run(kPoolCreate, 0u));
  ASSERT_NE(pooled, 0u);
  EXPECT_EQ(ReadU32(pooled), 0x8200ED98u);
  EXPECT_EQ(ReadU32(0x8263F870) & 1, 1u);
  EXPECT_NE(ReadU32(0x8263F86C), 0u);
}

TEST_F(DataLoadTest, AFileRefStartsEmptyAndIsFreedOnlyWhenAsked) {
  Fake(0x8240F310, "FileRef::~FileRef");
  const uint32_t ref = Allocate(8);
  WriteWords(ref, {1, 2});
  Run(0x82325650, ref);
  EXPECT_EQ(ReadU32(ref), 0x8200EDE0u);
  EXPECT_EQ(ReadU32(ref + 4), 0u);
  EXPECT_EQ(Run(0x823256E8, ref, 0u), ref);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"FileRef::~FileRef"}));
  Run(0x823256E8, ref, 1u);
  EXPECT_EQ(call_log().back().name, "Heap::Free");
  EXPECT_EQ(call_log().back().r3, ref);
}

TEST_F(DataLoadTest, DestroyDropsTheOwnerAndFreesOnlyWhenAsked) {
  const uint32_t owner = Allocate(48), owner_vtable = Allocate(16);
  WriteVtable(owner_vtable, {0, 0, 0x82710000});
  Fake(0x82710000, "owner release");
  WriteU32(owner, owner_vtable);
  WriteU32(owner + 4, 1);
  WriteU32(load_ + 76, owner);
  Run(kDestroy, load_, 0u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"owner release", "DataBlockObject::~DataBlockObject"}));
  EXPECT_EQ(ReadU32(load_ + 76), 0u);
  Run(kDestroy, load_, 1u);
  EXPECT_EQ(call_log().back().name, "Heap::Free");
}

class ReadEntryTest : public DataLoadTest {
 protected:
  void SetUp() override {
    DataLoadTest::SetUp();
    named_ = Allocate(32);
    name_ = Allocate(16);
    WriteCString(name_, "Data\\FileList.000");
    WriteU32(named_ + 12, name_);
    WriteU32(named_ + 16, 0xA1B2C3D4);
    entry_ = Allocate(64);
    out_ = Allocate(24);
  }
  uint32_t Read() { return static_cast<uint32_t>(Run(kReadEntry, entry_, named_, out_, out_ + 4, out_ + 8, out_ + 12, out_ + 16, out_ + 20)); }
  std::vector<uint32_t> Out() {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 6; ++i) v.push_back(ReadU32(out_ + 4 * i));
    return v;
  }
  // A header file {+8 offset, +16 unpacked, +20 stored}, little-endian, as the file gives it.
  void ServeHeader(uint32_t offset, uint32_t unpacked, uint32_t stored, bool readable = true) {
    Fake(0x82325650, "FileRef::FileRef");
    Fake(0x8240F008, "FileRef::Open");
    Fake(0x8240F310, "FileRef::~FileRef");
    Fake(0x8240EF80, "FileRef::Read", [=](kit::PPCContext& c, uint8_t* b) {
      const uint32_t buffer = c.r4.u32;
      for (uint32_t i = 0; i < 76; ++i) kit::StoreU8(b, buffer + i, 0);
      auto le = [&](uint32_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) kit::StoreU8(b, buffer + at + k, static_cast<uint8_t>(v >> (8 * k)));
      };
      le(8, offset);
      le(16, unpacked);
      le(20, stored);
      c.r3.u64 = readable ? 1 : 0;
    });
  }
  uint32_t named_ = 0, name_ = 0, entry_ = 0, out_ = 0;
};

TEST_F(ReadEntryTest, DirectEntriesAreDescribedByTheEntryItself) {
  for (const auto& [unpacked, expect_unpacked, packing] :
       std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 0x900, 0}, {0x4000, 0x4000, 1}}) {
    WriteWords(entry_ + 16, {0x12345, 0x900, unpacked});
    EXPECT_EQ(Read(), 1u);
    EXPECT_EQ(Out(), (std::vector<uint32_t>{name_, 0x900, 0x12345, expect_unpacked, 0x12345, packing}));
  }
}

TEST_F(ReadEntryTest, EntriesWithAHeaderFileReadItAndSwapItsWords) {
  const uint32_t path = entry_ + 40;
  WriteCString(path, "Data\\x.hdr");
  WriteWords(entry_ + 16, {path - (entry_ + 16), 0x80000000u, 0});
  for (const auto& [unpacked, expect_unpacked, packing] :
       std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 0x700, 0}, {0x2000, 0x2000, 2}}) {
    ServeHeader(0x6000, unpacked, 0x700);
    ClearCallLog();
    EXPECT_EQ(Read(), 2u);
    EXPECT_EQ(Out(), (std::vector<uint32_t>{name_, 0x700, 0x6000, expect_unpacked, 0, packing}));
    EXPECT_EQ(call_log()[2].name, "FileRef::Open");
    EXPECT_EQ(call_log()[2].r4, path);
    EXPECT_EQ(call_log()[3].r5, 76u);
    EXPECT_EQ(call_log().back().name, "Heap::Free");
  }
}

TEST_F(ReadEntryTest, AHeaderFileThatCannotBeReadOrHeldFailsTheEntry) {
  const uint32_t path = entry_ + 40;
  WriteCString(path, "Data\\x.hdr");
  WriteWords(entry_ + 16, {path - (entry_ + 16), 0x80000000u, 0});
  ServeHeader(0, 0, 0, false);
  EXPECT_EQ(Read(), 0u);
  EXPECT_EQ(CallCount("EmptyCallback"), 1u);
  EXPECT_EQ(CallCount("Heap::Free"), 1u);
  EXPECT_EQ(CallCount("FileRef::~FileRef"), 1u);
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Read(), 0u);
  EXPECT_EQ(CallCount("EmptyCallback"), 2u);
}

class StartTest : public ReadEntryTest {
 protected:
  void SetUp() override {
    ReadEntryTest::SetUp();
    owner_ = Allocate(48);
    WriteU32(owner_ + 36, named_);
    std::vector<uint32_t> slots(10, 0);
    slots[9] = 0x82710000;
    for (uint32_t i = 0; i < 10; ++i) WriteU32(vtable_ + 4 * i, slots[i]);
    Fake(0x82710000, "set name");
    Fake(0x824011A8, "DataBlockObject::PrepareLoad",
         [this](kit::PPCContext& c, uint8_t*) { prepared_ = {c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32}; });
    Fake(0x82318450, "ResourceManager::QueueDataBlock");
  }
  uint32_t owner_ = 0;
  std::vector<uint32_t> prepared_;
};

TEST_F(StartTest, ADirectEntryIsReadInWholeSectorsAndTheOwnerHoldsTheLoad) {
  WriteWords(entry_ + 16, {0x12345, 0x900, 0x4000});
  EXPECT_EQ(Run(kStart, load_, owner_, entry_), 1u);
  EXPECT_EQ(ReadU32(load_ + 76), owner_);
  EXPECT_EQ(ReadU32(load_ + 64), 0x900u);
  EXPECT_EQ(ReadU32(load_ + 68), 0x4000u);
  EXPECT_EQ(ReadU32(load_ + 72), 0x12345u);
  EXPECT_EQ(ReadBytes(load_ + 60, 1), std::string(1, '\1'));
  EXPECT_EQ(ReadU32(owner_ + 44), load_);
  EXPECT_EQ(prepared_, (std::vector<uint32_t>{name_, 0x900 + 0x345, 0x12000, 0, 0x82326B48}));
  const auto names = CallNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.back(), "ResourceManager::QueueDataBlock");
  EXPECT_EQ(call_log().back().r3, 0x825BE32Cu);
  EXPECT_EQ(call_log().back().r5, 1u);
  EXPECT_EQ(CallCount("set name"), 1u);
  for (const auto& call : call_log())
    if (call.name == "set name") {
      EXPECT_EQ(call.r4, 0xA1B2C3D4u);
      EXPECT_EQ(call.r5, 0u);
    }
}

TEST_F(StartTest, AnEntryWithNoDataQueuesNothingAndLeavesTheOwnerAlone) {
  WriteWords(entry_ + 16, {0x12345, 0, 0});
  EXPECT_EQ(Run(kStart, load_, owner_, entry_), 0u);
  WriteWords(entry_ + 16, {0x12345, 0x900, 0});
  WriteU8(name_, 0);
  EXPECT_EQ(Run(kStart, load_, owner_, entry_), 0u);
  EXPECT_EQ(ReadU32(owner_ + 44), 0u);
  EXPECT_EQ(CallCount("ResourceManager::QueueDataBlock"), 0u);
  EXPECT_EQ(ReadU32(load_ + 76), 0u);
}

class LoadEventsTest : public DataLoadTest {
 protected:
  void SetUp() override {
    DataLoadTest::SetUp();
    record_ = Allocate(80);
    WriteU32(load_ + 48, record_);
  }
  uint32_t record_ = 0;
};

TEST_F(LoadEventsTest, AllocationSizesTheBlockAndPlacesAPackedReadAtItsEnd) {
  uint32_t asked = 0;
  Fake(0x82400E30, "AllocArenaBlockRounded", [&](kit::PPCContext& c, uint8_t*) {
    asked = c.r3.u32;
    EXPECT_EQ(c.r4.u32, 1u);
    EXPECT_EQ(c.r5.u32, 8u);
    c.r3.u64 = Allocate(c.r3.u32);
  });
  WriteU32(load_ + 68, 0x1801);
  WriteU8(load_ + 60, 1);
  WriteU32(record_ + 32, 0x900);
  EXPECT_EQ(Run(kOnLoadEvent, load_, 1u), 1u);
  EXPECT_EQ(asked, 0x2000u + 0x800u);
  EXPECT_NE(ReadU32(record_ + 40), 0u);
  EXPECT_EQ(ReadU32(record_ + 44), 0x2800u - 0x1000u) << "the read ends at the block's end";
  EXPECT_EQ(ReadBytes(record_ + 66, 1), std::string(1, '\2'));

  FakeReturning(0x82400E30, "AllocArenaBlockRounded", 0);
  EXPECT_EQ(Run(kAllocate, load_), 0u);
  EXPECT_EQ(CallCount("EmptyCallback"), 1u);
}

TEST_F(LoadEventsTest, AFailedReadMarksTheLoadFailed) {
  EXPECT_EQ(Run(kOnLoadEvent, load_, 5u), 1u);
  EXPECT_EQ(ReadBytes(load_ + 56, 1), std::string(1, '\4'));
  EXPECT_EQ(Run(kOnLoadEvent, load_, 4u), 1u);
  EXPECT_TRUE(CallNames().empty());
}

// A stored "KRQ" chunk holding `plain`.
std::string StoredChunk(const std::string& plain) {
  const uint32_t size = 12 + static_cast<uint32_t>(plain.size());
  std::string chunk = "KRQ\x80";
  for (const uint32_t v : {size, static_cast<uint32_t>(plain.size())})
    for (int k = 3; k >= 0; --k) chunk.push_back(static_cast<char>(v >> (8 * k)));
  return chunk + plain;
}

TEST_F(LoadEventsTest, PackedDataIsUnpackedToTheStartOfTheBlock) {
  // 19 bytes take one sector, and one more for the packed read, which ends the block.
  const uint32_t block = Allocate(0x1000);
  WriteU32(record_ + 40, block);
  WriteU32(record_ + 44, 0x800);
  const std::string chunk = StoredChunk("loaded object bytes");
  WriteBytes(block + 0x800 + 0x345, chunk);
  WriteU8(load_ + 60, 1);
  WriteU32(load_ + 64, static_cast<uint32_t>(chunk.size()));
  WriteU32(load_ + 68, 19);
  WriteU32(load_ + 72, 0x12345);
  Run(kUnpack, load_);
  EXPECT_EQ(ReadBytes(block, 19), "loaded object bytes");
  EXPECT_EQ(ReadBytes(load_ + 60, 1), std::string(1, '\0'));
  Run(kUnpack, load_);  // already unpacked: nothing more
  EXPECT_EQ(ReadBytes(block, 19), "loaded object bytes");
}

TEST_F(LoadEventsTest, DamagedPackedDataFailsTheLoadInsteadOfCompletingIt) {
  const uint32_t block = Allocate(0x1800);
  WriteU32(record_ + 40, block);
  WriteBytes(block, "KRQ\x80 damaged");
  WriteU8(load_ + 60, 2);
  WriteU32(load_ + 64, 12);
  WriteU32(load_ + 68, 19);
  Run(kRelocate, load_);
  EXPECT_EQ(ReadBytes(load_ + 56, 1), std::string(1, '\4'));
  EXPECT_TRUE(CallNames().empty()) << "nothing is handed over";
}

class RelocateTest : public LoadEventsTest {
 protected:
  void SetUp() override {
    LoadEventsTest::SetUp();
    block_ = Allocate(0x100);
    moved_ = Allocate(0x100);
    object_vtable_ = Allocate(96);
    std::vector<uint32_t> slots(21, 0);
    slots[0] = 0x82710010;
    slots[20] = 0x82710020;
    for (uint32_t i = 0; i < 21; ++i) WriteU32(object_vtable_ + 4 * i, slots[i]);
    Fake(0x82400FA8, "DataBlockObject::AdoptLoadedData",
         [this](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32 + 52, block_); });
    FakeReturning(0x82335BE8, "Heap::FindArena", 0x7A000000);
    Fake(0x8233D1D8, "HeapArena::ReallocLocked", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32; });
    Fake(0x8233C210, "Heap::SetBlockPlacement");
    Fake(0x8233DA28, "HeapArena::RelocateBlock", [this](kit::PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < 0x100; i += 4) kit::StoreU32(b, moved_ + i, kit::LoadU32(b, c.r4.u32 + i));
      c.r3.u64 = moved_;
    });
    Fake(0x82358070, "ClassKeyTable::Lookup",
         [this](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, object_vtable_); });
    Fake(0x82710020, "must wait", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = must_wait_; });
    Fake(0x82325BC8, "DataLoad::Complete");
  }
  uint32_t block_ = 0, moved_ = 0, object_vtable_ = 0;
  bool must_wait_ = false;
};

TEST_F(RelocateTest, TheBlockIsTrimmedMovedAndBecomesTheLoadedObject) {
  for (const auto& [code, placed] : std::vector<std::tuple<uint32_t, bool>>{
           {0xAF000010, true}, {0xAF00000F, false}, {0xAF000008, false}, {0xAF0000E6, false}}) {
    ClearCallLog();
    WriteU32(block_, code);
    WriteU32(load_ + 68, 0x1234);
    EXPECT_EQ(Run(kRelocate, load_), 1u);
    EXPECT_EQ(CallCount("Heap::SetBlockPlacement"), placed ? 1u : 0u) << std::hex << code;
    for (const auto& call : call_log()) {
      if (call.name == "HeapArena::ReallocLocked") {
        EXPECT_EQ(call.r3, 0x7A000000u);
        EXPECT_EQ(call.r4, block_);
        EXPECT_EQ(call.r5, 0x1240u);
      }
      if (call.name == "Heap::SetBlockPlacement") {
        EXPECT_EQ(call.r4, 8u);
      }
      if (call.name == "HeapArena::RelocateBlock") {
        EXPECT_EQ(call.r5, 1u);
        EXPECT_EQ(call.r6, 2u);
      }
      if (call.name == "ClassKeyTable::Lookup") {
        EXPECT_EQ(call.r3, moved_);
        EXPECT_EQ(call.r4, code);
      }
    }
    EXPECT_EQ(ReadU32(load_ + 52), moved_);
    EXPECT_EQ(call_log().back().name, "DataLoad::Complete");
  }
}

TEST_F(RelocateTest, AnObjectThatMustWaitIsCompletedByThePendingJob) {
  must_wait_ = true;
  const uint32_t job = Allocate(24);
  WriteU32(0x8263F7B0 + 148, job);
  FakeReturning(0x823265D8, "HandleTable::EnsurePendingJob", 1);
  uint32_t appended = 0;
  Fake(0x82325038, "PtrArray::AppendCopies",
       [&](kit::PPCContext& c, uint8_t* b) { appended = kit::LoadU32(b, c.r4.u32); });
  WriteU32(block_, 0xAF000010);
  Run(kRelocate, load_);
  EXPECT_EQ(CallCount("DataLoad::Complete"), 0u);
  EXPECT_EQ(appended, load_) << "tag 0";
  EXPECT_EQ(call_log().back().r3, job + 8);
  EXPECT_EQ(ReadBytes(load_ + 57, 1), std::string(1, '\4'));
}

TEST_F(DataLoadTest, CompletionHandsTheObjectToItsOwnerAndDropsThePendingLoad) {
  const uint32_t owner = Allocate(48), object = Allocate(64), object_vtable = Allocate(16);
  WriteU32(object_vtable, 0x82710010);
  WriteU32(object, object_vtable);
  const uint32_t type = Allocate(16), parent = Allocate(16);
  WriteU32(type, parent);
  WriteU32(parent, 0);
  Fake(0x82710010, "GetType", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = type; });
  WriteU32(load_ + 76, owner);
  WriteU32(load_ + 52, object);
  WriteU8(load_ + 57, 0x6);
  WriteU32(owner + 44, load_);
  Fake(0x82400D50, "DataBlockObject::DetachData", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32 + 52, 0); });
  Fake(0x8235C490, "InPlaceObject::Bind");
  Fake(0x82336348, "ManagedObject::SetHandle");
  Fake(0x82335FA0, "Heap::SetBlockTag");
  Fake(0x82335F38, "Heap::SetBlockFlag");
  Fake(0x8233C258, "Heap::SetBlockAlignClass");
  Run(kComplete, load_);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"DataBlockObject::DetachData", "InPlaceObject::Bind",
                                                   "ManagedObject::SetHandle", "Heap::SetBlockTag", "Heap::SetBlockFlag",
                                                   "GetType", "Heap::SetBlockAlignClass", "RefPtr::CopyAssign"}));
  const auto& log = call_log();
  EXPECT_EQ(log[1].r3, object);
  EXPECT_EQ(log[1].r4, owner);
  EXPECT_EQ(log[2].r3, owner);
  EXPECT_EQ(log[2].r4, object);
  EXPECT_EQ(log[3].r4, 0x8235A8F0u);
  EXPECT_EQ(log[4].r4, 1u);
  EXPECT_EQ(log[6].r4, 0u);
  EXPECT_EQ(log[7].r3, owner + 44);
  EXPECT_EQ(ReadU32(owner + 44), 0u);
  EXPECT_EQ(ReadBytes(load_ + 56, 2), std::string("\x02\x02", 2));

  // An object of the aligned type keeps its block's alignment class.
  WriteU32(parent, 0x82011804);
  WriteU32(load_ + 52, object);
  ClearCallLog();
  Run(kComplete, load_);
  EXPECT_EQ(CallCount("Heap::SetBlockAlignClass"), 0u);
}

}  // namespace
}  // namespace veskara::guest
