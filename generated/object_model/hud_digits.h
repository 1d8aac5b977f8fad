#pragma once
// HUD numbers and times as rows of digit sprites, the trapezoid fade envelope, and the HUD's
// outlined texts: the prompts and the timed message.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct HudDigits {
  static constexpr uint32_t kSpriteKeysAddress = 0x82031728;  // digits 0-9, then the separator
  static constexpr uint32_t kSeparator = 10;
  static constexpr uint32_t kScoreDigitsAddress = 0x82FD0014;  // six words, most significant first
  static constexpr uint32_t kScoreDigitsEnd = 0x82FD002C;
  static constexpr uint32_t kMaxScore = 999999;
  static constexpr kit::GuestGlobal<float> kGameTimer{0x825656EC};
  static constexpr kit::ImageConstant<float> kAdvance{0x8205A004};
  static constexpr kit::ImageConstant<float> kHeight{0x82059E78};
  static constexpr kit::ImageConstant<float> kCentre{0x8202E648};
  static constexpr kit::ImageConstant<float> kAlphaScale{0x82059BF0};
  static constexpr kit::ImageConstant<float> kUnit{0x82030E30};
  static constexpr kit::ImageConstant<float> kTimePosition{0x82059CE0};
  static constexpr kit::ImageConstant<float> kU0{0x8205A000};
  static constexpr kit::ImageConstant<float> kU1{0x82059CF4};
  static constexpr kit::ImageConstant<float> kV0{0x8202EECC};
  static constexpr kit::ImageConstant<float> kV1{0x82059C40};
};

KIT_GUEST_FUNCTION(ShowScoreDigits, 0x82096EA0);  // (value; f1 x, f2 y, f3 alpha, f4 scale)
KIT_GUEST_FUNCTION(AddDigitSprites, 0x82096B58);  // (digits, count; f1 x, f2 y, f3 alpha, f4 scale)
KIT_GUEST_FUNCTION(ShowTimeDigits, 0x82096D90);   // (f4 alpha)
// (f1 t, f2 duration, f3 fade-in, f4 fade-out, f5 start, f6 level, f7 end) -> f1
KIT_GUEST_FUNCTION(EvaluateFadeEnvelope, 0x82096FE8);

struct HudText {
  static constexpr uint32_t kFontId = 0xC2006254;
  static constexpr uint32_t kBusyNoticeId = 0xDCC0000C;
  static constexpr uint32_t kOutlineColour = 0xFF000000;
  static constexpr uint32_t kFaceColour = 0xFFFFFFFF;
  static constexpr uint32_t kCornerColour = 0xFF808080;
  static constexpr uint32_t kAnchorLeft = 0;
  static constexpr uint32_t kAnchorRight = 6;
  static constexpr kit::ImageConstant<float> kY{0x82059CE4};
  static constexpr kit::ImageConstant<float> kSize{0x82059CE0};
  static constexpr kit::ImageConstant<float> kOffsetA{0x82059B64};
  static constexpr kit::ImageConstant<float> kOffsetB{0x8202EA68};
  static constexpr kit::ImageConstant<float> kOffsetC{0x82030E30};
  static constexpr kit::ImageConstant<float> kOutlineDistance{0x8202EEC8};
  static constexpr kit::ImageConstant<float> kOutlinedScale{0x8202F3EC};
  static constexpr kit::ImageConstant<float> kPlainScale{0x82030E30};
  static constexpr kit::ImageConstant<float> kPromptAX{0x82059E44};
  static constexpr kit::ImageConstant<float> kRightX{0x8205A034};
  static constexpr kit::ImageConstant<float> kMessageOver{0x8202EA68};
  static constexpr kit::GuestGlobal<uint32_t> kMessageId{0x829B01EC};
  static constexpr kit::GuestGlobal<float> kMessageTime{0x829B01F0};
  static constexpr kit::GuestGlobal<uint32_t> kPromptSource{0x82FC96A8};
  static constexpr kit::GuestGlobal<uint32_t> kPromptSourceSecond{0x82FC96AC};
};

// (-, -, font entry, text record, anchor; f1 x)
KIT_GUEST_FUNCTION(DrawOutlinedText, 0x82093670);
KIT_GUEST_FUNCTION(DrawHudPrompts, 0x820938F0);  // ()
KIT_GUEST_FUNCTION(DrawHudMessage, 0x820939F0);  // ()
KIT_GUEST_FUNCTION(GetPromptTextId, 0x822399C0);  // (selector) -> UI text id or -1

