#include <cstdint>
#include <string>
#include <vector>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

using StringRoutinesTest = CrtTest;

constexpr int32_t kOk = 0;
constexpr int32_t kEinval = crt::kEinval;
constexpr int32_t kErange = crt::kErange;

// A destination of `size` usable bytes filled with a marker text, so that emptying shows.
struct SecureCopyCase {
  std::string name;
  uint32_t address;       // the routine, at its guest address
  bool null_destination;
  uint32_t size;
  std::string before;     // the destination's text before the call
  bool null_source;
  std::string source;
  uint32_t count;         // strncpy_s only
  int32_t result;
  std::string after;      // the destination's text afterwards
};

TEST_F(StringRoutinesTest, SecureCopiesCopyWhatFitsAndEmptyTheDestinationOnAnError) {
  const uint32_t strcat_s = Bind(&Crt::StrcatS);
  const uint32_t strcpy_s = 0x824942B0;
  const uint32_t strncpy_s = 0x824953A8;
  const std::vector<SecureCopyCase> cases = {
      {"strcpy_s fits", strcpy_s, false, 8, "XXXXXXX", false, "hello", 0, kOk, "hello"},
      {"strcpy_s exactly fits", strcpy_s, false, 6, "XXXXX", false, "hello", 0, kOk, "hello"},
      {"strcpy_s no room for the terminator", strcpy_s, false, 5, "XXXX", false, "hello", 0, kErange, ""},
      {"strcpy_s no source", strcpy_s, false, 8, "XXXXXXX", true, "", 0, kEinval, ""},
      {"strcpy_s size 0 writes nothing", strcpy_s, false, 0, "XXXXXXX", false, "hello", 0, kEinval, "XXXXXXX"},
      {"strcpy_s no destination", strcpy_s, true, 8, "", false, "hello", 0, kEinval, ""},
      {"strncpy_s copies count characters", strncpy_s, false, 8, "XXXXXXX", false, "hello", 3, kOk, "hel"},
      {"strncpy_s count beyond the text", strncpy_s, false, 6, "XXXXX", false, "hello", 260, kOk, "hello"},
      {"strncpy_s count fills the buffer", strncpy_s, false, 3, "XX", false, "hello", 3, kErange, ""},
      {"strncpy_s text too long", strncpy_s, false, 5, "XXXX", false, "hello", 260, kErange, ""},
      {"strncpy_s count 0 empties", strncpy_s, false, 8, "XXXXXXX", false, "hello", 0, kOk, ""},
      {"strncpy_s count 0 needs no source", strncpy_s, false, 8, "XXXXXXX", true, "", 0, kOk, ""},
      {"strncpy_s no source", strncpy_s, false, 8, "XXXXXXX", true, "", 2, kEinval, ""},
      {"strcat_s appends", strcat_s, false, 8, "ab", false, "cd", 0, kOk, "abcd"},
      {"strcat_s exactly fits", strcat_s, false, 5, "ab", false, "cd", 0, kOk, "abcd"},
      {"strcat_s too long", strcat_s, false, 4, "ab", false, "cd", 0, kErange, ""},
      {"strcat_s unterminated destination", strcat_s, false, 4, "abcdefgh", false, "cd", 0, kEinval, ""},
      {"strcat_s no source", strcat_s, false, 8, "ab", true, "", 0, kEinval, ""},
  };
  for (const SecureCopyCase& c : cases) {
    const uint32_t destination = Text(c.before);
    const uint32_t source = c.null_source ? 0 : Text(c.source);
    const auto result = static_cast<int32_t>(
        Run(c.address, c.null_destination ? 0u : destination, c.size, source, c.count));
    EXPECT_EQ(result, c.result) << c.name;
    if (!c.null_destination) {
      EXPECT_EQ(ReadCString(destination), c.after) << c.name;
    }
  }
}

TEST_F(StringRoutinesTest, AFailedSecureCopyRaisesTheInvalidParameterTrapAndSetsTheErrorNumber) {
  const uint32_t destination = Text("XXXX");
  EXPECT_EQ(static_cast<int32_t>(Run(0x824942B0, destination, 3u, Text("long text"))), kErange);
  EXPECT_EQ(crt::ErrorNumber(), kErange);
  EXPECT_EQ(TrapLines(), std::vector<std::string>{kInvalidParameterLine});
}

