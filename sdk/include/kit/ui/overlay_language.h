#pragma once
// The language of the overlays, as a console language number (1 English, 3 German, 4 French,
// 5 Spanish, 6 Italian, ...).

#include <cstdint>

namespace kit::ui {

void SetOverlayLanguage(uint32_t language);
uint32_t GetOverlayLanguage();

}  // namespace kit::ui
