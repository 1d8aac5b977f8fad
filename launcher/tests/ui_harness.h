// The launcher's pages in a window of the test's own: the application object, ImGui and the
// OpenGL host as the frame loop sets them up, driven by SDL events the test pushes (keys, mouse
// buttons and a virtual gamepad), with screenshots read back from the frame.
#pragma once

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app.h"
#include "gamepads.h"
#include "graphics_host.h"
#include "image.h"
#include "option_values.h"
#include "own_screen.h"
#include "test_folder.h"
#include "test_monitors.h"
#include "ui/kit.h"

namespace launcher::test {

class UiHarness {
 public:
  // A window of `width` x `height` pixels on a screen of the test's own, with the profile store at
  // `storeRoot` (by default a store of one profile, "Player", so that no create-profile form
  // covers the pages); `firstRun` opens the first-run flow.
  UiHarness(int width, int height, int language = 1, const std::filesystem::path& storeRoot = {}, bool firstRun = false)
      : screen_(std::max(width, kScreenWidth), std::max(height, kScreenHeight)), width_(width), height_(height) {
    if (storeRoot.empty()) WriteOneProfileStore(folder_.path() / "profiles_store");
    setenv("TARVOSIN_RECOMPS_DIR", (storeRoot.empty() ? folder_.path() / "profiles_store" : storeRoot).c_str(), 1);
    if (screen_.display().empty()) return;
    setenv("DISPLAY", screen_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("Veskara Launcher", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window_ || !GraphicsHost::Init(window_)) return;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplSDL2_InitForOpenGL(window_, GraphicsHost::Context());
    ImGui_ImplOpenGL3_Init(GraphicsHost::GlslVersion());
    if (!ui::LoadFonts()) return;
    ui::SetScale(ui::ScaleForWindow(width, height));
    ui::ClearTextureCaches();

    Options options;
    options.path = folder_.path() / kOptionsFileName;
    options.monitors = {MakeMonitor(1920, 1080)};
    options.monitors[0].name = "Test monitor";
    options.monitors[0].modes = {{1280, 720}, {1600, 900}, {1920, 1080}};
    options.vulkan_available = true;
    options.launcher_check_updates = false;
    options.ResetVideo();
    options.ResetGraphics();
    options.ResetGame();
    options.ResetKeyboardMouse();
    options.MonitorChanged();
    app_ = std::make_unique<App>(std::move(options), language,
                                 std::vector<std::string>{firstRun ? "--launcher_first_run" : "--game_data_root=" + folder_.path().string(),
                                                          "--launcher_update_url=http://127.0.0.1:9/none"});
    app_->window = window_;
    OpenGamepads();
    ready_ = true;
  }

  ~UiHarness() {
    if (app_) {
      app_->WaitForTasks();
      app_->ReleaseTextures();
      app_.reset();
    }
    for (SDL_Joystick* pad : pads_) SDL_JoystickClose(pad);
    for (size_t i = 0; i < pads_.size(); ++i) SDL_JoystickDetachVirtual(0);
    CloseGamepads();
    ui::ClearTextureCaches();
    if (ImGui::GetCurrentContext()) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    GraphicsHost::Shutdown();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // A store whose only profile, P0 "Player", is current.
  static void WriteOneProfileStore(const std::filesystem::path& root) {
    launcher::Profile profile;
    profile.id = "P0";
    profile.name = "Player";
    profile.created = 1700000000;
    std::filesystem::create_directories(root / "profiles" / "P0");
    WriteFile(root / "store.toml", IndexFileText("P0", "test"));
    WriteFile(root / "profiles" / "P0" / "profile.toml", ProfileFileText(profile));
  }

  bool ready() const { return ready_; }
  App& app() { return *app_; }
  const std::filesystem::path& folder() const { return folder_.path(); }
  std::string OptionsFile() const { return ReadFile(folder_.path() / kOptionsFileName); }

  // One frame as the frame loop draws it: events, the page, the present.
  void Frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_CONTROLLERDEVICEADDED || e.type == SDL_CONTROLLERDEVICEREMOVED) OpenGamepads();
      if (!app_->HandleEvent(e)) ImGui_ImplSDL2_ProcessEvent(&e);
    }
    ImGuiIO& io = ImGui::GetIO();
    if (app_->GamepadNavigationAllowed())
      io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    else
      io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // A fixed frame time: a slow machine must not turn a held button into repeated presses.
    io.DeltaTime = 1.0f / 60;
    io.MousePos = mouse_;
    io.MouseDown[0] = mouseDown_;
    float padNavigation[ImGuiNavInput_COUNT];
    NavigationInputsFromActiveGamepad(padNavigation, ImGuiNavInput_COUNT);
    ui::PrepareNavigationInput(HeldGamepadButtonMask(), padNavigation);
    ImGui::NewFrame();
    app_->DrawFrame(static_cast<float>(width_), static_cast<float>(height_));
    ImGui::Render();
    GraphicsHost::BeginFrame(0xff24140a);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    last_ = ReadPixels();
    SDL_GL_SwapWindow(window_);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Draws frames until `done` holds (checks, extractions and installations run on threads of
  // their own), then two more so that the page shows the outcome.
  template <typename Done>
  bool FramesUntil(Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Frames(2);
    return done();
  }
  // Hands a file or folder to the window as a drop of the desktop's.
  void Drop(std::string path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = path.data();
    app_->HandleEvent(e);
  }

  void Key(SDL_Scancode scancode, uint16_t mod = 0) {
    KeyEvent(SDL_KEYDOWN, scancode, mod);
    Frames(2);
    KeyEvent(SDL_KEYUP, scancode, mod);
    Frames(2);
  }
  void KeyEvent(uint32_t type, SDL_Scancode scancode, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window_);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }

  // Text typed into the field being edited, as the desktop's input method hands it over.
  void Type(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window_);
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
    SDL_PushEvent(&e);
    Frames(2);
  }

  void MoveMouse(ImVec2 pos) {
    mouse_ = pos;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window_);
    e.motion.x = static_cast<int>(pos.x);
    e.motion.y = static_cast<int>(pos.y);
    SDL_PushEvent(&e);
    Frames(2);
  }
  void Click(ImVec2 pos) {
    MoveMouse(pos);
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 1);
    mouseDown_ = true;
    Frames(2);
    PushMouseButton(SDL_MOUSEBUTTONUP, 1);
    mouseDown_ = false;
    Frames(2);
  }
  void PushMouseButton(uint32_t type, int button) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window_);
    e.button.button = static_cast<uint8_t>(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<int>(mouse_.x);
    e.button.y = static_cast<int>(mouse_.y);
    SDL_PushEvent(&e);
  }

  // A virtual controller that SDL treats as an Xbox 360 gamepad; the pad calls below press the
  // buttons of the last one attached.
  bool AttachPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x045e;
    desc.product_id = 0x028e;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    pad_ = SDL_JoystickOpen(index);
    if (pad_) pads_.push_back(pad_);
    Frames(3);
    OpenGamepads();
    Frames(2);
    return pad_ && SDL_IsGameController(index);
  }
  SDL_JoystickID PadId() const { return pad_ ? SDL_JoystickInstanceID(pad_) : -1; }
  void PadButton(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(pad_, button, SDL_PRESSED);
    Frames(2);
    SDL_JoystickSetVirtualButton(pad_, button, SDL_RELEASED);
    Frames(3);
  }
  // A short press: down for one frame, then two frames for the move to land.
  void PadTap(SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(pad_, button, SDL_PRESSED);
    Frame();
    SDL_JoystickSetVirtualButton(pad_, button, SDL_RELEASED);
    Frames(2);
  }
  void PadAxis(SDL_GameControllerAxis axis, int16_t value) {
    SDL_JoystickSetVirtualAxis(pad_, axis, value);
    Frames(2);
  }

  // The last frame's pixels, rows from the top.
  const Image& LastFrame() const { return last_; }
  uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(last_.width) || y >= static_cast<int>(last_.height)) return 0;
    const uint8_t* p = &last_.pixels[(static_cast<size_t>(y) * last_.width + x) * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
  }
  // Keeps the last frame as a test artefact in the build tree.
  void SaveScreenshot(const std::string& name) const {
    std::filesystem::create_directories(LAUNCHER_SCREENSHOT_DIR);
    SavePng(std::filesystem::path(LAUNCHER_SCREENSHOT_DIR) / (name + ".png"), last_);
  }

  // The rectangle of the item with the keyboard or controller focus, in window pixels.
  bool FocusedRect(ImRect& rect) const {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (!g.NavWindow || g.NavId == 0) return false;
    rect = g.NavWindow->NavRectRel[0];
    rect.Translate(g.NavWindow->Pos);
    return true;
  }
  ImGuiID NavId() const { return ImGui::GetCurrentContext()->NavId; }
  bool NavCursorShown() const { return !ImGui::GetCurrentContext()->NavDisableHighlight; }

 private:
  Image ReadPixels() const {
    Image image;
    image.width = static_cast<uint32_t>(width_);
    image.height = static_cast<uint32_t>(height_);
    std::vector<uint8_t> raw(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    image.pixels.resize(raw.size());
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(&image.pixels[y * row], &raw[(static_cast<size_t>(height_ - 1 - y)) * row], row);
    return image;
  }

  OwnScreen screen_;
  TestFolder folder_;
  int width_, height_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<App> app_;
  SDL_Joystick* pad_ = nullptr;  // the last attached, which the pad calls press
  std::vector<SDL_Joystick*> pads_;
  ImVec2 mouse_{-FLT_MAX, -FLT_MAX};
  bool mouseDown_ = false;
  Image last_;
  bool ready_ = false;
};

// Counts the pixels of a rectangle whose colour is within `tolerance` of `colour` on each channel.
inline int CountPixels(const UiHarness& h, ImRect r, uint32_t colour, int tolerance = 24) {
  int count = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      const uint32_t p = h.Pixel(x, y);
      bool near = true;
      for (int shift = 0; shift < 24; shift += 8)
        near = near && std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((colour >> shift) & 0xff)) <= tolerance;
      count += near;
    }
  return count;
}

// True when the white focus ring stands around a rectangle (5.5 points outside it, 3 points thick):
// on the middle of its left and right edges and of its top and bottom edges.
inline bool RingAround(const UiHarness& h, ImRect r) {
  const float o = 5.5f * ui::Scale(), t = 3 * ui::Scale();
  const float cx = (r.Min.x + r.Max.x) / 2, cy = (r.Min.y + r.Max.y) / 2;
  const ImRect probes[] = {
      ImRect(r.Min.x - o - t, cy - 2, r.Min.x - o + t, cy + 2), ImRect(r.Max.x + o - t, cy - 2, r.Max.x + o + t, cy + 2),
      ImRect(cx - 2, r.Min.y - o - t, cx + 2, r.Min.y - o + t), ImRect(cx - 2, r.Max.y + o - t, cx + 2, r.Max.y + o + t)};
  for (const ImRect& p : probes)
    if (CountPixels(h, p, 0xffffffff, 40) == 0) return false;
  return true;
}

}  // namespace launcher::test