TEST_F(StringRoutinesTest, StrncpySCopiesNothingFromNothing) {
  EXPECT_EQ(Run(0x824953A8, 0u, 0u, 0u, 0u), 0u);
  EXPECT_TRUE(TrapLines().empty());
}

TEST_F(StringRoutinesTest, StricmpComparesLowerCasedBytes) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"Hello", "hELLO", 0}, {"abc", "abd", -1}, {"abc", "ab", 1}, {"", "", 0},
      // '_' lies between the upper- and the lower-case letters: lower-casing decides.
      {"_", "A", -1}, {"\xE9", "e", 1},
  };
  for (const Case& c : cases) {
    const auto result = static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::Stricmp, Text(c.a), Text(c.b)));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST_F(StringRoutinesTest, StricmpOfAMissingTextIsAnError) {
  EXPECT_EQ(kit::CallHost(ctx, base, &Crt::Stricmp, Text("a"), 0u), 0x7FFFFFFFu);
  EXPECT_EQ(crt::ErrorNumber(), kEinval);
}

TEST_F(StringRoutinesTest, StrncmpComparesUnsignedBytesUpToTheCount) {
  struct Case {
    std::string a, b;
    uint32_t count;
    int sign;
  };
  const Case cases[] = {
      {"abcdef", "abcxyz", 3, 0}, {"abcdef", "abcxyz", 4, -1}, {"ab", "abc", 5, -1},
      {"abc", "abc", 10, 0},      {"x", "y", 0, 0},             {"\xFF", "a", 1, 1},
  };
  for (const Case& c : cases) {
    const auto result = static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::Strncmp, Text(c.a), Text(c.b), c.count));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b << " over " << c.count;
  }
}

TEST_F(StringRoutinesTest, StrstrAnswersTheGuestAddressOfTheFirstMatch) {
  const uint32_t text = Text("SaveGame_12_SaveGame");
  EXPECT_EQ(Run(0x82497900, text, Text("_1")), text + 8);
  EXPECT_EQ(Run(0x82497900, text, Text("Game")), text + 4);
  EXPECT_EQ(Run(0x82497900, text, Text("")), text);
  EXPECT_EQ(Run(0x82497900, text, Text("game")), 0u);
}

TEST_F(StringRoutinesTest, StrtolReadsTheLeadingNumberInItsBaseAndReportsTheEnd) {
  struct Case {
    std::string text;
    int32_t radix;
    int32_t value;
    uint32_t end;  // characters used
    int32_t error;
  };
  const Case cases[] = {
      {"  -123abc", 10, -123, 6, 0},
      {"+7", 10, 7, 2, 0},
      {"0x1A", 16, 26, 4, 0},
      {"0X1a", 0, 26, 4, 0},
      {"1A", 16, 26, 2, 0},
      {"017", 0, 15, 3, 0},
      {"019", 0, 1, 2, 0},
      {"42", 0, 42, 2, 0},
      {"0xg", 16, 0, 1, 0},  // "0x" without a hex digit: the number is the 0
      {"101", 2, 5, 3, 0},
      {"zz", 36, 1295, 2, 0},
      {"abc", 10, 0, 0, 0},
      {"   ", 10, 0, 0, 0},
      {"-", 10, 0, 0, 0},
      {"2147483647", 10, 2147483647, 10, 0},
      {"2147483648", 10, 2147483647, 10, kErange},
      {"-2147483648", 10, INT32_MIN, 11, 0},
      {"-99999999999999999999x", 10, INT32_MIN, 21, kErange},
      {"12", 1, 0, 0, kEinval},
      {"12", 37, 0, 0, kEinval},
  };
  for (const Case& c : cases) {
    crt::ErrorNumber() = 0;
    const uint32_t text = Text(c.text);
    const uint32_t end_slot = Allocate(4);
    const auto value = static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::Strtol, text, end_slot, c.radix));
    EXPECT_EQ(value, c.value) << c.text << " base " << c.radix;
    EXPECT_EQ(ReadU32(end_slot), text + c.end) << c.text << " base " << c.radix;
    EXPECT_EQ(crt::ErrorNumber(), c.error) << c.text << " base " << c.radix;
  }
}

TEST_F(StringRoutinesTest, StrtolWithoutAnEndSlotOnlyAnswersTheNumber) {
  EXPECT_EQ(static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::Strtol, Text("12_3"), 0u, 10)), 12);
}

}  // namespace
}  // namespace veskara::guest::testing
