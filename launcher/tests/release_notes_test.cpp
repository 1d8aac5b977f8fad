#include "release_notes.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

struct Expected {
  NotesBlock::Kind kind;
  std::string text;
  int32_t level;
  bool quote;
  uint32_t colour;
};

void ExpectBlocks(const std::string& notes, const std::vector<Expected>& expected) {
  const std::vector<NotesBlock> blocks = ReadReleaseNotes(notes);
  ASSERT_EQ(blocks.size(), expected.size()) << notes;
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].kind, expected[i].kind) << notes << " #" << i;
    EXPECT_EQ(blocks[i].text, expected[i].text) << notes << " #" << i;
    EXPECT_EQ(blocks[i].listLevel, expected[i].level) << notes << " #" << i;
    EXPECT_EQ(blocks[i].quote, expected[i].quote) << notes << " #" << i;
    EXPECT_EQ(blocks[i].colour, expected[i].colour) << notes << " #" << i;
  }
}

constexpr auto H = NotesBlock::Heading;
constexpr auto P = NotesBlock::Paragraph;

TEST(ReleaseNotes, HeadingsTakeTheNextAccentAndListsFollowThem) {
  ExpectBlocks("## Fixes\n- one\n- two\n# B\n# C\n# D\n# E\n- five",
               {{H, "FIXES", -1, false, 0xFF4BB0E8},
                {P, "one", 0, false, 0xFF4BB0E8},
                {P, "two", 0, false, 0xFF4BB0E8},
                {H, "B", -1, false, 0xFFF2A66A},
                {H, "C", -1, false, 0xFF6B7BF0},
                {H, "D", -1, false, 0xFF47C5E8},
                {H, "E", -1, false, 0xFF4BB0E8},
                {P, "five", 0, false, 0xFF4BB0E8}});
  ExpectBlocks("###\ntext", {{H, "", -1, false, 0xFF4BB0E8}, {P, "text", -1, false, 0xFF4BB0E8}});
}

TEST(ReleaseNotes, ListItems) {
  ExpectBlocks("1) first\n12. second\n1234. not an item\n+ plus\n* star\n-no space",
               {{P, "first", 0, false, 0xFF4BB0E8},
                {P, "second 1234. not an item", 0, false, 0xFF4BB0E8},
                {P, "plus", 0, false, 0xFF4BB0E8},
                {P, "star -no space", 0, false, 0xFF4BB0E8}});
  ExpectBlocks("- top\n  - one\n    - two\n\t\t\t\t\t\t- three\n        - eight spaces",
               {{P, "top", 0, false, 0xFF4BB0E8},
                {P, "one", 1, false, 0xFF4BB0E8},
                {P, "two", 2, false, 0xFF4BB0E8},
                {P, "three", 3, false, 0xFF4BB0E8},
                {P, "eight spaces", 3, false, 0xFF4BB0E8}});
}

TEST(ReleaseNotes, QuotesParagraphsAndBlockEnds) {
  ExpectBlocks("> [!NOTE]\n> Read this\n> and this\nafter\nmore\n\nnew one\n<!-- hidden -->\nlast",
               {{P, "Read this and this", -1, true, 0xFF4BB0E8},
                {P, "after more", -1, false, 0xFF4BB0E8},
                {P, "new one", -1, false, 0xFF4BB0E8},
                {P, "last", -1, false, 0xFF4BB0E8}});
  ExpectBlocks("- item\ncontinues here\n> quote", {{P, "item continues here", 0, false, 0xFF4BB0E8},
                                                  {P, "quote", -1, true, 0xFF4BB0E8}});
  ExpectBlocks("one paragraph without a line feed", {{P, "one paragraph without a line feed", -1, false, 0xFF4BB0E8}});
  ExpectBlocks("line one\r\nline two  \r\n", {{P, "line one line two", -1, false, 0xFF4BB0E8}});
  ExpectBlocks("", {});
  ExpectBlocks("<b>bold</b> start", {{P, "bold start", -1, false, 0xFF4BB0E8}});
}

TEST(ReleaseNotes, InlineMarkupIsStripped) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"See [the wiki](a) and ![shot](b)", "See the wiki and "},
      {"**bold** and `code` and __strong__", "bold and code and strong"},
      {"snake_case stays", "snake_case stays"},
      {"[*kept*](x)", "*kept*"},
      {"[no link here", "[no link here"},
      {"![not an image", "![not an image"},
      {"a <br/> b <!-- c --> d", "a  b  d"},
      {"1 < 2 and <3", "1 < 2 and <3"},
      {"<unclosed", "<unclosed"},
      {"[", "["},
  };
  for (const Case& c : cases) EXPECT_EQ(StripInlineMarkup(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace launcher
