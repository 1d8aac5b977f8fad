#pragma once
// What starts once the game's executable is loaded: the window's title, the renderer and the
// PC button prompts.

#include <filesystem>

namespace kit {
class Runtime;
namespace ui {
class Window;
}
}  // namespace kit

namespace veskara {

inline constexpr const char* kGameTitle = "Veskara";

void StartTitleServices(kit::ui::Window* window, const kit::Runtime* runtime,
                        const std::filesystem::path& game_data_root);

}  // namespace veskara
