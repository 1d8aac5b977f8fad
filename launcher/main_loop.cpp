#include "main_loop.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "app.h"
#include "arguments.h"
#include "error_box.h"
#include "game_process.h"
#include "gamepads.h"
#include "graphics_host.h"
#include "options_file.h"
#include "platform/platform.h"
#include "run_log.h"
#include "ui/kit.h"
#include "version.h"
#include "watchdog.h"

namespace launcher {

namespace fs = std::filesystem;

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

WindowGeometry FirstWindowGeometry(int w, int h, int workW, int workH, double s) {
  if (w < 1 || h < 1) {
    w = 1280;
    h = 760;
  }
  const double k = std::min({1.0, 0.92 * workW / (w * s), 0.92 * workH / (h * s)});
  WindowGeometry g;
  g.minWidth = std::min(workW, static_cast<int>(1000 * s));
  g.minHeight = std::min(workH, static_cast<int>(600 * s));
  g.width = std::max(static_cast<int>(w * s * k), g.minWidth);
  g.height = std::max(static_cast<int>(h * s * k), g.minHeight);
  return g;
}

namespace {

// Older ImGui has no call that forgets held keys and buttons; this does the same.
void ClearImGuiInput() {
  ImGuiIO& io = ImGui::GetIO();
  std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
  std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
  io.ClearInputCharacters();
}

std::atomic<int64_t> g_eventsTaken{0};

class Launcher {
 public:
  Launcher(fs::path exeFolder, std::vector<std::string> args) : exeFolder_(std::move(exeFolder)), args_(std::move(args)) {}
  int Run();

 private:
  bool StartUp();
  void SaveWindowState();
  bool PlayStep();
  enum class Watch { StartOver, GoOn, Ended };
  Watch WatchStep();
  // Returns true when the loop must close now.
  bool HandleEvent(SDL_Event& e, bool& activity);
  int Shutdown();
  void Fail(const std::string& message) { ShowErrorBox(message); }

