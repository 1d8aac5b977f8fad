#pragma once
// The kernel's status codes, as the game's code compares them.

#include <cstdint>

namespace kit::kernel {

using Status = uint32_t;

inline constexpr Status kStatusSuccess = 0x00000000;
inline constexpr Status kStatusWait0 = 0x00000000;  // + index of the object that ended a wait
inline constexpr Status kStatusAbandonedWait0 = 0x00000080;  // + index of an abandoned mutant
inline constexpr Status kStatusTimeout = 0x00000102;
inline constexpr Status kStatusNoYieldPerformed = 0x40000024;
inline constexpr Status kStatusInvalidHandle = 0xC0000008;
inline constexpr Status kStatusInvalidParameter = 0xC000000D;
inline constexpr Status kStatusObjectTypeMismatch = 0xC0000024;
inline constexpr Status kStatusInvalidParameterMix = 0xC0000030;
inline constexpr Status kStatusMutantNotOwned = 0xC0000046;
inline constexpr Status kStatusSemaphoreLimitExceeded = 0xC0000047;
inline constexpr Status kStatusInsufficientResources = 0xC000009A;

// The most objects one wait may name.
inline constexpr uint32_t kMaximumWaitObjects = 64;

}  // namespace kit::kernel
