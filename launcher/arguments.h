// The launcher's command line, taken as an argument vector (never as one string to search).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// The launcher's own arguments, without the program name; set once by the entry.
void SetCommandLine(std::vector<std::string> args);
const std::vector<std::string>& CommandLine();

// The arguments minus every one that begins with one of the prefixes (case-sensitive).
std::vector<std::string> FilterLauncherArguments(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& prefixes);

// The arguments as one line for the log: a blank before each, so empty or beginning with a blank.
std::string ArgumentsText(const std::vector<std::string>& args);

// The value of the first argument that begins with `name` (which ends in "="); empty when none.
std::string LauncherArgumentValue(const std::vector<std::string>& args, const std::string& name);

// True when `name` is among the arguments, alone or as "name=value".
bool HasArgument(const std::vector<std::string>& args, const std::string& name);

// "--launcher_updated_from=" with the running release version.
std::string UpdatedVersionArgument();

}  // namespace launcher
