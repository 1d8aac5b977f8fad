#include "gamepad_remap.h"

#include <cctype>
#include <vector>

namespace launcher {

namespace {

struct Source {
  const char* name;
  int bit;
};
constexpr Source kSources[] = {
    {"south", 0},    {"east", 1},     {"west", 2},     {"north", 3},    {"back", 4},     {"guide", 5},
    {"start", 6},    {"ls", 7},       {"rs", 8},       {"lb", 9},       {"rb", 10},      {"dpup", 11},
    {"dpdown", 12},  {"dpleft", 13},  {"dpright", 14}, {"misc1", 15},   {"paddle1", 16}, {"paddle2", 17},
    {"paddle3", 18}, {"paddle4", 19}, {"touchpad", 20}, {"misc2", 21},  {"misc3", 22},   {"misc4", 23},
    {"misc5", 24},   {"misc6", 25},   {"lt", 32},      {"rt", 33},
};
constexpr const char* kFunctions[kGamepadFunctionCount] = {"a",  "b",  "x",  "y",     "lb",   "rb",   "lt",
                                                           "rt", "ls", "rs", "start", "back", "guide"};

uint64_t Bit(int n) { return uint64_t{1} << n; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The non-empty pieces of a text cut at a separator.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(separator, start);
    const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return pieces;
}

int FunctionIndex(std::string_view name) {
  for (int i = 0; i < kGamepadFunctionCount; ++i)
    if (SameText(name, kFunctions[i])) return i;
  return -1;
}

int SourceBit(std::string_view name) {
  for (const Source& s : kSources)
    if (SameText(name, s.name)) return s.bit;
  return -1;
}

}  // namespace

const char* GamepadFunctionName(int function) {
  return function >= 0 && function < kGamepadFunctionCount ? kFunctions[function] : nullptr;
}

const char* GamepadSourceName(int bit) {
  for (const Source& s : kSources)
    if (s.bit == bit) return s.name;
  return nullptr;
}

GamepadMapping DefaultGamepadMapping() {
  return {Bit(0) | Bit(19), Bit(1) | Bit(17), Bit(2) | Bit(18), Bit(3) | Bit(16), Bit(9), Bit(10), Bit(32),
          Bit(33),          Bit(7),           Bit(8),           Bit(6),           Bit(4), Bit(5) | Bit(15) | Bit(20)};
}

void ParseRemapAssignments(std::string_view body, GamepadMapping& mapping) {
  for (std::string_view item : Split(body, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = Trim(item.substr(0, eq));
    if (name.empty()) continue;
    const int function = FunctionIndex(name);
    if (function < 0) continue;
    uint64_t mask = 0;
    for (std::string_view source : Split(item.substr(eq + 1), '|')) {
      const int bit = SourceBit(Trim(source));
      if (bit >= 0) mask |= Bit(bit);
    }
    mapping[function] = mask;
  }
}

GamepadMapping ParseGamepadRemap(std::string_view remap, std::string_view typeName, bool typeEntries) {
  GamepadMapping mapping = DefaultGamepadMapping();
  const std::vector<std::string_view> entries = Split(remap, ';');
  for (int pass = 0; pass < (typeEntries ? 2 : 1); ++pass) {
    for (std::string_view entry : entries) {
      const size_t colon = entry.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view key = Trim(entry.substr(0, colon));
      if (key.empty()) continue;
      const bool applies = pass == 0 ? key == "*" : key != "*" && SameText(key, typeName);
      if (applies) ParseRemapAssignments(entry.substr(colon + 1), mapping);
    }
  }
  return mapping;
}

bool DeviceEntryMatches(std::string_view entry, std::string_view identity) {
  const size_t colon = entry.rfind(':');
  if (colon == std::string_view::npos) return false;
  return SameText(Trim(entry.substr(0, colon)), identity);
}

GamepadMapping EffectiveGamepadMapping(std::string_view remap, std::string_view deviceRemap, std::string_view typeName,
                                       std::string_view identity) {
  GamepadMapping mapping = ParseGamepadRemap(remap, typeName, true);
  for (std::string_view entry : Split(deviceRemap, ';')) {
    entry = Trim(entry);
    if (DeviceEntryMatches(entry, identity)) ParseRemapAssignments(entry.substr(entry.rfind(':') + 1), mapping);
  }
  return mapping;
}

std::string BuildDeviceRemap(std::string_view deviceRemap, std::string_view identity, const GamepadMapping& mapping,
                             const GamepadMapping& reference) {
  std::string body;
  for (int f = 0; f < kGamepadFunctionCount; ++f) {
    if (mapping[f] == reference[f]) continue;
    if (!body.empty()) body += ',';
    body += kFunctions[f];
    body += '=';
    bool first = true;
    for (const Source& s : kSources) {
      if (!(mapping[f] & Bit(s.bit))) continue;
      if (!first) body += '|';
      body += s.name;
      first = false;
    }
  }
  std::string out;
  for (std::string_view piece : Split(deviceRemap, ';')) {
    piece = Trim(piece);
    if (piece.empty() || DeviceEntryMatches(piece, identity)) continue;
    if (!out.empty()) out += ';';
    out.append(piece);
  }
  if (!body.empty()) {
    if (!out.empty()) out += ';';
    out.append(identity);
    out += ':';
    out += body;
  }
  return out;
}

int PrimarySource(uint64_t mask) {
  for (int bit = 0; bit <= 25; ++bit)
    if (mask & Bit(bit)) return bit;
  if (mask & Bit(32)) return 32;
  if (mask & Bit(33)) return 33;
  return -1;
}

std::string RemapValueProblem(std::string_view value, bool deviceEntries) {
  for (std::string_view entry : Split(value, ';')) {
    if (Trim(entry).empty()) continue;
    const size_t colon = deviceEntries ? entry.rfind(':') : entry.find(':');
    if (colon == std::string_view::npos) return "an entry without ':' (" + std::string(Trim(entry)) + ")";
    if (Trim(entry.substr(0, colon)).empty()) return "an entry without a key (" + std::string(Trim(entry)) + ")";
    for (std::string_view item : Split(entry.substr(colon + 1), ',')) {
      if (Trim(item).empty()) continue;
      const size_t eq = item.find('=');
      if (eq == std::string_view::npos || FunctionIndex(Trim(item.substr(0, eq))) < 0)
        return "an unknown controller function (" + std::string(Trim(item)) + ")";
      for (std::string_view source : Split(item.substr(eq + 1), '|'))
        if (!Trim(source).empty() && SourceBit(Trim(source)) < 0)
          return "an unknown button (" + std::string(Trim(source)) + ")";
    }
  }
  return {};
}

}  // namespace launcher
