#include "presentation/title_services.h"

#include "button_prompts/prompt_setup.h"
#include "kit/kit_runtime.h"
#include "kit/ui/window.h"
#include "patch_support/renderer_link.h"
#include "presentation/renderer_services.h"
#include "title_profile/title_profile.h"

namespace veskara {
namespace {

// What the game patches ask of the renderer and tell it about the game's views.
constexpr RendererLink kBrevaneLink{&brevane::IsActive, &brevane::OutputAspectFactor, &brevane::OnViewAspectMode,
                                    &brevane::OnBeginView, &brevane::OnEndViewGeometry};

}  // namespace

void StartTitleServices(kit::ui::Window* window, const kit::Runtime* runtime,
                        const std::filesystem::path& game_data_root) {
  if (window) window->SetTitle(kGameTitle);
  const std::filesystem::path cache_root = runtime ? runtime->cache_root() : std::filesystem::path();
  kit::system::IGraphicsSystem* graphics = runtime ? runtime->graphics_system() : nullptr;
  brevane::Initialize(GetTitleProfile(), graphics, window, cache_root);
  SetRendererLink(&kBrevaneLink);
  InitButtonPrompts(game_data_root);
}

}  // namespace veskara
