// Posting commands into the sound command queue and handing the filled buffer to the audio
// engine.

#include "object_model/sound_command_queue.h"

#include "audio_engine/audio_engine.h"
#include "kit/logging.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using Q = SoundCommandQueue;

namespace {
bool Suspended(const uint8_t* base, uint32_t queue) { return kit::LoadU8(base, queue + Q::kSuspended) != 0; }
int32_t WriteOffset(const uint8_t* base, uint32_t queue) { return kit::LoadS32(base, queue + Q::kWriteOffset); }
uint32_t CurrentBuffer(const uint8_t* base, uint32_t queue) {
  return LoadU32(base, queue + Q::kBuffers) + LoadU32(base, queue + Q::kSelector) * Q::kBufferSize;
}
}  // namespace

KIT_GUEST_DEFINE(SoundCommandQueue::Post) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t command = ctx.r4.u32;
  if (Suspended(base, queue)) return;
  const uint32_t type = LoadU32(base, command + Q::kCommandType);
  const uint32_t size = LoadU32(base, command + Q::kCommandSize);
  // A command must leave room for the end command a flush appends; one that could not, even in
  // an empty buffer, or that would run past the buffer's end, is refused.
  const bool end = type == Q::kTypeEnd;
  const bool too_large = size > Q::kBufferSize - (end ? 0 : Q::kHeaderSize);
  if (!too_large && !end && int64_t{WriteOffset(base, queue)} + size + Q::kHeaderSize > Q::kBufferSize) {
    kit::Call(ctx, base, Q::Flush_address, queue, 1u);
  }
  const int32_t offset = WriteOffset(base, queue);
  if (too_large || offset < 0 || int64_t{offset} + size > Q::kBufferSize) {
    if (auto* log = kit::GetLoggerRaw("core")) {
      log->error("[sound] Command of type {} with {} bytes does not fit the command buffer; dropped", type, size);
    }
    return;
  }
  kit::Call(ctx, base, Crt::Memcpy_address, CurrentBuffer(base, queue) + static_cast<uint32_t>(offset), command, size);
  StoreU32(base, queue + Q::kWriteOffset, static_cast<uint32_t>(offset) + size);
}

KIT_GUEST_DEFINE(SoundCommandQueue::Flush) {
  const uint32_t queue = ctx.r3.u32;
  const uint32_t wait = ctx.r4.u8;
  if (Suspended(base, queue)) return;
  if (WriteOffset(base, queue) <= 0) {
    kit::Call(ctx, base, AudioEngine::SubmitCommands_address, queue, wait, WriteOffset(base, queue),
              CurrentBuffer(base, queue));
  } else {
    const int32_t before = WriteOffset(base, queue);
    kit::Call(ctx, base, Q::Post_address, queue, Q::kEndCommandAddress);
    const int32_t length = WriteOffset(base, queue);
    const uint32_t taken = kit::CallU32(ctx, base, AudioEngine::SubmitCommands_address, queue, wait, length,
                                        CurrentBuffer(base, queue));
    if (wait != 0 || taken != 0) {
      StoreU32(base, queue + Q::kWriteOffset, 0);
      StoreU32(base, queue + Q::kSelector, LoadU32(base, queue + Q::kSelector) ^ 1);
    } else {
      // Not taken: the end command is removed again and the commands wait for the next flush.
      StoreU32(base, queue + Q::kWriteOffset, static_cast<uint32_t>(before));
    }
  }
  const uint32_t status = LoadU32(base, queue + Q::kStatusBlock);
  if (LoadU32(base, status + Q::kStatusBlockWord) != 0) kit::StoreU8(base, queue + Q::kStatusFlag, 1);
}

}  // namespace veskara::guest
