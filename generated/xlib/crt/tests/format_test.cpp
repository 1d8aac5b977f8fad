#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

using FormatTest = CrtTest;

struct FormatCase {
  std::string format;
  std::vector<uint64_t> args;
  std::string expected;
};

// Formats through vsprintf_s with a buffer that always fits.
TEST_F(FormatTest, ConversionsFlagsWidthsAndPrecisions) {
  const uint32_t abcdef = Text("abcdef");
  const std::vector<FormatCase> cases = {
      {"%10.3s", {abcdef}, "       abc"},
      {"%-8s|", {abcdef}, "abcdef  |"},
      {"%.*s", {2, abcdef}, "ab"},
      {"%.*s", {IntSlot(-1), abcdef}, "abcdef"},
      {"%s", {0}, "(null)"},
      {"%c%c%3c", {'o', 'k', 'x'}, "ok  x"},
      {"100%%", {}, "100%"},
      {"%d %i", {42, IntSlot(-7)}, "42 -7"},
      {"%-5d|", {42}, "42   |"},
      {"%05d", {IntSlot(-42)}, "-0042"},
      {"%+d % d", {5, 5}, "+5  5"},
      {"%8.3d|%-8.3d|%08.3d", {7, 7, 7}, "     007|007     |     007"},
      {"%.0d|%.0x", {0, 0}, "|"},
      {"%*d|%*d", {6, 42, IntSlot(-4), 42}, "    42|42  "},
      {"%u", {IntSlot(-1)}, "4294967295"},
      {"%d", {0xFFFFFFFF80000000ull}, "-2147483648"},
      {"%x %X %#x %#X %#x", {255, 255, 255, 255, 0}, "ff FF 0xff 0XFF 0"},
      {"%o %#o %#o %#.3o", {8, 8, 0, 8}, "10 010 0 010"},
      {"%#08x", {0xAB}, "0x0000ab"},
      {"%hd %hu %hx", {0xFFFF, 0x12345, 0xABCDEF}, "-1 9029 cdef"},
      {"%ld %lu", {IntSlot(-3), 0x1FFFFFFFFull}, "-3 4294967295"},
      {"%lld %I64d", {IntSlot(std::numeric_limits<int64_t>::min()), IntSlot(-1)},
       "-9223372036854775808 -1"},
      {"%llu %I64X", {0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEF0ull},
       "18446744073709551615 123456789ABCDEF0"},
      {"%p|%12p", {0x8201ABCD, 0x10}, "8201ABCD|    00000010"},
      {"%f %.2f %.0f", {DoubleSlot(3.14159), DoubleSlot(-2.5), DoubleSlot(2.5)}, "3.141590 -2.50 2"},
      {"%8.3f|%-8.1f|%08.2f|%+.1f", {DoubleSlot(-1.5), DoubleSlot(1.25), DoubleSlot(-1.5), DoubleSlot(2.0)},
       "  -1.500|1.2     |-0001.50|+2.0"},
      {"%e %E %.2e", {DoubleSlot(12345.678), DoubleSlot(12345.678), DoubleSlot(0.0)},
       "1.234568e+04 1.234568E+04 0.00e+00"},
      {"%g %g %G %#g %g", {DoubleSlot(0.0001), DoubleSlot(1e-5), DoubleSlot(1e20), DoubleSlot(1.0), DoubleSlot(100.0)},
       "0.0001 1e-05 1E+20 1.00000 100"},
      {"%lf %Lf", {DoubleSlot(0.5), DoubleSlot(0.25)}, "0.500000 0.250000"},
      {"%f %F %06f %-5f|", {DoubleSlot(INFINITY), DoubleSlot(INFINITY), DoubleSlot(-INFINITY), DoubleSlot(INFINITY)},
       "inf INF   -inf inf  |"},
      {"%.1200f", {DoubleSlot(1.0)}, "1." + std::string(1200, '0')},
      {"%.1200e", {DoubleSlot(-1.0)}, "-1." + std::string(1200, '0') + "e+00"},
      {"%.1200g", {DoubleSlot(0.5)}, "0.5"},
  };
  for (const FormatCase& c : cases) {
    const uint32_t buffer = Allocate(4096);
    const uint64_t length = kit::CallHost(ctx, base, &Crt::VsprintfS, buffer, 4096u, Text(c.format), VaList(c.args));
    EXPECT_EQ(ReadCString(buffer), c.expected) << c.format;
    EXPECT_EQ(static_cast<int32_t>(length), static_cast<int32_t>(c.expected.size())) << c.format;
  }
  EXPECT_TRUE(TrapLines().empty());
}

