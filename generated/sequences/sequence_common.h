#pragma once
// Host views of a sequence, its slots, its timeline and its callback, shared by the sequence
// code.
#include <cstdint>

#include "sequences/sequence.h"

namespace veskara::guest::seq {

// The timeline data of a sequence (0 when it has none).
uint32_t Timeline(const uint8_t* base, uint32_t sequence);
uint32_t SlotAt(const uint8_t* base, uint32_t sequence, uint32_t index);
uint32_t RecordAt(uint32_t data, uint32_t index);
uint8_t SlotCount(const uint8_t* base, uint32_t sequence);
// A self-relative offset's target, 0 when the offset is 0.
uint32_t Relative(const uint8_t* base, uint32_t field);
int16_t StartOf(const uint8_t* base, uint32_t record);
bool KindEnabled(const uint8_t* base, uint32_t sequence, uint8_t kind);

// The 128-bit slot sets at +568 and +584.
bool InSet(const uint8_t* base, uint32_t set, uint32_t index);
void SetBit(uint8_t* base, uint32_t set, uint32_t index, bool value);

// Sends a callback code when its mask bit is set: the message {flag, sequence, word 1, word 2}
// is built on the stack and released after the call. Nothing when the code is disabled.
struct Answer {
  bool sent;
  uint32_t value;
};
Answer SendCallback(kit::PPCContext& ctx, uint8_t* base, uint32_t sequence, uint32_t code, uint8_t flag,
                    uint32_t word1, uint32_t word2);

}  // namespace veskara::guest::seq