  fs::path exeFolder_;
  std::vector<std::string> args_;
  std::unique_ptr<App> app_;
  SDL_Window* window_ = nullptr;
  double dpiScale_ = 1.0;
  bool fullscreen_ = false;
  GameProcess game_;
  uint64_t gameStart_ = 0, returnTime_ = 0;
  bool hidden_ = false;
  bool waitingForFirstInput_ = false;
  uint32_t quietPasses_ = 0;
  bool drawAnyway_ = true;
  uint64_t lastFrame_ = 0;
  float appliedScale_ = 0;
  bool controllerMayNavigate_ = false;
  bool notNavigatingReported_ = false;
  int32_t lastLoggedPage_ = 12;
  uint32_t frameCount_ = 0;
  uint64_t windowStart_ = 0;
  std::map<uint32_t, uint32_t> eventCounts_;
  bool shown_ = false;
  std::map<int64_t, bool> axisStates_;
};

bool Launcher::StartUp() {
  InitLogAndCrashHandler(exeFolder_);
  LogLine("%s %s, %s %s, %s", kLauncherName, kLauncherVersion, kGameExecutable, kReleaseVersion,
          platform::OsVersionText().c_str());
  LogLine("folder: %s", exeFolder_.c_str());
  if (!args_.empty()) LogLine("arguments:%s", ArgumentsText(args_).c_str());

  Options options = LoadOptions(exeFolder_);
  const int32_t language = EffectiveLanguage(options.launcher_language);
  const char* const* texts = UiTexts(language);

  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    Fail(SDL_GetError());
    return false;
  }
  platform::OnDisplayLost([this] {
    LogLine("closing: the connection to the display was lost");
    WatchdogBeginClosing();
    if (app_) LogLine(SaveOptions(app_->options) ? "options saved" : "the options could not be saved");
    StopWatchdog();
    LogLine("closed (exit code 1)");
    CloseRunLog();
  });
  // Without a desktop SDL falls back to drawing nowhere; a launcher nobody can see must not run.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    Fail(std::string("no desktop to open a window on (video driver: ") + (driver ? driver : "none") + ")");
    SDL_Quit();
    return false;
  }
  SDL_Rect work{0, 0, 1280, 800};
  if (SDL_GetDisplayUsableBounds(0, &work) != 0) SDL_GetDisplayBounds(0, &work);
  dpiScale_ = options.dpi / 96.0;
  const WindowGeometry g =
      FirstWindowGeometry(options.launcher_ui_width, options.launcher_ui_height, work.w, work.h, dpiScale_);

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow(kLauncherName, work.x + (work.w - g.width) / 2, work.y + (work.h - g.height) / 2, g.width,
                             g.height,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  if (!window_) {
    Fail(SDL_GetError());
    SDL_Quit();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, g.minWidth, g.minHeight);
  fullscreen_ = options.launcher_ui_fullscreen || EnvironmentFlag("SteamDeck") || EnvironmentFlag("SteamGamepadUI") ||
                work.w < static_cast<int>(1000 * dpiScale_) || work.h < static_cast<int>(600 * dpiScale_);
  if (options.launcher_ui_maximized) SDL_MaximizeWindow(window_);
  if (fullscreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  LogLine("window %dx%d on a %dx%d work area at %.0f %%%s%s", g.width, g.height, work.w, work.h, 100 * dpiScale_,
          fullscreen_ ? ", fullscreen" : "", options.launcher_ui_maximized ? ", maximized" : "");

  StartWatchdog([] {
    const int64_t taken = g_eventsTaken.load();
    return !WatchdogPaused() && taken != 0 && SteadyNowNs() - taken >= 5'000'000'000LL;
  });

  if (!GraphicsHost::Init(window_)) {
    char message[512];
    std::snprintf(message, sizeof message, texts[302], kLauncherName);
    Fail(message);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    StopWatchdog();
    return false;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui_ImplSDL2_InitForOpenGL(window_, GraphicsHost::Context());
  ImGui_ImplOpenGL3_Init(GraphicsHost::GlslVersion());
  if (!ui::LoadFonts()) {
    Fail("the launcher's fonts could not be loaded");
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    GraphicsHost::Shutdown();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    StopWatchdog();
    return false;
  }

  app_ = std::make_unique<App>(std::move(options), language, args_);
  app_->window = window_;
  OpenGamepads();
  LogLine("controllers %s: %s", "at the start", DescribeGamepads().c_str());
  return true;
}

void Launcher::SaveWindowState() {
  const uint32_t flags = SDL_GetWindowFlags(window_);
  app_->options.launcher_ui_maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED |
                 SDL_WINDOW_MAXIMIZED))) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    app_->options.launcher_ui_width = static_cast<int32_t>(std::lround(w / dpiScale_));
    app_->options.launcher_ui_height = static_cast<int32_t>(std::lround(h / dpiScale_));
  }
}

bool Launcher::PlayStep() {
  SaveWindowState();
  if (!SaveOptions(app_->options)) {
    char message[512];
    std::snprintf(message, sizeof message, app_->Text(301), kOptionsFileName);
    ShowErrorBox(message);
  }
  const std::vector<std::string> gameArgs = FilterLauncherArguments(CommandLine(), {"--launcher_"});
  // The renderer's pipelines are prepared first when the game's files or the driver changed.
  if (app_->PreparePipelinesFirst(gameArgs)) return false;
  CloseGamepads();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  const fs::path gamePath = exeFolder_ / kGameExecutable;
  std::error_code ec;
  const bool found = fs::is_regular_file(gamePath, ec);
  if (!found) {
    char message[512];
    std::snprintf(message, sizeof message, app_->Text(292), kGameExecutable, kLauncherName);
    ShowErrorBox(message);
  }
  LogLine("Play: starting %s%s", gamePath.c_str(), ArgumentsText(gameArgs).c_str());
  if (found && StartGameProcess(game_, gamePath, gameArgs, ShowErrorBox)) {
    LogLine("the game runs (process %u)", static_cast<unsigned>(game_.ProcessId()));
    gameStart_ = SDL_GetTicks64();
    app_->OnGameStarted();
  } else {
    LogLine("the game did not start");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    OpenGamepads();
    app_->OnGameEnded(0);
  }
  return false;
}

