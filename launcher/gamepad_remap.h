// The two gamepad remap values of the options file: `gamepad_remap` (rules for every controller and
// for kinds of controller) and `gamepad_device_remap` (rules for single physical controllers).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr int kGamepadFunctionCount = 13;

// One mask per controller function (a, b, x, y, lb, rb, lt, rt, ls, rs, start, back, guide); bit n
// is source n: SDL's button n for 0 to 25, the left and right trigger for 32 and 33.
using GamepadMapping = std::array<uint64_t, kGamepadFunctionCount>;

const char* GamepadFunctionName(int function);
// The source name of a bit; null for a bit that names no source.
const char* GamepadSourceName(int bit);
GamepadMapping DefaultGamepadMapping();

// Applies a body ("a=east,b=south|paddle2") to a mapping.
void ParseRemapAssignments(std::string_view body, GamepadMapping& mapping);
// The mapping that `gamepad_remap` gives a controller type: '*' entries, then (when asked) the
// type name's entries.
GamepadMapping ParseGamepadRemap(std::string_view remap, std::string_view typeName, bool typeEntries);
bool DeviceEntryMatches(std::string_view entry, std::string_view identity);
GamepadMapping EffectiveGamepadMapping(std::string_view remap, std::string_view deviceRemap, std::string_view typeName,
                                       std::string_view identity);
// The new `gamepad_device_remap`: the identity's entries replaced by the functions in which
// `mapping` differs from `reference`.
std::string BuildDeviceRemap(std::string_view deviceRemap, std::string_view identity, const GamepadMapping& mapping,
                             const GamepadMapping& reference);
int PrimarySource(uint64_t mask);

// Why a value does not follow the format, empty when it does: the options reader refuses a
// value that does not parse instead of handing the game rules it would read differently.
std::string RemapValueProblem(std::string_view value, bool deviceEntries);

}  // namespace launcher
