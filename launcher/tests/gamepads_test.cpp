// The open controllers: kept over reconnection events, the one in use, and the log's description.
#include <gtest/gtest.h>

#include <regex>

#include "app.h"
#include "gamepads.h"

namespace launcher {
namespace {

int AttachVirtual(SDL_JoystickType type, const char* name, bool mapped) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = static_cast<Uint16>(type);
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x045e;
  desc.product_id = 0x028e;
  if (mapped) {
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  }
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

TEST(Gamepads, HandlesAreKeptTheOneInUseStaysAndTheLogDescribesEveryJoystick) {
  ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  EXPECT_EQ(DescribeGamepads(), "none");
  const int first = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "First Pad", true);
  ASSERT_GE(first, 0) << SDL_GetError();
  OpenGamepads();
  const SDL_JoystickID firstId = SDL_JoystickGetDeviceInstanceID(first);
  SDL_GameController* handle = SDL_GameControllerFromInstanceID(firstId);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(IsActiveGamepad(firstId));
  const int second = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Second Pad", true);
  OpenGamepads();
  const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
  EXPECT_EQ(SDL_GameControllerFromInstanceID(firstId), handle);  // not closed and opened again
  EXPECT_TRUE(IsActiveGamepad(firstId));
  SetActiveGamepad(secondId);
  EXPECT_TRUE(IsActiveGamepad(secondId));
  SetActiveGamepad(12345);  // not open: nothing changes
  EXPECT_TRUE(IsActiveGamepad(secondId));
  const int unmapped = AttachVirtual(SDL_JOYSTICK_TYPE_GUITAR, "Odd Stick", false);
  ASSERT_GE(unmapped, 0);
  OpenGamepads();
  const std::string text = DescribeGamepads();
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(^1\. First Pad \([a-z0-9?]+, gamepad, 045E:028E, [0-9a-f]{32}\), 2\. Second Pad \()")))
      << text;
  EXPECT_NE(text.find("3. Odd Stick (no gamepad mapping, guitar, 045E:028E, "), std::string::npos) << text;
  // The one in use goes: the first of the list takes over.
  SDL_JoystickDetachVirtual(second);
  OpenGamepads();
  EXPECT_TRUE(IsActiveGamepad(firstId));
  CloseGamepads();
  EXPECT_FALSE(IsActiveGamepad(firstId));
  SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
  SDL_JoystickDetachVirtual(0);
  SDL_Quit();
}

TEST(Gamepads, AControllerWithoutASerialIsKeyedByItsGuidOnceForTheRun) {
  ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  Options o;
  o.path = "/nonexistent/veskara_options.toml";
  o.launcher_check_updates = false;
  App app(std::move(o), 1, {"--game_data_root=/g"});
  const int first = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Same Pad", true);
  const int second = AttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, "Same Pad", true);
  ASSERT_GE(second, 0);
  const SDL_JoystickID a = SDL_JoystickGetDeviceInstanceID(first), b = SDL_JoystickGetDeviceInstanceID(second);
  const std::string& key = ControllerKey(app, a);
  EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
  EXPECT_EQ(&ControllerKey(app, a), &key);  // from the cache
  EXPECT_EQ(ControllerKey(app, b), key);    // identical controllers share their assignments
  EXPECT_EQ(ControllerKey(app, 98765), std::string(32, '0'));  // an id SDL no longer knows
  SDL_JoystickDetachVirtual(second);
  SDL_JoystickDetachVirtual(first);
  SDL_Quit();
}

}  // namespace
}  // namespace launcher
