// The results panel a front-end screen shows after a section: the overall and section scores
// and ranks, the collection count, the per-category lines, the new-best and online notices and
// the closing line, each formatted into the shared text buffer and drawn in the UI font.

#include <algorithm>

#include "engine_base/text_table.h"
#include "engine_base/wide_string.h"
#include "object_model/containers.h"
#include "object_model/hud_digits.h"
#include "object_model/score_book.h"
#include "object_model/score_values.h"
#include "strings/string.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using P = ResultsPanel;

namespace {

constexpr uint32_t kUiText = 0xDCC00000;
constexpr uint32_t kNone = 0xFFFFFFFF;

// The text of UI text id, or 0.
uint32_t UiText(kit::PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t table = UiSystem::kTextTable.Get(base);
  const uint32_t record = table != 0 ? kit::CallU32(ctx, base, TextTable::GetText_address, table, id) : 0;
  return record != 0 ? kit::CallU32(ctx, base, OffsetLink::Target_address, record) : 0;
}

uint32_t OrEmpty(uint32_t text) { return text != 0 ? text : String::kEmptyTextAddress; }

// Counter 21 summed over records 1..31 of a book.
uint32_t CollectedIn(const uint8_t* base, uint32_t book) {
  uint32_t n = 0;
  for (uint32_t k = 1; k <= ScoreBook::kLastRecord; ++k) n += LoadU32(base, book + ScoreBook::kRecordSize * k + P::kCollectedCounter);
  return n;
}

struct Panel {
  kit::PPCContext& ctx;
  uint8_t* base;
  uint32_t font;
  uint32_t rect;     // the line rectangle
  uint32_t closing;  // the closing rectangle
  uint32_t label;    // String slot reused line by line

  void Colour(uint32_t colour) {
    if (font != 0) SetFontColours(base, font, colour, HudText::kCornerColour);
  }
  void Draw(uint32_t text, uint32_t r, uint32_t anchor, float scale) {
    if (font == 0 || text == 0) return;
    const float values[4] = {kit::LoadF32(base, r), kit::LoadF32(base, r + 4), kit::LoadF32(base, r + 8),
                             kit::LoadF32(base, r + 12)};
    DrawUiText(ctx, base, font, text, values, anchor, scale);
  }
  void At(float y) { kit::StoreF32(base, rect + 4, y); }
  uint32_t Label(uint32_t n) {
    kit::Call(ctx, base, String::Release_address, label);
    BuildUiLabel(ctx, base, label, kUiText | n);
    return OrEmpty(LoadU32(base, label));
  }
  template <typename... Args>
  void Line(uint32_t format, Args... args) {
    kit::CallVariadic(ctx, base, FormatText_address, P::kBufferAddress, P::kBufferSize, format, args...);
    Draw(P::kBufferAddress, rect, P::kAnchorLine, P::kLineScale.Get(base));
  }
};

// Picks the format of a line by the language code.
uint32_t ByLanguage(uint8_t code, uint32_t code6, uint32_t code8, uint32_t code11, uint32_t other) {
  switch (code) {
    case 6: return code6;
    case 8: return code8;
    case 11: return code11;
    default: return other;
  }
}

}  // namespace

