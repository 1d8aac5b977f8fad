// Names and versions the launcher shows and logs.
#pragma once

namespace launcher {

inline constexpr const char* kLauncherName = "Veskara Launcher";
inline constexpr const char* kLauncherVersion = "3.14.3";
inline constexpr const char* kReleaseVersion = "0.4.0";
// The game's short title, shown in the header.
inline constexpr const char* kGameShortTitle = "Veskara";
// File names of the two programs, side by side in one folder.
inline constexpr const char* kGameExecutable = "VeskaraRecomp";
inline constexpr const char* kLauncherExecutable = "VeskaraLauncher";

}  // namespace launcher