TEST_F(FormatTest, SprintfSReadsItsVariadicArgumentsPastTheRegisters) {
  const uint32_t sprintf_s = Bind(&Crt::SprintfS);
  const uint32_t buffer = Allocate(64);
  const uint64_t length = kit::CallVariadic(ctx, base, sprintf_s, buffer, 64u, Text("%s=%d,%d,%.1f,%d,%d,%d,%x"),
                                            Text("v"), 1, -2, 3.5, 4, 5, 6, 0xbeefu);
  EXPECT_EQ(ReadCString(buffer), "v=1,-2,3.5,4,5,6,beef");
  EXPECT_EQ(length, 21u);
}

TEST_F(FormatTest, SecureFormattingLeavesAnEmptyTextAndAnErrorWhenItCannotFormat) {
  const uint32_t sprintf_s = Bind(&Crt::SprintfS);
  const uint32_t abcdef = Text("abcdef");
  struct Case {
    std::string name;
    uint32_t size;
    std::string format;  // empty: a null format
    int32_t result;
    int32_t error;
    std::string text;
  };
  const Case cases[] = {
      {"fits with its terminator", 7, "%s", 6, 0, "abcdef"},
      {"one byte too small", 6, "%s", -1, crt::kErange, ""},
      {"much too small", 2, "%10.3s", -1, crt::kErange, ""},
      {"writing through %n is refused", 32, "%s%n", -1, crt::kEinval, ""},
      {"unknown conversion", 32, "%y", -1, crt::kEinval, ""},
      {"unknown length on a string", 32, "%ls", -1, crt::kEinval, ""},
      {"a lone % at the end", 32, "abc%", -1, crt::kEinval, ""},
      {"no format", 32, "", -1, crt::kEinval, ""},
  };
  for (const Case& c : cases) {
    crt::ErrorNumber() = 0;
    const uint32_t buffer = Allocate(32);
    WriteCString(buffer, "previous");
    const uint32_t format = c.format.empty() ? 0 : Text(c.format);
    const auto result = static_cast<int32_t>(kit::CallVariadic(ctx, base, sprintf_s, buffer, c.size, format, abcdef));
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(crt::ErrorNumber(), c.error) << c.name;
    EXPECT_EQ(ReadCString(buffer), c.text) << c.name;
  }
  // Every failure went through the invalid-parameter trap, which logs and returns.
  EXPECT_EQ(TrapLines(), std::vector<std::string>(7, kInvalidParameterLine));
}

TEST_F(FormatTest, SecureFormattingRejectsAnUnusableBufferWithoutWritingIt) {
  const uint32_t buffer = Text("keep");
  EXPECT_EQ(static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::VsprintfS, buffer, 0u, Text("x"), VaList({}))), -1);
  EXPECT_EQ(crt::ErrorNumber(), crt::kEinval);
  EXPECT_EQ(ReadCString(buffer), "keep");
  crt::ErrorNumber() = 0;
  EXPECT_EQ(static_cast<int32_t>(kit::CallHost(ctx, base, &Crt::VsprintfS, 0u, 16u, Text("x"), VaList({}))), -1);
  EXPECT_EQ(crt::ErrorNumber(), crt::kEinval);
}

TEST_F(FormatTest, BoundedFormattingTruncatesTerminatesAndReturnsTheWholeLength) {
  struct Case {
    uint32_t count;
    int32_t result;
    std::string text;
  };
  const Case cases[] = {
      {64, 6, "123456"},
      {7, 6, "123456"},
      {5, 6, "1234"},
      {1, 6, ""},
      {0, 6, "untouched"},
  };
  for (const Case& c : cases) {
    const uint32_t buffer = Text("untouched");
    const uint32_t va = VaList({123456});
    EXPECT_EQ(static_cast<int32_t>(Run(0x82495228, buffer, c.count, Text("%d"), va)), c.result)
        << c.count;
    EXPECT_EQ(ReadCString(buffer), c.text) << c.count;
  }
  // No buffer and no room: only the length is wanted.
  EXPECT_EQ(Run(0x82495228, 0u, 0u, Text("%d"), VaList({123456})), 6u);
  EXPECT_TRUE(TrapLines().empty());
}

TEST_F(FormatTest, SnprintfTakesItsArgumentsFromTheCall) {
  const uint32_t buffer = Allocate(50);
  const uint64_t length =
      kit::CallVariadic(ctx, base, 0x82493E68, buffer, 50u, Text("%d|%d|%d|%s"), 1, 2, 3, Text("end"));
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(ReadCString(buffer), "1|2|3|end");
}

TEST_F(FormatTest, BoundedFormattingReportsAFormatErrorWithAnEmptyText) {
  const uint32_t buffer = Text("previous");
  EXPECT_EQ(static_cast<int32_t>(Run(0x82495228, buffer, 16u, Text("ok %q"), VaList({1}))), -1);
  EXPECT_EQ(ReadCString(buffer), "");
  EXPECT_EQ(crt::ErrorNumber(), crt::kEinval);
  EXPECT_EQ(TrapLines(), std::vector<std::string>{kInvalidParameterLine});
}

}  // namespace
}  // namespace veskara::guest::testing
