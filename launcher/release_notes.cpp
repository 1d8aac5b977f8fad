#include "release_notes.h"

#include <algorithm>
#include <cctype>

#include "ui/kit.h"

namespace launcher {

namespace {

constexpr uint32_t kAccents[4] = {0xFF4BB0E8, 0xFFF2A66A, 0xFF6B7BF0, 0xFF47C5E8};
constexpr uint32_t kBodyColour = 0xFFDED1C8;
constexpr uint32_t kDeepDotColour = 0xFF9C8A7E;
constexpr uint32_t kQuoteBarColour = 0xFF503A2B;
const ui::TextStyle kBodyStyle{0, 15, 0};
const ui::TextStyle kHeadingStyle{3, 12, 0.08f};
constexpr float kLineSpacing = 1.45f;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a list marker at the start of `line` (with its space), 0 when there is none.
size_t ListMarker(const std::string& line) {
  if (line.size() >= 2 && (line[0] == '*' || line[0] == '+' || line[0] == '-') && line[1] == ' ') return 2;
  size_t digits = 0;
  while (digits < line.size() && digits < 4 && IsDigit(line[digits])) ++digits;
  if (digits == 0 || digits > 3 || digits + 1 >= line.size()) return 0;
  if ((line[digits] == '.' || line[digits] == ')') && line[digits + 1] == ' ') return digits + 2;
  return 0;
}

void Append(std::string& paragraph, const std::string& text) {
  if (!paragraph.empty()) paragraph += ' ';
  paragraph += text;
}

}  // namespace

uint32_t NotesLayout::SectionColour() const { return headingIndex < 0 ? kAccents[0] : kAccents[headingIndex % 4]; }

void NotesLayout::FlushParagraph() {
  if (paragraph.empty()) return;
  NotesBlock block;
  block.text = StripInlineMarkup(paragraph);
  block.listLevel = listLevel;
  block.quote = inQuote && listLevel < 0;
  block.colour = SectionColour();
  blocks.push_back(std::move(block));
  paragraph.clear();
}

void NotesLayout::Heading(const std::string& text) {
  ++headingIndex;
  NotesBlock block;
  block.kind = NotesBlock::Heading;
  block.text = ui::ToUpper(StripInlineMarkup(text));
  block.colour = SectionColour();
  blocks.push_back(std::move(block));
}

std::vector<NotesBlock> ReadReleaseNotes(const std::string& notes) {
  NotesLayout layout;
  const auto endBlock = [&] {
    layout.FlushParagraph();
    layout.listLevel = -1;
    layout.inQuote = false;
  };
  size_t start = 0;
  while (start < notes.size()) {
    size_t end = notes.find('\n', start);
    if (end == std::string::npos) end = notes.size();
    std::string line = notes.substr(start, end - start);
    start = end + 1;
    size_t indent = 0;
    while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
    line.erase(0, indent);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
      line.pop_back();

    if (line.empty() || (line[0] == '<' && IsBlank(StripInlineMarkup(line)))) {
      endBlock();
    } else if (line[0] == '>') {
      size_t from = 1;
      while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
      const std::string text = line.substr(from);
      if (text.size() >= 2 && text.compare(0, 2, "[!") == 0) continue;  // an alert's label line
      if (!layout.inQuote) {
        layout.FlushParagraph();
        layout.inQuote = true;
        layout.listLevel = -1;
      }
      Append(layout.paragraph, text);
    } else if (line[0] == '#') {
      endBlock();
      size_t from = line.find_first_not_of('#');
      if (from == std::string::npos) from = line.size();
      while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
      layout.Heading(line.substr(from));
    } else if (const size_t marker = ListMarker(line)) {
      layout.FlushParagraph();
      layout.inQuote = false;
      layout.listLevel = static_cast<int32_t>(std::min<size_t>(indent / 2, 3));
      layout.paragraph = line.substr(marker);
    } else {
      if (layout.inQuote) {
        layout.FlushParagraph();
        layout.inQuote = false;
      }
      Append(layout.paragraph, line);
    }
  }
  layout.FlushParagraph();
  return std::move(layout.blocks);
}

float DrawReleaseNotes(const std::string& notes, ImVec2 pos, float width, bool draw) {
  const float s = ui::Scale();
  float pen = pos.y;
  bool drawn = false;
  for (const NotesBlock& block : ReadReleaseNotes(notes)) {
    if (block.kind == NotesBlock::Heading) {
      if (drawn) pen += 10 * s;
      const float tagWidth = std::min(width, ui::MeasureText(kHeadingStyle, block.text).x + 18 * s);
      const float tagHeight = ui::LineHeight(kHeadingStyle) + 6 * s;
      if (draw) {
        ui::FillRect(ImVec2(pos.x, pen), ImVec2(pos.x + tagWidth, pen + tagHeight), ui::WithAlpha(block.colour, 0.16f), 4);
        ui::DrawText(kHeadingStyle, ImVec2(pos.x + 9 * s, pen), block.colour,
                     ui::Ellipsize(kHeadingStyle, block.text, tagWidth - 18 * s), tagHeight);
      }
      pen += tagHeight + 10 * s;
      drawn = true;
      continue;
    }
    const float indent = block.listLevel >= 0 ? (block.listLevel + 1) * 18 * s : block.quote ? 14 * s : 0;
    const float h = ui::DrawWrappedText(kBodyStyle, ImVec2(pos.x + indent, pen), width - indent, kLineSpacing,
                                        kBodyColour, block.text, draw, 0);
    if (draw && block.listLevel >= 0) {
      ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(pos.x + indent - 10 * s, pen + 15 * s * kLineSpacing * 0.5f),
                                                  2.5f * s, block.listLevel == 0 ? block.colour : kDeepDotColour);
    } else if (draw && block.quote) {
      ui::FillRect(ImVec2(pos.x, pen + 2 * s), ImVec2(pos.x + 3 * s, pen + h - 2 * s), kQuoteBarColour, 1.5f);
    }
    pen += h + 8 * s;
    drawn = true;
  }
  return pen - pos.y;
}

std::string StripInlineMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The end of a link or image starting at `open` (the position of its "["): the index of the
  // closing parenthesis, or npos.
  const auto linkEnd = [&](size_t open, size_t& middle) {
    middle = text.find("](", open + 1);
    if (middle == std::string::npos) return std::string::npos;
    return text.find(')', middle + 2);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    size_t middle = 0, close = 0;
    if (c == '!' && i + 1 < text.size() && text[i + 1] == '[' && (close = linkEnd(i + 1, middle)) != std::string::npos) {
      i = close;
    } else if (c == '[' && i + 1 < text.size() && (close = linkEnd(i, middle)) != std::string::npos) {
      out.append(text, i + 1, middle - i - 1);
      i = close;
    } else if (c == '*' || c == '`') {
    } else if (c == '_' && i + 1 < text.size() && text[i + 1] == '_') {
      ++i;
    } else if (c == '<' && i + 1 < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '/' || text[i + 1] == '!') &&
               text.find('>', i + 1) != std::string::npos) {
      i = text.find('>', i + 1);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace launcher
