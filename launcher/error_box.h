// Errors that stop an action: logged, then shown in a message box with the watchdog paused.
#pragma once

#include <functional>
#include <string>

namespace launcher {

void ShowErrorBox(const std::string& message);

// Replaces the message box (tests, which have nobody to press OK); null restores it.
void SetErrorBoxHandler(std::function<void(const std::string&)> handler);

}  // namespace launcher
