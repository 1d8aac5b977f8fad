// The application factory: VeskaraApp with the image description of the translated game.
#include "widescreen/widescreen_patch.h"
#include "image_info.h"
#include "scene/projection_view.h"
#include "veskara_app/veskara_app.h"

namespace veskara {
namespace {

std::unique_ptr<kit::KitApp> CreateVeskaraApp(kit::ui::WindowedAppContext& app_context) {
  // The translated projection set-up widens 3D views through the aspect patch.
  guest::SetProjectionAspectHook(&VeskaraAspectHook);
  return std::make_unique<VeskaraApp>(app_context, ImageInfo());
}

}  // namespace

AppFactory GetAppFactory() { return CreateVeskaraApp; }

}  // namespace veskara
