#include "profile_store/store_text.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(StoreText, TrimSpaceRemovesBlanksTabsAndLineEnds) {
  const struct { const char* in; const char* out; } cases[] = {
      {"  Mira \t", "Mira"}, {"\r\n\tA b\n", "A b"}, {" \t\r\n", ""}, {"", ""}, {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.in), c.out) << c.in;
}

TEST(StoreText, Utf8PrefixNeverCutsACharacter) {
  EXPECT_EQ(Utf8Prefix("abcdefghijklmnopqrst", 15), "abcdefghijklmno");
  // The 15th code point is two bytes long and stays whole.
  EXPECT_EQ(Utf8Prefix("abcdefghijklmn\xC3\xA9xyz", 15), "abcdefghijklmn\xC3\xA9");
  EXPECT_EQ(Utf8Prefix("short", 15), "short");
  EXPECT_EQ(Utf8Prefix("\xE2\x82\xAC\xE2\x82\xAC", 1), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8Prefix("abc", 0), "");
}

TEST(StoreText, Utf8BytePrefixStopsBeforeACharacterThatDoesNotFit) {
  EXPECT_EQ(Utf8BytePrefix("abcdef", 4), "abcd");
  EXPECT_EQ(Utf8BytePrefix("abc\xE2\x82\xAC", 5), "abc");
  EXPECT_EQ(Utf8BytePrefix("abc\xE2\x82\xAC", 6), "abc\xE2\x82\xAC");
  EXPECT_EQ(Utf8BytePrefix("", 3), "");
  EXPECT_EQ(Utf8BytePrefix("\xC3\xA9", 0), "");
}

TEST(StoreText, Utf8LengthCountsCodePoints) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("\xC3\xA9"), 1u);
  EXPECT_EQ(Utf8Length("a\xF0\x9F\xA6\x8A" "b"), 3u);
}

TEST(StoreText, TomlEscapeQuotesAndEscapes) {
  const struct { std::string in; std::string out; } cases[] = {
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {std::string("\x01", 1), R"("\u0001")"},
      {"\x7F", R"("\u007F")"},
      {"tab\tlf\ncr\r", R"("tab\tlf\ncr\r")"},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(TomlEscape(c.in), c.out) << c.in;
}

TEST(StoreText, IllFormedUtf8NeverReachesTheFile) {
  const struct { std::string in; std::string out; } cases[] = {
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},                      // stray byte
      {"\xC3", "\"\xEF\xBF\xBD\""},                                 // cut short
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                 // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // surrogate
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(IsValidUtf8(c.in));
    EXPECT_EQ(TomlEscape(c.in), c.out);
    EXPECT_TRUE(IsValidUtf8(TomlEscape(c.in)));
  }
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\xA6\x8A \xC3\xA9 plain"));
}

TEST(StoreText, TitleIdNames) {
  const struct { const char* name; bool title; } cases[] = {
      {"5E31A0C4", true}, {"5e31a0c4", true}, {"5E31A0C", false}, {"5E31A0C40", false},
      {"5E31A0G4", false}, {"", false},       {"5E31A0C4.toml", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTitleIdName(c.name), c.title) << c.name;
  EXPECT_EQ(TitleIdText(0x5E31A0C4), "5E31A0C4");
  EXPECT_EQ(TitleIdText(0xAB), "000000AB");
}

}  // namespace
}  // namespace launcher
