#pragma once
// The frame clock: measures each frame and turns it into the frame time the game uses, with
// optional pacing to a minimum duration, clamping, averaging, a fixed frame time and a pause.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct FrameClock {
  static constexpr uint32_t kFrames = 144;          // u32
  static constexpr uint32_t kPacing = 148;          // byte
  static constexpr uint32_t kMinimumFrame = 152;    // f64
  static constexpr uint32_t kCarried = 160;         // f64
  static constexpr uint32_t kPacedMaximum = 168;    // f64
  static constexpr uint32_t kMeasured = 176;        // byte: 0 = the fixed frame time is in force
  static constexpr uint32_t kFixedFrame = 180;      // f32
  static constexpr uint32_t kWindowLength = 184;    // u32
  static constexpr uint32_t kWindowNext = 188;      // u32
  static constexpr uint32_t kWindow = 192;          // wide array {capacity, step, count, data}
  static constexpr uint32_t kWindowCount = 200;
  static constexpr uint32_t kWindowData = 204;
  static constexpr uint32_t kMaximumFrame = 208;    // f32
  static constexpr uint32_t kFrameTime = 212;       // f32
  static constexpr uint32_t kRate = 216;            // f32
  static constexpr uint32_t kPreviousUpdate = 224;  // f64
  static constexpr uint32_t kClock = 232;           // f64
  static constexpr uint32_t kClockWhole = 240;      // u32
  static constexpr uint32_t kClockPeriodic = 244;   // f32
  static constexpr uint32_t kPreviousTick = 248;    // f64
  static constexpr uint32_t kTickTime = 256;        // f32
  static constexpr uint32_t kTickRate = 260;        // f32
  static constexpr uint32_t kSmoothTickRate = 264;  // f32
  static constexpr uint32_t kSmoothRate = 268;      // f32

  static constexpr uint32_t kInstanceAddress = 0x82642B68;
  static constexpr uint32_t kVtableAddress = 0x82010158;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010148;
  static constexpr uint32_t kClassInfoAddress = 0x82559C8C;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x82642B60};
  // Image constants.
  static constexpr uint32_t kRateConstantAddress = 0x82001ED0;   // f32 K
  static constexpr uint32_t kCarryResetAddress = 0x82059BB0;     // f64
  static constexpr uint32_t kFrozenFrameAddress = 0x82000734;    // f32
  static constexpr uint32_t kFrozenClockAddress = 0x820101B0;    // f64
  static constexpr uint32_t kPeriodAddress = 0x82007B88;         // f64
  static constexpr uint32_t kSmoothingAddress = 0x8200724C;      // f32
  static constexpr uint32_t kPauseByteAddress = 0x8255E218;

  KIT_GUEST_METHOD(SetTargetRate, 0x82343788);  // (clock, rate)
  KIT_GUEST_METHOD(Tick, 0x82343800);           // (clock)
  KIT_GUEST_METHOD(Update, 0x82343A50);         // (clock)
  // The next two: callers elsewhere call the clock a timer.
  KIT_GUEST_METHOD(UseMeasuredTime, 0x823437B8);  // (clock): byte +176 = 1
  KIT_GUEST_METHOD(Restart, 0x823437C8);          // (clock) -> 1: both stamps from the clock
  KIT_GUEST_DESTRUCTOR(0x823439E8);             // deleting: (clock, flag) -> clock
  KIT_GUEST_METHOD(GetType, 0x823438B8);
  KIT_GUEST_METHOD(GetClassInfo, 0x823438C8);
  KIT_GUEST_METHOD(GetClassWord, 0x823438D8);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x823439D8);
};

}  // namespace veskara::guest