KIT_GUEST_DEFINE(DrawResultsPanel) {
  const uint32_t a = ctx.r3.u32;
  const uint32_t b = ctx.r6.u32;
  const uint32_t section = P::kSection.Get(base);
  const uint32_t record_a = a + ScoreBook::kRecordSize * SectionRow(section);
  const int32_t ws_a = ScoreOfRecord(base, record_a);
  const int32_t ws_b = b != 0 ? ScoreOfRecord(base, b + ScoreBook::kRecordSize * SectionRow(section)) : 0;
  const bool new_best = b != 0 && ws_b < ws_a;
  const uint32_t chosen = b == 0 || new_best ? a : b;
  const bool online = P::kOnlineState.Get(base) == P::kOnlineNoticeState;

  kit::GuestFrame frame(ctx, base, 48);
  Panel p{ctx, base, kit::CallU32(ctx, base, UiSystem::FindFont_address, UiSystem::kAddress, HudText::kFontId),
          frame.Local(0), frame.Local(16), frame.Local(32)};
  StoreU32(base, p.label, 0);
  p.Colour(0xFFFFFFFF);
  const float line_values[4] = {P::kLineX.Get(base), P::kFirstY.Get(base), P::kLineWidth.Get(base), P::kLineHeight.Get(base)};
  const float closing_values[4] = {P::kClosingX.Get(base), 0.0f, P::kClosingWidth.Get(base), P::kLineHeight.Get(base)};
  for (uint32_t i = 0; i < 4; ++i) {
    kit::StoreF32(base, p.rect + 4 * i, line_values[i]);
    kit::StoreF32(base, p.closing + 4 * i, closing_values[i]);
  }
  const uint8_t code = P::kLanguage.Get(base);

  // Lines 1 to 6: the title, the overall score and rank, the collection count, the section.
  p.At(P::kFirstY.Get(base));
  p.Draw(UiText(ctx, base, kUiText | 830), p.rect, P::kAnchorLine, P::kLineScale.Get(base));
  const int32_t total = static_cast<int32_t>(kit::CallU32(ctx, base, ScoreBook::Total_address, chosen, 0u, 0u));
  p.At(P::kLine2Y.Get(base));
  p.Line(ByLanguage(code, 0x82032F6C, 0x82032F7C, 0x82032F7C, 0x82032F7C), p.Label(2262), static_cast<uint32_t>(total));
  uint32_t rank_id = RankTable::kTopTextId;
  for (uint32_t i = 0; i < RankTable::kEntries; ++i) {
    const uint32_t entry = RankTable::kAddress + RankTable::kEntrySize * i;
    if (kit::LoadS32(base, entry + RankTable::kTotalThreshold) > total) {
      rank_id = LoadU32(base, entry + RankTable::kTextId);
      break;
    }
  }
  p.At(P::kLine3Y.Get(base));
  p.Line(ByLanguage(code, 0x82032F8C, 0x82032F9C, 0x82032F9C, 0x82032F9C), p.Label(2261),
         OrEmpty(UiText(ctx, base, rank_id)));
  const uint32_t n_a = CollectedIn(base, a);
  const uint32_t n_b = b != 0 ? CollectedIn(base, b) : 0;
  const bool a_leads = b != 0 && n_a >= n_b;
  const uint32_t n = std::min<uint32_t>(b != 0 && n_a < n_b ? n_b : n_a, P::kCountCap);
  p.Colour(0xFF00FF00);
  p.At(P::kLine4Y.Get(base));
  p.Line(a_leads ? 0x82032FACu : 0x82032FC4u, p.Label(2239), n);
  p.Colour(0xFFFFFFFF);
  const uint32_t name = OrEmpty(kit::CallU32(ctx, base, LookupSectionName_address, section));
  p.At(P::kLine5Y.Get(base));
  p.Line(ByLanguage(code, 0x82032FD8, 0x8203300C, 0x82032FF4, 0x8203300C), name, p.Label(125), static_cast<uint32_t>(ws_a));
  const uint32_t section_rank =
      OrEmpty(UiText(ctx, base, kit::CallU32(ctx, base, GetSectionRankTextId_address, static_cast<uint32_t>(ws_a))));
  p.At(P::kLine6Y.Get(base));
  if (code == 8) {
    p.Line(0x82033054u, name, section_rank);
  } else {
    p.Line(ByLanguage(code, 0x82033020, 0x82033054, 0x8203303C, 0x82033074), name, p.Label(2261), section_rank);
  }

  if (section != kNone) {
    float y = P::kCategoriesY.Get(base);
    for (uint32_t i = 0; i < P::kCategoryCount; ++i) {
      const uint32_t entry = P::kCategoriesAddress + P::kCategorySize * i;
      p.At(y);
      kit::StoreF32(base, p.closing + 4, y);
      const uint32_t text_id = LoadU32(base, entry);
      const uint32_t table = UiSystem::kTextTable.Get(base);
      if (table == 0 || kit::CallU32(ctx, base, TextTable::GetText_address, table, text_id) == 0) continue;
      kit::Call(ctx, base, String::Release_address, p.label);
      BuildUiLabel(ctx, base, p.label, text_id);
      const uint32_t value = kit::CallU32(ctx, base, ScoreRecord::WeightedSum_address, record_a, LoadU32(base, entry + 8),
                                          LoadU32(base, entry + 4));
      p.Line(0x82032F7Cu, OrEmpty(LoadU32(base, p.label)), value);
      y += P::kCategoryStep.Get(base);
    }
    y += P::kNewBestGap.Get(base);
    if (new_best) {
      p.At(y);
      p.Draw(p.Label(2260), p.rect, P::kAnchorLine, P::kLineScale.Get(base));
      y += P::kNewBestStep.Get(base);
    }
    if (online) {
      p.At(y);
      const uint32_t notice = UiText(ctx, base, kUiText | 2294);
      p.Draw(notice != 0 ? notice : P::kOnlineFallbackAddress, p.rect, P::kAnchorOnline, P::kLineScale.Get(base));
    }
  }
  p.Colour(0xFFFFFFFF);
  kit::StoreF32(base, p.closing + 4, P::kClosingY.Get(base));
  p.Draw(p.Label(1959), p.closing, P::kAnchorClosing, P::kClosingScale.Get(base));
  kit::Call(ctx, base, String::Release_address, p.label);
}

}  // namespace veskara::guest
