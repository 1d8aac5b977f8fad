#pragma once
// The engine's trace output: a message with a severity and a channel, prefixed for both and
// written to the debug output through one shared buffer under the trace lock.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct DebugTrace {
  static constexpr uint32_t kLockAddress = 0x826433AC;
  static constexpr uint32_t kBufferAddress = 0x825BD3E0;
  static constexpr uint32_t kBufferSize = 512;
  static constexpr uint32_t kChannelEnableAddress = 0x82558D30;  // one byte per channel
  static constexpr uint32_t kPrefixTableAddress = 0x82558D34;    // 5 x channel + severity
  static constexpr uint32_t kPrefixFormatAddress = 0x8200C5DC;
  static constexpr uint32_t kBadChannelTextAddress = 0x8200C5FC;
  static constexpr uint32_t kBadSeverityTextAddress = 0x8200C5E0;
  static constexpr uint32_t kSoundFormatAddress = 0x82033F64;
  static constexpr uint32_t kChannels = 2;
  static constexpr uint32_t kSeverities = 5;
  KIT_GUEST_METHOD(PrintV, 0x82309398);       // (severity, channel, format, va_list)
  KIT_GUEST_METHOD(Print, 0x82309498);        // (severity, format, ...)
  KIT_GUEST_METHOD(PrintLevel4, 0x823094E8);  // (argument)
};

}  // namespace veskara::guest
