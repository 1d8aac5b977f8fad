#include "kit/kernel/debug_output.h"

#include <cstdio>
#include <cstring>

#include "kernel_log.h"
#include "kit/kernel/status.h"
#include "kit/memory.h"

namespace kit::kernel {
namespace {

// A guest text longer than this is cut off (a missing terminator must not run through memory).
constexpr uint32_t kLongestGuestText = 64 * 1024;

std::string ReadGuestText(const uint8_t* base, uint32_t address) {
  std::string text;
  for (uint32_t i = 0; i < kLongestGuestText; ++i) {
    const char c = static_cast<char>(memory::Load<uint8_t>(base, address + i));
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

// Formats one conversion with the host's printf, from a conversion spec it was given whole.
template <typename T>
void AppendFormatted(std::string& out, const std::string& spec, T value) {
  const int length = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (length <= 0 || static_cast<uint32_t>(length) > kLongestGuestText) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(length) + 1);
  std::snprintf(out.data() + at, static_cast<size_t>(length) + 1, spec.c_str(), value);
  out.resize(at + static_cast<size_t>(length));
}

}  // namespace

void DebugOutput(std::string_view text) {
  // Strip the line ends the game's texts carry: the log adds its own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  KIT_LOG(KernelLog(), spdlog::level::debug, "{}", text);
}

std::string FormatGuestText(const uint8_t* base, uint32_t format, GuestVaList& arguments) {
  const std::string fmt = ReadGuestText(base, format);
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out.push_back(fmt[i]);
      continue;
    }
    // Collect the conversion: flags, width, precision, length, conversion character.
    const size_t start = i;
    std::string spec = "%";
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0", fmt[j])) spec.push_back(fmt[j++]);
    if (j < fmt.size() && fmt[j] == '*') {
      spec += std::to_string(arguments.NextS32());  // a negative width means left-aligned
      ++j;
    }
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') spec.push_back(fmt[j++]);
    if (j < fmt.size() && fmt[j] == '.') {
      ++j;
      if (j < fmt.size() && fmt[j] == '*') {
        const int32_t precision = arguments.NextS32();
        if (precision >= 0) spec += "." + std::to_string(precision);  // negative: none given
        ++j;
      } else {
        spec.push_back('.');
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') spec.push_back(fmt[j++]);
      }
    }
    int longs = 0;
    int shorts = 0;
    while (j < fmt.size() && std::strchr("hlzjt", fmt[j])) {
      // The guest's size_t and ptrdiff_t are 32 bits; intmax_t is 64.
      if (fmt[j] == 'h') ++shorts;
      if (fmt[j] == 'l') ++longs;
      if (fmt[j] == 'j') longs = 2;
      ++j;
    }
    if (j >= fmt.size()) {
      out += fmt.substr(i);  // an unfinished conversion is printed as it stands
      break;
    }
    const char conversion = fmt[j];
    i = j;
    switch (conversion) {
      case 'd':
      case 'i': {
        const uint64_t raw = arguments.NextU64();
        // The guest's long is 32 bits; only ll takes the whole slot.
        int64_t value = longs >= 2 ? static_cast<int64_t>(raw) : static_cast<int32_t>(raw);
        if (shorts == 1) value = static_cast<int16_t>(value);
        if (shorts >= 2) value = static_cast<int8_t>(value);
        AppendFormatted(out, spec + "lld", static_cast<long long>(value));
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const uint64_t raw = arguments.NextU64();
        uint64_t value = longs >= 2 ? raw : static_cast<uint32_t>(raw);
        if (shorts == 1) value = static_cast<uint16_t>(value);
        if (shorts >= 2) value = static_cast<uint8_t>(value);
        AppendFormatted(out, spec + "ll" + conversion, static_cast<unsigned long long>(value));
        break;
      }
      case 'c':
        AppendFormatted(out, spec + "c",
                        static_cast<int>(static_cast<uint8_t>(arguments.NextU32())));
        break;
      case 's': {
        const uint32_t address = arguments.NextU32();
        const std::string text = address == 0 ? "(null)" : ReadGuestText(base, address);
        AppendFormatted(out, spec + "s", text.c_str());
        break;
      }
      case 'p':
        AppendFormatted(out, "%08X", arguments.NextU32());
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        AppendFormatted(out, spec + conversion, arguments.NextF64());
        break;
      case '%':
        out.push_back('%');
        break;
      default:
        out += fmt.substr(start, j - start + 1);  // not a conversion: printed as it stands
        break;
    }
  }
  return out;
}

void DbgPrint(PPCContext& ctx, uint8_t* base) {
  GuestVaList arguments(base, VaStart(ctx, base, 1));
  DebugOutput(FormatGuestText(base, ctx.r3.u32, arguments));
  ctx.r3.u64 = kStatusSuccess;
}

}  // namespace kit::kernel
