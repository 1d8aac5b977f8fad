#include <string>
#include <vector>

#include "engine_objects/ref_counting.h"
#include "resource_fixture.h"

namespace veskara::testing {
namespace {

using RequestTest = ResourceTest;

constexpr uint32_t kLoadFile = 0x82318398, kFindEntryById = 0x823170D8, kFindById = 0x82316F80;
constexpr uint32_t kQueueRequest = 0x82317F18, kPump = 0x82317848, kCancel = 0x82317DD8;
constexpr uint32_t kFillLocations = 0x82317288, kFindOrLoad = 0x82317A10;
constexpr uint32_t kSubmitFile = 0x823FFFA8, kSetEvent = 0x824A93C8;

TEST_F(RequestTest, LoadFileReadsAPackagedFileIntoExactlyTheBufferGiven) {
  std::string data(6000, '.');
  data.replace(3000, 5, "hello");
  WriteDataFile("FileList.000", data);
  WriteDataFile("FileList.bin", BuildIndex({{5, 0x01000001, 0, "greeting.txt", {{3000, 0}}, 5}}, 0));
  Mount("FileList.bin");
  ASSERT_EQ(PackageCount(), 1u);
  // The read is whole sectors; the caller's 5-byte buffer is followed by bytes that must stay.
  const uint32_t buffer = Allocate(64);
  WriteBytes(buffer, std::string(64, '#'));
  EXPECT_EQ(Run(kLoadFile, kManager, CString("greeting.txt"), 0u, 0u, buffer), buffer);
  EXPECT_EQ(ReadBytes(buffer, 8), "hello###");
  EXPECT_EQ(ReadU32(kManager + 300), 0u);  // nothing in flight
  // A name that no package holds and no loose file answers to gives 0 without a read.
  EXPECT_EQ(Run(kLoadFile, kManager, CString("nowhere.txt"), 0u, 0u, 0u), 0u);
}

TEST_F(RequestTest, FindByIdSearchesSortedPackagesAndScansOthers) {
  std::vector<std::pair<uint32_t, bool>> seven;
  for (uint32_t id = 10; id <= 70; id += 10) seven.push_back({id, true});
  std::vector<std::pair<uint32_t, bool>> twelve;
  for (uint32_t id = 1; id <= 12; ++id) twelve.push_back({id * 3, true});
  for (bool sorted : {true, false}) {
    const uint32_t p = MakePackage(seven, sorted);
    const uint32_t entries = ReadU32(p + 48);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(Run(kFindById, p, 10 * (i + 1)), entries + 60 * i);
    for (uint32_t missing : {35u, 5u, 75u}) EXPECT_EQ(Run(kFindById, p, missing), 0u) << missing;
  }
  const uint32_t p12 = MakePackage(twelve, true);
  EXPECT_EQ(Run(kFindById, p12, 3u), ReadU32(p12 + 48));
  EXPECT_EQ(Run(kFindById, p12, 36u), ReadU32(p12 + 48) + 60 * 11);
}

TEST_F(RequestTest, ManagerLookupsPassOverInvalidEntriesToLaterPackages) {
  const uint32_t first = MakePackage({{0x01000005, false}}, true);
  const uint32_t second = MakePackage({{0x01000005, true}}, true);
  const uint32_t list = Allocate(8);
  WriteWords(list, {first, second});
  WriteU32(kManager + 140, 2);
  WriteU32(kManager + 144, list);
  EXPECT_EQ(Run(kFindEntryById, kManager, 0x01000005u), ReadU32(second + 48));
  // The location fill takes the first entry found, valid or not; an unknown id reads the name
  // as a loose file from its start.
  const uint32_t record = Allocate(80);
  const uint32_t name = CString("loose.bin");
  EXPECT_EQ(Run(kFillLocations, kManager, record, name, 0x01000099u), 1u);
  for (uint32_t t = 0; t < 4; ++t) {
    EXPECT_EQ(ReadU32(record + 8 * t), name);
    EXPECT_EQ(ReadU32(record + 8 * t + 4), 0u);
  }
}

// A queued request whose start is recorded by a fake request system.
struct Reads {
  std::vector<uint64_t> offsets;
};

TEST_F(RequestTest, PendingReadsStartInDataFileAndOffsetOrder) {
  Reads reads;
  Fake(kSubmitFile, "AsyncRequestSystem::SubmitFileRequest", [&](kit::PPCContext& c, uint8_t* b) {
    const uint32_t request = kit::LoadU32(b, c.r6.u32);
    reads.offsets.push_back(kit::LoadU64(b, request + 24));
    c.r3.u64 = 0;  // taken, not done: the request stays in flight
  });
  Fake(kSetEvent, "SetEvent");
  const uint32_t path = CString("FILELIST.000");
  std::vector<uint32_t> records;
  for (uint32_t offset : {3000u, 1000u, 2000u}) {
    const uint32_t record = Allocate(80);
    WriteU32(record + 0, path);
    WriteU32(record + 32, 16);
    WriteU32(record + 36, offset);
    WriteU32(record + 40, Allocate(2048));
    WriteU32(record + 48, 0xFFFFFFFF);
    WriteU64(record + 56, (uint64_t(path) << 32) + offset);
    Run(kQueueRequest, kManager, record, 1u);
    records.push_back(record);
  }
  Run(kPump, kManager, 0u);
  EXPECT_EQ(reads.offsets, (std::vector<uint64_t>{1000, 2000, 3000}));
  EXPECT_EQ(ReadU32(kManager + 300), 3u);
  EXPECT_EQ(CallCount("SetEvent"), 1u);

  // Cancelling an in-flight request reports code 4 to its callback.
  std::vector<uint32_t> codes;
  Fake(0x82531000, "Callback", [&](kit::PPCContext& c, uint8_t*) {
    codes.push_back(c.r4.u32);
    c.r3.u64 = 1;
  });
  WriteU32(records[0] + 72, 0x82531000);
  Fake(0x823FED38, "AsyncRequestSystem::Cancel", [](kit::PPCContext& c, uint8_t* b) {
    veskara::guest::ReleaseSlot(c, b, c.r4.u32);
    c.r3.u64 = 0;
  });
  Run(kCancel, kManager, records[0]);
  EXPECT_EQ(codes, std::vector<uint32_t>{4});
  EXPECT_EQ(ReadU32(kManager + 300), 2u);
}

TEST_F(RequestTest, ARefusedStartGoesBackToThePendingListWithCode5) {
  Fake(kSetEvent, "SetEvent");
  int refusals = 0;
  Fake(0x82531000, "Callback", [&](kit::PPCContext& c, uint8_t*) {
    if (c.r4.u32 == 1) ++refusals;
    c.r3.u64 = 0;  // refuses every start
  });
  const uint32_t record = Allocate(80);
  WriteU32(record + 0, CString("X"));
  WriteU32(record + 72, 0x82531000);
  Run(kQueueRequest, kManager, record, 1u);
  Run(kPump, kManager, 0u);
  // Every one of the 32 slots that the pump visits tries it once.
  EXPECT_EQ(refusals, 32);
  EXPECT_EQ(CallCount("Callback"), 64u);
  EXPECT_EQ(ReadU32(kManager + 156), 1u);
  EXPECT_EQ(CallCount("SetEvent"), 0u);
  // Cancelling a pending request removes it without a callback.
  Run(kCancel, kManager, record);
  EXPECT_EQ(ReadU32(kManager + 156), 0u);
  EXPECT_EQ(CallCount("Callback"), 64u);
}

TEST_F(RequestTest, FindOrLoadCreatesOnceThroughTheCategorysClassRecord) {
  const uint32_t package = MakePackage({{0x01000005, true}, {0x14000001, true}, {0x2D000001, false}}, true);
  const uint32_t list = Allocate(4);
  WriteU32(list, package);
  WriteU32(kManager + 140, 1);
  WriteU32(kManager + 144, list);
  const uint32_t vtable = FakeVtable(0x82532000);
  Fake(0x82532000 + 4 * 9, "Resource::Load");
  std::vector<uint32_t> made;
  auto creator = [&](uint32_t at, std::string name) {
    Fake(at, name, [&, this](kit::PPCContext& c, uint8_t*) {
      const uint32_t object = Allocate(72);
      WriteU32(object, vtable);
      WriteU32(object + 16, 0);
      made.push_back(object);
      c.r3.u64 = object;
    });
  };
  creator(0x82533000, "Category1::Create");
  creator(0x82533100, "Other::Create");
  WriteU32(0x82559800 + 16, 0x82533000);
  WriteU32(0x8255E2C8 + 16, 0x82533100);
  Fake(0x82327868, "Manager::FindRef", [&](kit::PPCContext& c, uint8_t* b) {
    uint32_t found = 0;
    for (uint32_t object : made) {
      if (kit::LoadU32(b, object + 16) == c.r5.u32) found = object;
    }
    if (found) kit::AtomicFetchAdd32(b, found + 4, 1);
    kit::StoreU32(b, c.r3.u32, found);
  });
  Fake(0x82327B50, "Manager::AddFront", [](kit::PPCContext& c, uint8_t* b) {
    kit::AtomicFetchAdd32(b, c.r4.u32 + 4, 1);
  });
  Fake(0x82532000 + 4 * 9, "Resource::Load", [](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32 + 16, c.r4.u32);
  });
  const uint32_t out = Allocate(4);
  Run(kFindOrLoad, out, kManager, 0x01000005u);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(ReadU32(out), made[0]);
  EXPECT_EQ(ReadU32(made[0] + 8) & 0x20, 0x20u);
  EXPECT_EQ(ReadU32(made[0] + 4), 2u);  // the manager's and the caller's
  Run(kFindOrLoad, out, kManager, 0x01000005u);
  EXPECT_EQ(made.size(), 1u);
  EXPECT_EQ(ReadU32(out), made[0]);
  Run(kFindOrLoad, out, kManager, 0x14000001u);
  EXPECT_EQ(CallCount("Other::Create"), 1u);
  // An entry without its valid mark is not loaded.
  Run(kFindOrLoad, out, kManager, 0x2D000001u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(made.size(), 2u);
}

}  // namespace
}  // namespace veskara::testing