Launcher::Watch Launcher::WatchStep() {
  uint32_t code = 0;
  if (game_.Started() && !game_.HasEnded(0, code)) {
    if (!hidden_) {
      if (!platform::ProcessHasVisibleWindow(game_.ProcessId())) return Watch::GoOn;
      LogLine("the game's window is on screen: the launcher hides");
      SDL_HideWindow(window_);
    }
    game_.HasEnded(60000, code);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing typed into the game reaches us
    hidden_ = true;
    return Watch::StartOver;
  }
  LogLine("the game exited (code 0x%08X) after %.1f s", code, (SDL_GetTicks64() - gameStart_) / 1000.0);
  game_.Close();
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  OpenGamepads();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  ClearImGuiInput();
  app_->OnGameEnded(code);
  if (hidden_) SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  GraphicsHost::RecreateSwapChain("back from the game");
  const bool focused = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  LogLine("back: %s, %s", SDL_GetKeyboardFocus() == window_ ? "in front" : "NOT in front (another window has it)",
          focused ? "with the keyboard focus" : "without the keyboard focus");
  LogLine("controllers %s: %s", "after the game", DescribeGamepads().c_str());
  returnTime_ = SDL_GetTicks64();
  waitingForFirstInput_ = true;
  notNavigatingReported_ = false;
  controllerMayNavigate_ = false;
  quietPasses_ = 0;
  hidden_ = false;
  drawAnyway_ = true;
  return Watch::Ended;
}

bool Launcher::HandleEvent(SDL_Event& e, bool& activity) {
  ++eventCounts_[e.type];
  // Activity: axes count only when they cross the dead zone; sensor reports never do.
  switch (e.type) {
    case SDL_JOYAXISMOTION:
    case SDL_CONTROLLERAXISMOTION: {
      const bool joystick = e.type == SDL_JOYAXISMOTION;
      const int64_t key = static_cast<int64_t>(joystick ? e.jaxis.which : e.caxis.which) * 256 +
                          (joystick ? e.jaxis.axis : e.caxis.axis) + (joystick ? 0x80 : 0);
      const int value = joystick ? e.jaxis.value : e.caxis.value;
      const bool outside = value < -8000 || value > 8000;
      auto it = axisStates_.find(key);
      if ((it == axisStates_.end() ? false : it->second) != outside) activity = true;
      axisStates_[key] = outside;
      break;
    }
    case SDL_JOYBATTERYUPDATED:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERSENSORUPDATE:
    case SDL_SENSORUPDATE:
      break;
    default:
      activity = true;
  }
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_MINIMIZED: LogLine("window %s", "minimized"); break;
      case SDL_WINDOWEVENT_RESTORED: LogLine("window %s", "restored"); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: LogLine("focus back"); break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        LogLine("focus lost: the foreground is %s", platform::FocusedWindowDescription().c_str());
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: GraphicsHost::Resize(e.window.data1, e.window.data2); break;
      default: break;
    }
  }
  if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED || e.type == SDL_JOYDEVICEADDED) {
    std::string name = "?";
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
      if (const char* n = SDL_GameControllerNameForIndex(e.cdevice.which)) name = n;
    } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
      if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
        if (const char* n = SDL_GameControllerName(pad)) name = n;
    }
    OpenGamepads();
    if (e.type != SDL_JOYDEVICEADDED)
      LogLine("controller %s: %s", e.type == SDL_CONTROLLERDEVICEADDED ? "connected" : "disconnected", name.c_str());
  }
  if (waitingForFirstInput_ && !app_->gameRunning) {
    const char* what = e.type == SDL_KEYDOWN             ? "a key"
                       : e.type == SDL_MOUSEBUTTONDOWN   ? "a mouse button"
                       : e.type == SDL_MOUSEWHEEL        ? "the mouse wheel"
                       : e.type == SDL_CONTROLLERBUTTONDOWN ? "a controller button"
                                                          : nullptr;
    if (what) {
      const bool focused = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
      LogLine("first input after the game, %.1f s after it: %s, the window %s",
              (SDL_GetTicks64() - returnTime_) / 1000.0, what,
              focused ? "with the keyboard focus" : "without the keyboard focus");
      waitingForFirstInput_ = false;
    }
  }
  if (app_->gameRunning) return false;  // the launcher cannot be closed while the game runs
  if (e.type == SDL_QUIT) {
    LogLine("closing: %s", "the desktop asked");
    app_->request = App::Request::Close;
    return true;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
      e.window.windowID == SDL_GetWindowID(window_)) {
    LogLine("closing: %s", "the window was closed");
    app_->request = App::Request::Close;
    return true;
  }
  if (e.type == SDL_KEYDOWN && !e.key.repeat && app_->keyCaptureControl < 0 && app_->mappingCaptureFunction < 0 &&
      (((e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
        (e.key.keysym.mod & KMOD_ALT)) ||
       e.key.keysym.scancode == SDL_SCANCODE_F11)) {
    LogLine("fullscreen %s", fullscreen_ ? "off" : "on");
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!EnvironmentFlag("SteamDeck") && !EnvironmentFlag("SteamGamepadUI")) {
      app_->options.launcher_ui_fullscreen = fullscreen_;
      SaveOptions(app_->options);
    }
    return false;
  }
  if (!app_->HandleEvent(e)) ImGui_ImplSDL2_ProcessEvent(&e);
  return false;
}

