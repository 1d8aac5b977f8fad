// The positioned object's registration with the binding system, its two record kinds, and the
// script call of its three methods.

#include <string>
#include <vector>

#include "engine_base/spatial_object.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class RegistrationTest : public kit::testing::GuestTest {
 protected:
  RegistrationTest() {
    WriteU32(0x8263FCC8, table);
    WriteWords(table, {32, 4, 0, Allocate(128)});
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, const char*>>{
             {0x8237C3D0, "half"}, {0x82310178, "word"}, {0x823BC8B0, "vector"}, {0x8237C4B0, "yes/no"},
             {0x82323A08, "vector2"}, {0x82305010, "float"}}) {
      Fake(address, name, [this, n = std::string(name)](kit::PPCContext& c, uint8_t*) {
        kinds.push_back(n);
        names.push_back(c.r4.u32);
        readers.push_back(static_cast<uint32_t>(c.r5.u64 >> 32));
        writers.push_back(static_cast<uint32_t>(c.r6.u64 >> 32));
        auxes.push_back(c.r8.u32);
      });
    }
    Spy(0x823472F0, "matrix");
    Spy(0x823473D0, "byte");
    const uint32_t shared = Allocate(16);
    WriteCString(shared, "Pre");
    FakeReturning(0x822FB3C8, "GetSharedNameText", shared);
    WriteCString(0x82010884, "-A");
    WriteCString(0x82010874, "-B");
    WriteU32(0x8263FDE8, pool);
    Fake(0x8208EA88, "ChunkPool72::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(72); });
    Fake(0x82349678, "ScriptBindingListB::NewEntry", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t e = Allocate(56);
      WriteU32(e + 4, Allocate(16));
      entries.push_back(e);
      c.r3.u64 = e;
    });
    for (uint32_t name : {0x820105D4u, 0x820105CCu, 0x82056170u}) WriteCString(name, "Method");
  }
  const uint32_t table = Allocate(16), pool = Allocate(32);
  std::vector<std::string> kinds;
  std::vector<uint32_t> names, readers, writers, auxes, entries;
};

TEST_F(RegistrationTest, TwentyFourRecordsAndThreeScriptMethods) {
  Run(0x823474F8);
  EXPECT_EQ(ReadCString(0x82643088), "Pre-A");
  EXPECT_EQ(ReadCString(0x82642F88), "Pre-B");
  // The matrix and byte kinds are appended here, the others by their own adders.
  ASSERT_EQ(ReadU32(table + 8), 4u) << "records 1, 6, 7 and 11";
  const uint32_t first = ReadU32(ReadU32(table + 12));
  EXPECT_EQ(ReadU32(first), 0x82039868u);
  EXPECT_EQ(ReadU32(first + 4), 0x82055228u);
  EXPECT_EQ(ReadU32(first + 8), 1u);
  EXPECT_EQ(ReadU32(first + 16), 0x82344EA0u);
  EXPECT_EQ(ReadU32(first + 24), 0x82345048u);
  const uint32_t world = ReadU32(ReadU32(table + 12) + 8);
  EXPECT_EQ(ReadU32(world + 4), 0x820107ACu);
  EXPECT_EQ(ReadU32(world + 12), 0x82010874u) << "the world matrix's text";
  EXPECT_EQ(ReadU32(world + 24), 0u) << "no writer";
  const uint32_t byte = ReadU32(ReadU32(table + 12) + 4);
  EXPECT_EQ(ReadU32(byte), 0x82039850u);
  EXPECT_EQ(ReadU32(byte + 16), 0x82344F08u);
  EXPECT_EQ(kinds.front(), "half");
  EXPECT_EQ(names.front(), 0x8201085Cu);
  EXPECT_EQ(readers.front(), 0x823457A8u);
  EXPECT_EQ(writers.front(), 0x82345790u);
  EXPECT_EQ(names.back(), 0x820105DCu);
  EXPECT_EQ(kinds.back(), "float");
  EXPECT_EQ(readers.back(), 0x823462F0u);
  EXPECT_EQ(auxes.back(), 0x820104F8u);
  EXPECT_EQ(auxes[2], 0x82643088u) << "the count's composed text";
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(ReadU32(entries[0]), 0x820101D4u);
  EXPECT_EQ(ReadU32(entries[0] + 8), 0x823463E0u);
  EXPECT_EQ(ReadU32(ReadU32(entries[1] + 4)), 0x82345410u);
  EXPECT_EQ(ReadU32(ReadU32(entries[1] + 4) + 4), 0u);
  EXPECT_EQ(ReadCString(entries[2] + 12), "Method");
}

TEST_F(RegistrationTest, TheScriptCallHandsTheMethodRecordToTheInvoker) {
  Fake(0x82349468, "SetScriptState");
  FakeReturning(0x82349478, "ScriptGetUpvalueObject", 0x40001000);
  FakeReturning(0x82349488, "ScriptCheckSelf", 0x40002000);
  FakeReturning(0x822CF980, "ScriptInvokeMember3Floats", 0);
  EXPECT_EQ(Run(0x823463E0, 0x50000000u), 0u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SetScriptState", "ScriptGetUpvalueObject", "ScriptCheckSelf",
                                                   "ScriptInvokeMember3Floats"}));
  EXPECT_EQ(call_log()[0].r3, 0x50000000u);
  EXPECT_EQ(call_log()[3].r3, 0x40002000u);
  EXPECT_EQ(call_log()[3].r4, 0x40001000u);
}

}  // namespace
}  // namespace veskara::guest
