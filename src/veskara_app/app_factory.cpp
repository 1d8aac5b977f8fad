// The application factory: VeskaraApp with the image description of the translated game.
#include "image_info.h"
#include "veskara_app/veskara_app.h"

namespace veskara {
namespace {

std::unique_ptr<kit::KitApp> CreateVeskaraApp(kit::ui::WindowedAppContext& app_context) {
  return std::make_unique<VeskaraApp>(app_context, ImageInfo());
}

}  // namespace

AppFactory GetAppFactory() { return CreateVeskaraApp; }

}  // namespace veskara
