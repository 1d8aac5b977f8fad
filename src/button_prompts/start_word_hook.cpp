// START in game texts: a copy of the text record with the current START word, built once per
// text and word.

#include "button_prompts/start_word_hook.h"

#include <map>
#include <string>
#include <utility>

#include "button_prompts/prompt_styles.h"
#include "kit/kernel/memory.h"
#include "kit/memory.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

constexpr uint32_t kTextIds[] = {0xDCC00198, 0xDCC00699};
constexpr uint32_t kMaxUnits = 512;
constexpr uint32_t kRecordHeader = 20;  // the copy's text follows at +20

// {found record, START word} -> the copy's address, 0 when the text is left as it is. Guarded by
// the START word lock.
std::map<std::pair<uint32_t, std::u16string>, uint32_t>& Replacements() {
  static std::map<std::pair<uint32_t, std::u16string>, uint32_t> replacements;
  return replacements;
}

// Guest memory the hook may read or write: above the inaccessible first page, inside 4 GB.
bool Readable(uint32_t address, uint64_t length) {
  return address >= kit::memory::kNullPageSize && uint64_t(address) + length <= 0x100000000ull;
}

// The copy with `word` in place of the first START, or 0.
uint32_t BuildReplacement(uint8_t* base, uint32_t record, const std::u16string& word) {
  if (!Readable(record, kRecordHeader)) return 0;
  const uint32_t text = record + 12 + kit::memory::Load<uint32_t>(base, record + 12);
  std::u16string units;
  for (uint32_t i = 0; i < kMaxUnits; ++i) {
    if (!Readable(text + 2 * i, 2)) return 0;
    const char16_t unit = kit::memory::Load<uint16_t>(base, text + 2 * i);
    if (unit == 0) break;
    units.push_back(unit);
  }
  const size_t start = units.size() >= 5 ? units.find(u"START") : std::u16string::npos;
  if (start == std::u16string::npos) return 0;
  units.replace(start, 5, word);
  const uint32_t size = uint32_t(2 * units.size() + 22);
  const uint32_t copy =
      kit::kernel::AllocatePhysicalMemory(base, size, kit::kernel::kPageReadWrite, 0, 0xFFFFFFFF, 32);
  if (copy == 0 || !Readable(copy, size)) return 0;
  for (uint32_t i = 0; i < 12; ++i) base[kit::memory::HostOffset(copy + i)] = base[kit::memory::HostOffset(record + i)];
  kit::memory::Store<uint32_t>(base, copy + 12, 8);
  kit::memory::Store<uint32_t>(base, copy + 16, kit::memory::Load<uint32_t>(base, record + 16));
  for (size_t i = 0; i < units.size(); ++i) kit::memory::Store<uint16_t>(base, copy + kRecordHeader + 2 * uint32_t(i), units[i]);
  kit::memory::Store<uint16_t>(base, copy + kRecordHeader + 2 * uint32_t(units.size()), 0);
  return copy;
}

}  // namespace
}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraStartWordHook(kit::PPCRegister* record, kit::PPCRegister* id) {
  const uint32_t found = record->u32;
  const uint32_t text_id = id->u32;
  if (found == 0 || (text_id != kTextIds[0] && text_id != kTextIds[1])) return;
  std::lock_guard lock(StartWordLock());
  const std::u16string& word = CurrentStartWordLocked();
  if (word.empty()) return;
  auto [entry, added] = Replacements().try_emplace({found, word}, 0);
  if (added) {
    uint8_t* base = PatchGuestBase();
    if (base) entry->second = BuildReplacement(base, found, word);
  }
  if (entry->second != 0) record->u64 = entry->second;
}
