#pragma once
// The progress record: one fixed-size block holding everything the game remembers of a
// play-through (flags, score book, section progress, object states, recorded triples, a timed
// message and the scripts' variables), so that a checkpoint or a restore is one copy. Also the
// object state store and the section progress table inside it.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ProgressRecord {
  static constexpr uint32_t kSignature = 4;  // 12-byte text
  static constexpr uint32_t kSignatureSize = 12;
  static constexpr uint32_t kSecondText = 16;  // 9-byte text
  static constexpr uint32_t kSecondTextSize = 9;
  static constexpr uint32_t kVersion = 28;
  static constexpr uint32_t kLocation = 32;     // current location id, -1 none
  static constexpr uint32_t kRetryScreen = 36;  // screen id stored before a retry restores
  static constexpr uint32_t kScoreBook = 0x28;
  static constexpr uint32_t kFloat2028 = 0x2028;
  static constexpr uint32_t kSections = 0x202C;        // SectionProgressTable
  static constexpr uint32_t kLocationValues = 0x2630;  // 20 entries {location id, value}
  static constexpr uint32_t kLocationValueCount = 20;
  static constexpr uint32_t kLocationValueSize = 8;
  static constexpr uint32_t kStates = 0x26D0;  // ObjectStateStore
  static constexpr uint32_t kWords285C = 0x30285C;  // three words
  static constexpr uint32_t kBytes2868 = 0x302868;  // two bytes
  static constexpr uint32_t kWord286C = 0x30286C;
  static constexpr uint32_t kMessageId = 0x302870;    // timed message text id, -1 none
  static constexpr uint32_t kMessageTime = 0x302874;  // f32
  static constexpr uint32_t kTriples = 0x302878;      // 32 entries {first, second, third}
  static constexpr uint32_t kTripleCount = 0x3029F8;
  static constexpr uint32_t kTripleSize = 12;
  static constexpr uint32_t kMaxTriples = 32;
  static constexpr uint32_t kWord2A9C = 0x302A9C;
  static constexpr uint32_t kEntries2AA0 = 0x302AA0;  // three 36-byte entries
  static constexpr uint32_t kEntry2AA0Size = 36;
  static constexpr uint32_t kVariables = 0x302B0C;  // serialised script variables
  static constexpr uint32_t kVariablesCapacity = 8192;
  static constexpr uint32_t kVariablesSize = 0x304B0C;  // bytes stored, 0 none
  static constexpr uint32_t kFlagWordA = 0x304B10;      // 32 flags: completed sections
  static constexpr uint32_t kFlagsA = 0x304B14;         // 4096 flags
  static constexpr uint32_t kFlagsB = 0x304D14;         // 4096 flags the scripts use
  static constexpr uint32_t kFlagSetSize = 512;
  static constexpr uint32_t kFlagWordB = 0x304F14;      // 32 flags: collected sections
  static constexpr uint32_t kSize = 0x304F18;

  static constexpr uint32_t kVersionValue = 6;
  static constexpr uint8_t kVariablesFill = 0xAA;
  static constexpr uint32_t kSignatureAddress = 0x82032C3C;
  static constexpr uint32_t kSecondTextAddress = 0x82032C48;
  static constexpr kit::ImageConstant<uint32_t> kZero{0x8202EA68};  // the word of the float 0
  static constexpr kit::ImageConstant<uint32_t> kK1{0x82030E30};
  static constexpr kit::ImageConstant<uint32_t> kMessageTimeInitial{0x82059B64};
  static constexpr kit::ImageConstant<uint32_t> kMessageTimeCancelled{0x82059BF4};
  static constexpr uint32_t kScoreRowElementConstructor = 0x823630D0;

  KIT_GUEST_CONSTRUCTOR(0x82094CC8);                 // (record)
  KIT_GUEST_METHOD(ConstructScoreBook, 0x82094C18);  // (first score record) -> 0
  KIT_GUEST_METHOD(Reset, 0x82091F28);               // (record)
  KIT_GUEST_METHOD(SoftReset, 0x82091C60);           // (record): keeps the persistent flags
};

// Game flags that survive a soft reset.
struct PersistentFlags {
  static constexpr uint32_t kTableAddress = 0x826A8410;    // up to 256 flag ids
  static constexpr uint32_t kScratchAddress = 0x826A8310;  // 256 bytes
  static constexpr kit::GuestGlobal<uint32_t> kCount{0x826AB6E4};
  static constexpr uint32_t kCapacity = 256;
};
KIT_GUEST_FUNCTION(RegisterPersistentFlag, 0x82093F08);  // (game-flag id)

