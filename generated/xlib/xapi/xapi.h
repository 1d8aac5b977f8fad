#pragma once
// The console system library's synchronisation, time, memory and debug routines compiled into
// the game's image, at the guest addresses where the game calls them. Each is a thin layer over
// the kernel's exports (kit::kernel), reached with kit::CallHost as translated code reaches them.
//
// Results follow the library: handles (0 on failure), BOOL (1 or 0), wait results
// (0 signalled, 0x80 abandoned, 0x102 timed out, 0xFFFFFFFF failed). The last-error word is not
// kept. Object names are not supported: every caller in the game passes none.
//
// Routines whose guest address is not known yet are host functions with the guest calling
// convention; bind one where the game calls it with KIT_GUEST_BIND.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Xapi {
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;
  static constexpr uint32_t kWaitFailed = 0xFFFFFFFF;

  // --- Events and semaphores ------------------------------------------------------------------
  // (attributes, manual reset, initially signalled, name) -> handle or 0
  KIT_GUEST_METHOD(CreateEvent, 0x824A8BA0);
  KIT_GUEST_METHOD(SetEvent, 0x824A93C8);    // (handle) -> BOOL
  KIT_GUEST_METHOD(ResetEvent, 0x824A9120);  // (handle) -> BOOL
  // (attributes, initial count, maximum count, name) -> handle or 0
  KIT_GUEST_METHOD(CreateSemaphore, 0x824A9240);
  // (handle, release count, out previous count or 0) -> BOOL
  static void ReleaseSemaphore(kit::PPCContext& ctx, uint8_t* base);
  // (handle, milliseconds or kInfinite) -> wait result
  KIT_GUEST_METHOD(WaitForSingleObject, 0x822A6E48);
  KIT_GUEST_METHOD(CloseHandle, 0x822A6680);  // (handle) -> BOOL

  // --- Threads and time -----------------------------------------------------------------------
  KIT_GUEST_METHOD(Sleep, 0x824A8A70);           // (milliseconds or kInfinite); 0 yields
  KIT_GUEST_METHOD(SwitchToThread, 0x824A9A60);  // () -> BOOL: another thread ran
  // (out 64-bit count) -> BOOL
  KIT_GUEST_METHOD(QueryPerformanceCounter, 0x824A9218);
  static void QueryPerformanceFrequency(kit::PPCContext& ctx, uint8_t* base);  // as above
  static void GetTickCount(kit::PPCContext& ctx, uint8_t* base);  // () -> milliseconds, wraps
  // (out 16-byte system time) : the calendar time in UTC, eight 16-bit fields.
  static void GetSystemTime(kit::PPCContext& ctx, uint8_t* base);
  static constexpr uint32_t kSystemTimeYear = 0;
  static constexpr uint32_t kSystemTimeMonth = 2;
  static constexpr uint32_t kSystemTimeDayOfWeek = 4;
  static constexpr uint32_t kSystemTimeDay = 6;
  static constexpr uint32_t kSystemTimeHour = 8;
  static constexpr uint32_t kSystemTimeMinute = 10;
  static constexpr uint32_t kSystemTimeSecond = 12;
  static constexpr uint32_t kSystemTimeMilliseconds = 14;
  // The clock GetSystemTime reads (the host's by default; tests set a fixed one). Seconds and
  // milliseconds since 1970-01-01 UTC.
  using SystemClock = int64_t (*)();
  static void SetSystemClock(SystemClock clock);

  // --- Memory ---------------------------------------------------------------------------------
  // (size, lowest physical address, highest physical address, alignment, protection)
  // -> address or 0
  KIT_GUEST_METHOD(XPhysicalAllocEx, 0x824A98A0);
  KIT_GUEST_METHOD(XPhysicalFree, 0x824A9910);  // (address)
  // (address or 0, size, allocation type, protection) -> address or 0
  KIT_GUEST_METHOD(VirtualAlloc, 0x824A9928);
  KIT_GUEST_METHOD(VirtualFree, 0x824A9978);  // (address, size, free type) -> BOOL

  // --- Debug output ---------------------------------------------------------------------------
  // (size in bytes, file count) -> the bytes the content takes on a storage device
  KIT_GUEST_METHOD(ContentCalculateSize, 0x824A9488);

  KIT_GUEST_METHOD(OutputDebugStringA, 0x822A5F88);  // (text)
};

}  // namespace veskara::guest
