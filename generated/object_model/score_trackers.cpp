// The two players' score trackers: posting a scoring event (counted in the current section's
// score book, or added to the tracker's own score in a session mode), the award for the
// hundredth collected item, and the pop-up queue drained at a fixed pace with its sounds.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/progress_record.h"
#include "object_model/score_book.h"
#include "object_model/score_values.h"
#include "online_sessions/online_stats.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using T = ScoreTracker;

namespace {

constexpr uint32_t kSoundBlockSize = 40;  // position vector, then six floats

// The start block every sound of the trackers gets, on the guest stack.
class SoundBlock {
 public:
  SoundBlock(kit::PPCContext& ctx, uint8_t* base) : frame_(ctx, base, kSoundBlockSize) {
    for (uint32_t w = 0; w < kSoundBlockSize; w += 4) StoreU32(base, address() + w, 0);
    kit::StoreF32(base, address() + 16 + 8, T::kSoundParameter.Get(base));
  }
  uint32_t address() const { return frame_.Local(0); }

 private:
  kit::GuestFrame frame_;
};

uint32_t SessionMode(const uint8_t* base) { return LoadU32(base, Registry::kAddress + Registry::kSessionMode); }

void StopSounds(kit::PPCContext& ctx, uint8_t* base, uint32_t tracker) {
  kit::Call(ctx, base, SoundInstanceList::StopAll_address, tracker + T::kSounds, 1u);
}

void PlayOnManager(kit::PPCContext& ctx, uint8_t* base, uint32_t key) {
  SoundBlock block(ctx, base);
  kit::Call(ctx, base, SoundManager::PlayByKey_address, SoundManager::kAddress, key, block.address());
}

// How many collected items the current book holds over sections 1..31.
int32_t CollectedCount(kit::PPCContext& ctx, uint8_t* base, int32_t value) {
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t ids = frame.Local(0);
  StoreU32(base, ids, T::kCollectEvent);
  const int32_t total = static_cast<int32_t>(
      kit::CallU32(ctx, base, ScoreBook::Total_address, ScoreBook::kCurrentBookAddress, ids, 1u));
  if (value == -1 && total == INT32_MIN) return total;  // the one quotient that does not fit
  return total / value;
}

}  // namespace

KIT_GUEST_DEFINE(ScoreTracker::PostEvent) {
  const uint32_t tracker = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  int32_t value = 0;
  if (!LookupScoreValue(base, id, &value)) return;  // an event without points is ignored
  if (SessionMode(base) != 0) {
    StoreU32(base, tracker + T::kScore, LoadU32(base, tracker + T::kScore) + static_cast<uint32_t>(value));
  } else {
    const uint32_t screen = kit::CallU32(ctx, base, GetCurrentScreenId_address);
    if (screen != 0xFFFFFFFF) {
      const uint32_t record = ScoreBook::kCurrentBookAddress + ScoreBook::kRecordSize * SectionRow(screen);
      const uint32_t counter = record + 4 * std::min<uint32_t>(id & 0xFFFFF, ScoreRecord::kCounters - 1);
      StoreU32(base, counter, LoadU32(base, counter) + 1);
    }
    if (id == T::kCollectEvent) {
      kit::StoreF32(base, tracker + T::kSecondTimer, T::kCollectDisplayTime.Get(base));
      // A value of 0 counts nothing: no award can be reached.
      if (value != 0 && CollectedCount(ctx, base, value) == static_cast<int32_t>(T::kCollectAwardCount)) {
        kit::Call(ctx, base, OnlineStats::QueueAward_address, OnlineStats::kAddress, T::kCollectAward);
        kit::Call(ctx, base, T::PostEvent_address, tracker, T::kCollectAwardEvent);
      }
    }
  }
  const uint32_t count = LoadU32(base, tracker + T::kQueueCount);
  if (count == 0) {
    StopSounds(ctx, base, tracker);
    SoundBlock block(ctx, base);
    kit::Call(ctx, base, SoundInstanceList::PlayByKey_address, tracker + T::kSounds,
              id == T::kFirstEvent ? T::kSoundFirstEventStart : T::kSoundEventStart, block.address());
    kit::StoreF32(base, tracker + T::kPopupTimer, 0.0f);
  }
  if (count < T::kQueueCapacity) {
    const uint32_t head = LoadU32(base, tracker + T::kQueueHead);
    StoreU32(base, tracker + T::kQueue + 4 * ((head + count) % T::kQueueCapacity), id);
    StoreU32(base, tracker + T::kQueueCount, count + 1);
  }
}

KIT_GUEST_DEFINE(ScoreTracker::Update) {
  const uint32_t tracker = ctx.r3.u32;
  const float step = GameTime::kStep.Get(base);
  const float collect = kit::LoadF32(base, tracker + T::kSecondTimer);
  if (collect > 0.0f) kit::StoreF32(base, tracker + T::kSecondTimer, collect - step);
  uint32_t count = LoadU32(base, tracker + T::kQueueCount);
  if (count == 0) {
    StopSounds(ctx, base, tracker);
  } else {
    PlayOnManager(ctx, base, T::kSoundEventStart);
    const float duration = count < 2 ? T::kPopupLong.Get(base) : T::kPopupShort.Get(base);
    if (kit::LoadF32(base, tracker + T::kPopupTimer) > duration) {
      if (count > 0) {
        --count;
        StoreU32(base, tracker + T::kQueueCount, count);
        StoreU32(base, tracker + T::kQueueHead, (LoadU32(base, tracker + T::kQueueHead) + 1) % T::kQueueCapacity);
      }
      kit::StoreF32(base, tracker + T::kPopupTimer, 0.0f);
      if (count == 0) {
        const bool first =
            kit::CallBool(ctx, base, SoundInstanceList::ContainsKey_address, tracker + T::kSounds, T::kSoundFirstEventStart);
        PlayOnManager(ctx, base, first ? T::kSoundDrainedAfterFirst : T::kSoundDrained);
        StopSounds(ctx, base, tracker);
      }
    }
  }
  kit::StoreF32(base, tracker + T::kPopupTimer, kit::LoadF32(base, tracker + T::kPopupTimer) + step);
}

KIT_GUEST_DEFINE(UpdateScoreTrackers) {
  kit::Call(ctx, base, T::Update_address, T::kFirstAddress);
  kit::Call(ctx, base, T::Update_address, T::kSecondAddress);
}

}  // namespace veskara::guest
