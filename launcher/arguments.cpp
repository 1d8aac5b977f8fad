#include "arguments.h"

#include "version.h"

namespace launcher {

namespace {
std::vector<std::string>& Stored() {
  static std::vector<std::string> args;
  return args;
}
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

void SetCommandLine(std::vector<std::string> args) { Stored() = std::move(args); }
const std::vector<std::string>& CommandLine() { return Stored(); }

std::vector<std::string> FilterLauncherArguments(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const auto& arg : args) {
    bool drop = false;
    for (const auto& prefix : prefixes) drop = drop || StartsWith(arg, prefix);
    if (!drop) kept.push_back(arg);
  }
  return kept;
}

std::string ArgumentsText(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += " " + arg;
  return text;
}

std::string LauncherArgumentValue(const std::vector<std::string>& args, const std::string& name) {
  for (const auto& arg : args)
    if (StartsWith(arg, name)) return arg.substr(name.size());
  return {};
}

bool HasArgument(const std::vector<std::string>& args, const std::string& name) {
  for (const auto& arg : args)
    if (arg == name || StartsWith(arg, name + "=")) return true;
  return false;
}

std::string UpdatedVersionArgument() { return std::string("--launcher_updated_from=") + kReleaseVersion; }

}  // namespace launcher
