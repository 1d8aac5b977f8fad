#include "quit_prompt/quit_prompt_condition.h"

#include <atomic>
#include <mutex>

#include "kit/ui/quit_prompt.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

// The id with which the title screen registers its menu item.
constexpr uint32_t kTitleScreenId = 0xC4300007;

std::atomic<uint32_t> current_item{0};
std::atomic<uint32_t> title_item{0};
std::once_flag registered;

void RegisterCondition() {
  kit::ui::SetQuitPromptCondition([] {
    const uint32_t title = title_item.load(std::memory_order_acquire);
    return title != 0 && title == current_item.load();
  });
}

}  // namespace
}  // namespace veskara

using namespace veskara;

extern "C" uint32_t VeskaraQuitPromptScreenHook(kit::PPCRegister* item, kit::PPCRegister* id) {
  std::call_once(registered, [] {
    RegisterCondition();
    PatchLog(spdlog::level::info, "[quit_prompt] B on the title screen asks whether to quit");
  });
  const uint32_t menu_item = item->u32;
  current_item.store(menu_item);
  if (id->u32 == kTitleScreenId) {
    title_item.store(menu_item, std::memory_order_release);
  } else {
    uint32_t expected = menu_item;
    title_item.compare_exchange_strong(expected, 0);
  }
  return menu_item;
}

extern "C" void VeskaraQuitPromptStateHook(kit::PPCRegister* value) {
  if (value->u32 != 0) current_item.store(value->u32);
}
