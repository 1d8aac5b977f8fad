#include "kit/ui/overlay_language.h"

#include <atomic>

namespace kit::ui {
namespace {
std::atomic<uint32_t> overlay_language{1};
}

void SetOverlayLanguage(uint32_t language) { overlay_language = language; }
uint32_t GetOverlayLanguage() { return overlay_language; }

}  // namespace kit::ui
