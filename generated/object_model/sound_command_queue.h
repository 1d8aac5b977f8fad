#pragma once
// The sound command queue: a double-buffered 16 KB stream of typed commands that the game posts
// and hands to the audio engine a buffer at a time.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SoundCommandQueue {
  static constexpr uint32_t kAddress = 0x825BE8C0;
  static constexpr uint32_t kStatusBlock = 128;      // address of the engine's status block
  static constexpr uint32_t kSuspended = 840;        // byte: Post and Flush do nothing
  static constexpr uint32_t kScratch = 848;          // where helpers build a command
  static constexpr uint32_t kSelector = 2896;        // 0 or 1
  static constexpr uint32_t kWriteOffset = 2900;     // signed
  static constexpr uint32_t kBuffers = 527256;       // address of the two buffers
  static constexpr uint32_t kStatusFlag = 527260;    // byte
  static constexpr uint32_t kBufferSize = 16384;
  // Word of the status block that raises the status flag after a flush.
  static constexpr uint32_t kStatusBlockWord = 548;

  // Commands: a type, the size of the whole command with this header, the payload.
  static constexpr uint32_t kCommandType = 0;
  static constexpr uint32_t kCommandSize = 4;
  static constexpr uint32_t kHeaderSize = 8;
  static constexpr uint32_t kTypeEnd = 2;
  // The static end command {2, 8}.
  static constexpr uint32_t kEndCommandAddress = 0x826A8300;

  KIT_GUEST_METHOD(Post, 0x82090D98);   // (queue, command)
  KIT_GUEST_METHOD(Flush, 0x82090E28);  // (queue, wait byte)
};

}  // namespace veskara::guest
