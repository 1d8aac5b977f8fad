// The game program's entry: command line, early logging, the UI-thread context, the application,
// its start-up, the message loop and the tear-down.
#include <memory>
#include <string>
#include <vector>

#include "kit/cvar.h"
#include "kit/logging.h"
#include "kit/ui/sdl_windowed_app_context.h"
#include "veskara_app/veskara_app.h"

int main(int argc, char** argv) {
  // Linux hands the arguments over as UTF-8 already.
  const std::vector<std::string> positional = kit::cvar::Init(argc, argv);
  kit::cvar::ApplyEnvironment();
  kit::InitLoggingEarly();

  auto context = std::make_unique<kit::ui::SDLWindowedAppContext>();
  if (!context->Initialize()) return 1;

  std::unique_ptr<kit::KitApp> app = veskara::GetAppFactory()(*context);
  app->SetPositionalOptions(positional);

  int exit_code = 1;
  if (app->OnInitialize()) exit_code = context->RunMainMessageLoop();
  context->ExecutePendingFunctionsFromUIThread(false);
  app->OnDestroy();
  app.reset();
  context.reset();
  kit::FlushLogging();
  return exit_code;
}
