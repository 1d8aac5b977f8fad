#pragma once
// The game program's application: the kit's frame with this game's configuration file, data
// roots, game files check and launcher options.

#include <memory>

#include "kit_app.h"

namespace veskara {

class VeskaraApp final : public kit::KitApp {
 public:
  VeskaraApp(kit::ui::WindowedAppContext& app_context, const kit::PPCImageInfo& image_info);

 protected:
  bool SetupEnvironment() override;
  void SetupDataRoots(kit::PathConfig& paths) override;
  void ConfigureRuntime(kit::RuntimeConfig& config) override;
  void InitializeTitleServices() override;
  void OnGuestThreadExit(kit::system::XThread& thread) override;
  bool RunToolMode() override;
};

using AppFactory = std::unique_ptr<kit::KitApp> (*)(kit::ui::WindowedAppContext&);
// The factory of this program's application, built with the game's image description.
AppFactory GetAppFactory();

}  // namespace veskara