// The saved states of scripted objects, packed in order of their entries at 32-byte steps.
struct ObjectStateStore {
  static constexpr uint32_t kEntryKey = 0;
  static constexpr uint32_t kEntrySize = 4;
  static constexpr uint32_t kEntryOffset = 8;
  static constexpr uint32_t kEntryBytes = 12;
  static constexpr uint32_t kMaxEntries = 32;
  static constexpr uint32_t kData = 0x180;
  static constexpr uint32_t kDataCapacity = 0x300000;
  static constexpr uint32_t kUsed = 0x300180;
  static constexpr uint32_t kCount = 0x300184;
  static constexpr uint32_t kPeak = 0x300188;
  static constexpr uint32_t kAlignment = 32;

  KIT_GUEST_METHOD(Add, 0x82092E08);     // (store, key, data, size)
  KIT_GUEST_METHOD(Remove, 0x82092D28);  // (store, entry index) -> used bytes
};

// Per-section progress: 32 slots of 48 bytes, the first eleven described by the image's table.
struct SectionProgressTable {
  static constexpr uint32_t kSlotCount = 32;
  static constexpr uint32_t kSlotSize = 48;
  static constexpr uint32_t kCurrentSection = 0x600;
  static constexpr uint32_t kDescribedSlots = 11;
  static constexpr uint32_t kDescriptorsAddress = 0x82031458;
  static constexpr uint32_t kDescriptorSize = 44;
  static constexpr uint32_t kDescriptorId = 0;
  static constexpr uint32_t kDescriptorTotals = 8;  // eight words, one per kind
  static constexpr uint32_t kCurrentTableAddress = 0x826AF9A8;

  KIT_GUEST_METHOD(Reset, 0x82096518);           // (table)
  KIT_GUEST_METHOD(FindCurrent, 0x82096498);     // (table, descriptor out, slot out) -> 1 or 0
  KIT_GUEST_METHOD(AverageFraction, 0x820960F0);  // (table, kind) -> f1
  KIT_GUEST_METHOD(GetOverallStat, 0x82096388);  // (table, figure 0..5) -> f1
};

struct SectionProgressSlot {
  static constexpr uint32_t kSectionId = 0;
  static constexpr uint32_t kDescriptor = 4;
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kCounters = 12;  // eight words
  static constexpr uint32_t kCountersSize = 32;
  static constexpr uint32_t kFloat44 = 44;
  static constexpr uint32_t kFlagCompleted = 0x10;

  KIT_GUEST_METHOD(GetFraction, 0x82096170);          // (slot, kind 0..16) -> f1
  KIT_GUEST_METHOD(GetWeightedFraction, 0x82096058);  // (slot, kind list) -> f1
};

// The two players' score trackers: what a record's reset and a restore touch of them.
struct ScoreTracker {
  static constexpr uint32_t kFirstAddress = 0x82FC06C8;
  static constexpr uint32_t kSecondAddress = 0x82FC2764;
  static constexpr uint32_t kScore = 0x2000;
  static constexpr uint32_t kSounds = 0x2004;  // SoundInstanceList head
  static constexpr uint32_t kQueue = 0x200C;  // ring of 32 event ids
  static constexpr uint32_t kQueueHead = 0x208C;
  static constexpr uint32_t kQueueCount = 0x2090;
  static constexpr uint32_t kQueueCapacity = 32;
  static constexpr uint32_t kPopupTimer = 0x2094;
  static constexpr uint32_t kSecondTimer = 0x2098;  // the collect display, counting down
  static constexpr kit::ImageConstant<uint32_t> kPopupTimerInitial{0x820313F4};
  static constexpr kit::ImageConstant<float> kCollectDisplayTime{0x82031724};
  static constexpr kit::ImageConstant<float> kPopupLong{0x8203163C};
  static constexpr kit::ImageConstant<float> kPopupShort{0x82031720};
  static constexpr kit::ImageConstant<float> kSoundParameter{0x82030E30};
  // The collected event, the award its hundredth occurrence earns and the event posted with it.
  static constexpr uint32_t kCollectEvent = 0xF3A00015;
  static constexpr uint32_t kCollectAwardCount = 100;
  static constexpr uint32_t kCollectAward = 37;
  static constexpr uint32_t kCollectAwardEvent = 0xF3A00027;
  static constexpr uint32_t kFirstEvent = 0xF3A00001;
  static constexpr uint32_t kSoundFirstEventStart = 0xED701405;
  static constexpr uint32_t kSoundEventStart = 0xED701406;
  static constexpr uint32_t kSoundDrainedAfterFirst = 0xED70141C;
  static constexpr uint32_t kSoundDrained = 0xED70144D;

  KIT_GUEST_METHOD(PostEvent, 0x820965B0);  // (tracker, event id)
  KIT_GUEST_METHOD(Update, 0x820969E0);     // (tracker)
  KIT_GUEST_METHOD(DrawScore, 0x82097068);  // (tracker, score, rectangle; f1 scale)
};
KIT_GUEST_FUNCTION(UpdateScoreTrackers, 0x82097560);  // ()