// The score display of the HUD.
struct ScoreHud {
  static constexpr uint32_t kHideRequest = 0x4;  // in the registry's request flags
  static constexpr uint32_t kGateByteAddress = 0x829B01E5;
  static constexpr uint32_t kPromptByteAddress = 0x82FC979E;
  static constexpr uint32_t kPlayerEcho = 0x1098;
  static constexpr uint32_t kPlayerHudElement = 0x1084;
  static constexpr uint32_t kPlayerRect = 0x8E8;
  static constexpr uint32_t kMaxEcho = 20;
  static constexpr uint32_t kCollectTextId = 0xDCC008B3;
  static constexpr uint32_t kLabelIdFormatAddress = 0x82033158;
  static constexpr uint32_t kLabelIdChars = 20;
  static constexpr kit::ImageConstant<float> kUnit{0x82030E30};
  static constexpr kit::ImageConstant<float> kAnchor{0x82030B60};
  static constexpr kit::ImageConstant<float> kCentreFactor{0x82059CE0};
  static constexpr kit::ImageConstant<float> kA{0x8202ED08};
  static constexpr kit::ImageConstant<float> kB{0x82059CD8};
  static constexpr kit::ImageConstant<float> kScoreRowFactor{0x8202ECB0};
  static constexpr kit::ImageConstant<float> kEchoStep{0x8202EECC};
  static constexpr kit::ImageConstant<float> kFadeOne{0x8202E644};
  static constexpr kit::ImageConstant<float> kFadeMany{0x82059DF8};
  static constexpr kit::ImageConstant<float> kOutMany{0x82059FC4};
  static constexpr kit::ImageConstant<float> kEndMany{0x82059CA8};
  static constexpr kit::ImageConstant<float> kScoreTime{0x820313F4};
  static constexpr kit::ImageConstant<float> kHalf{0x8202E648};
  static constexpr kit::ImageConstant<float> kTwoScoreScale{0x82059C60};
  static constexpr kit::ImageConstant<float> kPromptY{0x82059CE4};
  static constexpr kit::ImageConstant<float> kMessageX{0x8205A250};
  static constexpr kit::ImageConstant<float> kCollectX{0x82059EA0};
  static constexpr kit::ImageConstant<float> kCollectY{0x82059E9C};
  static constexpr kit::ImageConstant<float> kTipX{0x8202ECAC};
  static constexpr kit::ImageConstant<float> kTipY{0x82059E9C};
  static constexpr kit::ImageConstant<float> kTipWidth{0x82059CEC};
  static constexpr kit::ImageConstant<float> kTipHeight{0x82059E68};
  static constexpr kit::ImageConstant<float> kTipScale{0x8202ED08};
};
KIT_GUEST_FUNCTION(DrawScoreHud, 0x820977F0);       // ()
KIT_GUEST_FUNCTION(DrawCollectNotice, 0x820975A8);  // ()

// The results panel of the front end.
struct ResultsPanel {
  static constexpr kit::GuestGlobal<uint32_t> kSection{0x8256593C};
  static constexpr kit::GuestGlobal<uint8_t> kLanguage{0x826ABD30};
  static constexpr kit::GuestGlobal<uint32_t> kOnlineState{0x82FCE424};
  static constexpr uint32_t kOnlineNoticeState = 12;
  static constexpr uint32_t kBufferAddress = 0x826A8810;
  static constexpr uint32_t kBufferSize = 512;
  static constexpr uint32_t kCollectedCounter = 0x54;
  static constexpr uint32_t kCountCap = 100;
  static constexpr uint32_t kCategoriesAddress = 0x820313F8;  // {text id, id count, id array}
  static constexpr uint32_t kCategoryCount = 8;
  static constexpr uint32_t kCategorySize = 12;
  static constexpr uint32_t kOnlineFallbackAddress = 0x82033088;
  static constexpr uint32_t kAnchorLine = 4;
  static constexpr uint32_t kAnchorOnline = 3;
  static constexpr uint32_t kAnchorClosing = 7;
  static constexpr kit::ImageConstant<float> kLineX{0x82059F48};
  static constexpr kit::ImageConstant<float> kLineWidth{0x8205A030};
  static constexpr kit::ImageConstant<float> kLineHeight{0x8202EED0};
  static constexpr kit::ImageConstant<float> kClosingX{0x82059CE0};
  static constexpr kit::ImageConstant<float> kClosingWidth{0x82059E68};
  static constexpr kit::ImageConstant<float> kFirstY{0x8202ECAC};
  static constexpr kit::ImageConstant<float> kLine2Y{0x8205A028};
  static constexpr kit::ImageConstant<float> kLine3Y{0x8205A024};
  static constexpr kit::ImageConstant<float> kLine4Y{0x8205A020};
  static constexpr kit::ImageConstant<float> kLine5Y{0x8205A01C};
  static constexpr kit::ImageConstant<float> kLine6Y{0x8205A018};
  static constexpr kit::ImageConstant<float> kCategoriesY{0x8205A014};
  static constexpr kit::ImageConstant<float> kCategoryStep{0x8205A004};
  static constexpr kit::ImageConstant<float> kNewBestGap{0x8205A010};
  static constexpr kit::ImageConstant<float> kNewBestStep{0x8205A00C};
  static constexpr kit::ImageConstant<float> kClosingY{0x8205A008};
  static constexpr kit::ImageConstant<float> kLineScale{0x8205A02C};
  static constexpr kit::ImageConstant<float> kClosingScale{0x82059C60};
};
// (book A, -, -, book B or 0)
KIT_GUEST_FUNCTION(DrawResultsPanel, 0x82094E78);
KIT_GUEST_FUNCTION(LookupSectionName, 0x820A9480);  // (section id) -> text or 0

// Sets the colour words of a font entry: the face colour at +20, +24 and +32, the corner colour
// at +28, and +44 and +48 white.
void SetFontColours(uint8_t* base, uint32_t font, uint32_t colour, uint32_t corner);

// Builds the label of UI text id into the String slot (the text with its tokens expanded, or the
// id written out when the text is missing); the slot is released by the caller.
void BuildUiLabel(kit::PPCContext& ctx, uint8_t* base, uint32_t label_slot, uint32_t text_id);
// Lays the text out in the rectangle {x, y, w, h} with the anchor and both scales and draws it,
// when the font entry's font is loaded.
void DrawUiText(kit::PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, const float rect[4],
                uint32_t anchor, float scale);

}  // namespace veskara::guest