int Launcher::Run() {
  if (!StartUp()) return 1;
  for (;;) {
    StampHeartbeat();
    SetWatchdogPaused(app_->gameRunning);
    // No game starts while the profiles dialog waits for a first profile or an answer.
    if (app_->request == App::Request::Play && app_->profileDialog != App::ProfileDialog::None)
      app_->request = App::Request::None;
    if (app_->request == App::Request::Play && PlayStep()) continue;
    bool ended = false;
    if (app_->gameRunning) {
      Watch w = WatchStep();
      if (w == Watch::StartOver) continue;
      ended = w == Watch::Ended;
    }
    if (!ended) {
      drawAnyway_ = true;
      if (quietPasses_ > 30 && !app_->IsBusy() && !ControllerInputHeld()) {
        drawAnyway_ = false;
        SDL_WaitEventTimeout(nullptr, 250);
      }
    }
    bool activity = false, closeNow = false;
    SDL_Event e;
    // This ImGui keeps only whether a key is down: a key pressed and released within one pass
    // would never be seen pressed, so its release waits for the next pass.
    std::vector<SDL_Scancode> pressedThisPass;
    std::vector<SDL_Event> deferred;
    while (!closeNow && SDL_PollEvent(&e)) {
      if (e.type == SDL_KEYUP && std::find(pressedThisPass.begin(), pressedThisPass.end(), e.key.keysym.scancode) !=
                                     pressedThisPass.end()) {
        deferred.push_back(e);
        continue;
      }
      if (e.type == SDL_KEYDOWN) pressedThisPass.push_back(e.key.keysym.scancode);
      closeNow = HandleEvent(e, activity);
      if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    }
    for (SDL_Event& later : deferred) SDL_PushEvent(&later);
    g_eventsTaken.store(SteadyNowNs());
    if (closeNow) break;
    quietPasses_ = activity ? 0 : quietPasses_ + 1;
    if (app_->request == App::Request::Play) continue;
    if (app_->request == App::Request::Close || app_->request == App::Request::CloseForNewVersion) break;
    const uint64_t now = SDL_GetTicks64();
    if (!drawAnyway_ && !activity && now - lastFrame_ < 250) continue;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) {
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    const float scale = ui::ScaleForWindow(pw, ph);
    if (scale != appliedScale_) {
      ui::SetScale(scale);
      ui::ClearTextureCaches();
      appliedScale_ = scale;
    }
    if (!controllerMayNavigate_) {
      const std::vector<std::string> held = HeldGamepadButtons();
      if (!held.empty()) {
        if (returnTime_ != 0 && !notNavigatingReported_ && now - returnTime_ > 3000) {
          std::string names;
          for (const auto& n : held) names += (names.empty() ? "" : ", ") + n;
          LogLine("the controller does not navigate yet: %s held", names.c_str());
          notNavigatingReported_ = true;
        }
      } else {
        controllerMayNavigate_ = true;
      }
    }
    if (app_->page != lastLoggedPage_) {
      LogLine("page: %s", PageName(app_->page));
      lastLoggedPage_ = app_->page;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (controllerMayNavigate_ && app_->GamepadNavigationAllowed())
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    float padNavigation[ImGuiNavInput_COUNT];
    NavigationInputsFromActiveGamepad(padNavigation, ImGuiNavInput_COUNT);
    ui::PrepareNavigationInput(HeldGamepadButtonMask(), padNavigation);
    ImGui::NewFrame();
    app_->DrawFrame(static_cast<float>(pw), static_cast<float>(ph));
    ImGui::Render();
    GraphicsHost::BeginFrame(0xff24140a);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    GraphicsHost::Present();

    lastFrame_ = SDL_GetTicks64();
    if (windowStart_ == 0) windowStart_ = lastFrame_;
    ++frameCount_;
    if (lastFrame_ - windowStart_ >= 10000) {
      if (frameCount_ > 300) {
        std::string counts;
        char entry[48];
        for (const auto& [type, count] : eventCounts_) {
          std::snprintf(entry, sizeof entry, "%s0x%X x%u", counts.empty() ? "" : ", ", type, count);
          counts += entry;
        }
        const std::string busy = app_->BusyReason();
        LogLine("drawing all the time: %u frames in %.1f s; busy: %s; a controller held: %s; events (SDL type x count): %s",
                frameCount_, (lastFrame_ - windowStart_) / 1000.0, busy.empty() ? "no" : busy.c_str(),
                ControllerInputHeld() ? "yes" : "no", counts.empty() ? "none" : counts.c_str());
      }
      frameCount_ = 0;
      eventCounts_.clear();
      windowStart_ = lastFrame_;
    }
    if (!shown_) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      shown_ = true;
    }
  }
  return Shutdown();
}

int Launcher::Shutdown() {
  const bool newVersion = app_->request == App::Request::CloseForNewVersion;
  LogLine(newVersion ? "closing for the new version" : "closing");
  WatchdogBeginClosing();
  SaveWindowState();
  LogLine(SaveOptions(app_->options) ? "options saved" : "the options could not be saved");
  if (newVersion) {
    std::vector<std::string> args =
        FilterLauncherArguments(CommandLine(), {"--launcher_updated_from", "--launcher_first_run"});
    args.push_back(UpdatedVersionArgument());
    StartNewLauncher(exeFolder_ / kLauncherExecutable, args, ShowErrorBox);
  }
  app_->WaitForTasks();
  app_->ReleaseTextures();
  ui::ClearTextureCaches();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  GraphicsHost::Shutdown();
  LogLine("closing: ImGui and OpenGL done");
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
  LogLine("closed");
  game_.Close();
  app_.reset();
  StopWatchdog();
  return 0;
}

}  // namespace

int RunLauncher(const fs::path& exeFolder, const std::vector<std::string>& args) {
  SetCommandLine(args);
  Launcher launcher(exeFolder, args);
  return launcher.Run();
}

}  // namespace launcher
