// Release notes written in Markdown, drawn with the launcher's kit: headings as small coloured
// tags (each section in the next of four accents), bullet and numbered items with dots, quotes
// with a bar, and paragraphs, inline markup stripped to plain text.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

// One element of the notes as it is placed.
struct NotesBlock {
  enum Kind { Heading, Paragraph } kind = Paragraph;
  std::string text;      // plain text; a heading's upper-cased
  int32_t listLevel = -1;  // -1 outside a list item, else 0 to 3
  bool quote = false;
  uint32_t colour = 0;  // the section's accent: a heading's tag, a list item's dot at level 0
};

// The reader's running state over the lines of one text.
struct NotesLayout {
  std::string paragraph;
  int32_t listLevel = -1;
  bool inQuote = false;
  int32_t headingIndex = -1;
  std::vector<NotesBlock> blocks;

  uint32_t SectionColour() const;
  // Places the collected paragraph, if any.
  void FlushParagraph();
  void Heading(const std::string& text);
};

std::vector<NotesBlock> ReadReleaseNotes(const std::string& notes);

// Draws the notes at `pos` across `width` (or only measures them); returns the height used.
float DrawReleaseNotes(const std::string& notes, ImVec2 pos, float width, bool draw);

// Links keep their text, images vanish, emphasis and code marks and HTML tags go.
std::string StripInlineMarkup(const std::string& text);

}  // namespace launcher
