// A controller's identity across runs, and the capture that gives a controller function the next
// button pressed (or trigger pulled) on that controller.
#include "app.h"
#include "gamepads.h"

namespace launcher {

const std::string& ControllerKey(App& app, SDL_JoystickID id) {
  auto& controllerKeys = app.controller_keys;
  auto it = controllerKeys.find(id);
  if (it != controllerKeys.end()) return it->second;
  std::string text;
  for (int i = 0; i < SDL_NumJoysticks() && text.empty(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) != id || !SDL_IsGameController(i)) continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
      if (const char* serial = SDL_GameControllerGetSerial(pad)) text = serial;
      SDL_GameControllerClose(pad);
    }
  }
  if (text.empty()) {
    SDL_JoystickGUID guid{};
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) guid = SDL_JoystickGetDeviceGUID(i);
    char buffer[33] = {};
    SDL_JoystickGetGUIDString(guid, buffer, sizeof buffer);
    text = buffer;
  }
  // The identity is written into the options file as the key of the controller's entries: a
  // control character would break the file's quoted value and a ';' the list of entries.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ';') c = '_';
  return controllerKeys.emplace(id, std::move(text)).first->second;
}

bool App::HandleMappingCaptureEvent(const SDL_Event& e) {
  if (mappingCaptureFunction < 0) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) CancelControlCapture();
      return true;
    case SDL_MOUSEBUTTONDOWN: CancelControlCapture(); return true;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONUP:
    case SDL_CONTROLLERBUTTONUP: return true;
    case SDL_CONTROLLERAXISMOTION: {
      const int axis = e.caxis.axis;
      if ((axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) &&
          e.caxis.which == mappingCaptureController && e.caxis.value >= 29492) {
        const int side = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
        if (triggerArmed[side]) AssignCapturedSource(32 + side);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.which == mappingCaptureController) AssignCapturedSource(e.cbutton.button);
      return true;
    default: return false;
  }
}

void App::AssignCapturedSource(int bit) {
  const std::string type = GamepadTypeName(GamepadType(mappingCaptureController));
  const std::string identity = ControllerKey(*this, mappingCaptureController);
  GamepadMapping mapping =
      EffectiveGamepadMapping(options.gamepad_remap, options.gamepad_device_remap, type, identity);
  const int f = mappingCaptureFunction;
  const uint64_t captured = uint64_t{1} << bit;
  if (f >= 0 && f < kGamepadFunctionCount && mapping[f] != captured) {
    const int old = PrimarySource(mapping[f]);
    const uint64_t replacement = old < 0 || old == bit ? 0 : uint64_t{1} << old;
    for (int g = 0; g < kGamepadFunctionCount; ++g)
      if (g != f && (mapping[g] & captured)) mapping[g] = (mapping[g] & ~captured) | replacement;
    mapping[f] = captured;
    const GamepadMapping baseline = ParseGamepadRemap(options.gamepad_remap, type, false);
    for (int g = 0; g < kGamepadFunctionCount; ++g)
      if (PrimarySource(mapping[g]) == PrimarySource(baseline[g])) mapping[g] = baseline[g];
    const GamepadMapping reference = ParseGamepadRemap(options.gamepad_remap, type, true);
    options.gamepad_device_remap = BuildDeviceRemap(options.gamepad_device_remap, identity, mapping, reference);
    SaveOptionsOrWarn();
  }
  CancelControlCapture();
  releaseLatch = true;
}

}  // namespace launcher