// Checkpoint-level operations on the current record.
KIT_GUEST_FUNCTION(IsRestartSet, 0x82094B98);   // () -> the restart byte
KIT_GUEST_FUNCTION(MarkSectionCompleted, 0x820930B8);  // (screen id or -1)

// The scripts' progress functions and the routines beside them.
struct ProgressScripts {
  static constexpr uint32_t kSectionsAddress = 0x82032C14;      // 11 section ids
  static constexpr uint32_t kCollectiblesAddress = 0x82032CB0;  // 11 game-flag ids
  static constexpr uint32_t kSectionCount = 11;
  static constexpr uint32_t kFanfareSound = 0xED70147F;
  static constexpr uint32_t kAllCollectedAward = 7;
  static constexpr uint32_t kAlwaysUnlockedSection = 0xF3400004;
  // Word A (completed) and word B (collected) of the three records, current first.
  static constexpr uint32_t kWordsA[] = {0x829B248C, 0x82CB73A4, 0x82FBC2BC};
  static constexpr uint32_t kWordsB[] = {0x829B2890, 0x82CB77A8, 0x82FBC6C0};
};
KIT_GUEST_FUNCTION(ScriptSetFlag, 0x82092F48);                  // (id)
KIT_GUEST_FUNCTION(ScriptClearFlag, 0x82092FA8);                // (id)
KIT_GUEST_FUNCTION(ScriptTestFlag, 0x82092FC0);                 // (id) -> 1 or 0
KIT_GUEST_FUNCTION(ScriptIsSectionCollected, 0x82092FD8);       // (section id) -> 1 or 0
KIT_GUEST_FUNCTION(ScriptCountCollectedSections, 0x82092FF0);   // () -> count
KIT_GUEST_FUNCTION(ScriptAreAllSectionsCollected, 0x82093050);  // () -> 1 or 0
KIT_GUEST_FUNCTION(ScriptPostPlayerScoreEvent, 0x82093270);     // (score event id)
KIT_GUEST_FUNCTION(ScriptPostPlayerScoreEventEntry, 0x82094B90);  // the same routine's second entry
KIT_GUEST_FUNCTION(SetFlagWithAward, 0x82093218);               // (-, id)
KIT_GUEST_FUNCTION(OnScriptFlagSet, 0x82093120);                // (id)
KIT_GUEST_FUNCTION(IsItemUnlocked, 0x82093478);                 // (item key) -> 1 or 0
KIT_GUEST_FUNCTION(RegisterProgressScriptFunctions, 0x82091980);  // (): static initialiser

// Tips shown per section, filled by scripts.
struct SectionTips {
  static constexpr uint32_t kListsAddress = 0x82FC4800;  // 32 PtrArrays of text ids
  static constexpr kit::GuestGlobal<uint32_t> kSection{0x82565744};
  static constexpr uint32_t kDisplayAddress = 0x826ABC68;  // {f32 timer, u32 counter, byte hold}
  static constexpr uint32_t kTimer = 0;
  static constexpr uint32_t kCounter = 4;
  static constexpr uint32_t kHold = 8;
  static constexpr kit::ImageConstant<float> kDisplayTime{0x8203176C};
  static constexpr kit::ImageConstant<float> kSkipTime{0x82031768};
  static constexpr kit::ImageConstant<float> kAcceptFrom{0x8202EA60};
  static constexpr uint32_t kPadSkipButton = 0x20;
  static constexpr uint32_t kPadButtons = 8;
};
KIT_GUEST_FUNCTION(SetTipSection, 0x82097B48);     // (section id)
KIT_GUEST_FUNCTION(AddTipForSection, 0x82097B58);  // (UI text id)
KIT_GUEST_FUNCTION(UpdateTips, 0x82097E70);        // ()
KIT_GUEST_FUNCTION(DrawTip, 0x82097B98);           // ()
KIT_GUEST_FUNCTION(TipNoOp, 0x82097B90);           // ()
KIT_GUEST_FUNCTION(RestartSection, 0x82093E38);  // (section key) -> the restart script's result
KIT_GUEST_FUNCTION(MergeSectionFlags, 0x82093F68);     // (destination record, source record) -> 0
KIT_GUEST_FUNCTION(MergeSectionProgress, 0x82094080);  // (destination, unused, source) -> 1 row copied

// The section flag table filled by the front end: 88 entries of 20 bytes.
struct SectionFlagTable {
  static constexpr uint32_t kAddress = 0x826A9118;
  static constexpr uint32_t kEntries = 88;
  static constexpr uint32_t kEntrySize = 20;
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kFlagId = 16;
};

}  // namespace veskara::guest
