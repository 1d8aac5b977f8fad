#include "kit/ui/key_binds.h"

#include <SDL2/SDL.h>

#include <map>
#include <mutex>

#include "kit/logging.h"

namespace kit::ui {
namespace {

struct Bind {
  std::string key;
  int32_t scan_code;
  std::string description;
  std::function<void()> action;
  bool consume_key;
};

std::mutex& BindsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, Bind, std::less<>>& Binds() {
  static std::map<std::string, Bind, std::less<>> binds;
  return binds;
}

}  // namespace

std::optional<int32_t> ScanCodeOfKeyName(std::string_view name) {
  static const std::map<std::string_view, int32_t> kNamed = {
      {"Backtick", SDL_SCANCODE_GRAVE}, {"Escape", SDL_SCANCODE_ESCAPE},
      {"Tab", SDL_SCANCODE_TAB},        {"Enter", SDL_SCANCODE_RETURN},
      {"Space", SDL_SCANCODE_SPACE},
  };
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 12) return SDL_SCANCODE_F1 + (number - 1);
    return std::nullopt;
  }
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return SDL_SCANCODE_A + (c - 'A');
    if (c >= '1' && c <= '9') return SDL_SCANCODE_1 + (c - '1');
    if (c == '0') return SDL_SCANCODE_0;
  }
  return std::nullopt;
}

bool RegisterBind(std::string name, std::string_view default_key, std::string description,
                  std::function<void()> action, bool consume_key) {
  const auto scan_code = ScanCodeOfKeyName(default_key);
  if (!scan_code) {
    if (auto* log = GetLoggerRaw("core")) {
      log->error("Key bind {}: unknown key '{}'", name, default_key);
    }
    return false;
  }
  std::lock_guard lock(BindsMutex());
  Binds()[std::move(name)] = Bind{std::string(default_key), *scan_code, std::move(description),
                                  std::move(action), consume_key};
  return true;
}

void UnregisterBind(std::string_view name) {
  std::lock_guard lock(BindsMutex());
  if (auto it = Binds().find(name); it != Binds().end()) Binds().erase(it);
}

std::vector<BindInfo> ListBinds() {
  std::lock_guard lock(BindsMutex());
  std::vector<BindInfo> list;
  for (const auto& [name, bind] : Binds()) list.push_back({name, bind.key, bind.description});
  return list;
}

bool ProcessKeyEvent(const KeyEvent& event) {
  if (event.repeat) return false;
  std::function<void()> action;
  bool consume = false;
  {
    std::lock_guard lock(BindsMutex());
    for (const auto& [name, bind] : Binds()) {
      if (bind.scan_code == event.scan_code) {
        action = bind.action;
        consume = bind.consume_key;
        break;
      }
    }
  }
  // Outside the lock: an action may register or unregister binds.
  if (!action) return false;
  action();
  return consume;
}

}  // namespace kit::ui
