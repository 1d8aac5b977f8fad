// The runtime's own configuration variables.
#include <string>

#include "kit/cvar.h"

namespace kit::cvar {

void LinkRuntimeFlags() {}

namespace {

std::string& GameDataRoot() { static std::string v; return v; }
std::string& UserDataRoot() { static std::string v; return v; }
std::string& UpdateDataRoot() { static std::string v; return v; }
std::string& CacheRoot() { static std::string v; return v; }
std::string& MetadataRoot() { static std::string v; return v; }
std::string& ProfileRoot() { static std::string v; return v; }
std::string& ProfileName() { static std::string v; return v; }
std::string& LogLevel() { static std::string v = "info"; return v; }
bool log_verbose = false;
bool fullscreen = false;
int32_t monitor = 0;
int32_t kitcrt_heap_size_mb = 256;

const FlagRegistrar game_data_root(TextFlag("game_data_root", "Paths",
    "Folder that holds the game's default.xex and its Data folder (read at startup)", GameDataRoot));
const FlagRegistrar user_data_root(TextFlag("user_data_root", "Paths",
    "Writable folder for saves, achievements and installed content (read at startup)", UserDataRoot));
const FlagRegistrar update_data_root(TextFlag("update_data_root", "Paths",
    "Folder of title updates (read at startup)", UpdateDataRoot));
const FlagRegistrar cache_root(TextFlag("cache_root", "Paths",
    "Folder for shader and pipeline caches (read at startup)", CacheRoot));
const FlagRegistrar metadata_root(TextFlag("metadata_root", "Paths",
    "Folder of title metadata (read at startup)", MetadataRoot));
const FlagRegistrar profile_root(TextFlag("profile_root", "Paths",
    "Folder of the current profile's saves and achievements (read at startup)", ProfileRoot));
const FlagRegistrar profile_name(TextFlag("profile_name", "Paths",
    "Display name of the current profile", ProfileName));
FlagRegistrar log_level = std::move(
    FlagRegistrar(TextFlag("log_level", "Logging", "Log level: trace, debug, info, warn, error, critical or off",
                           LogLevel))
        .allowed({"trace", "debug", "info", "warn", "error", "critical", "off"}));
const FlagRegistrar log_verbose_flag(BoolFlag("log_verbose", "Logging",
    "Log everything (trace) when log_level is info", log_verbose));
const FlagRegistrar fullscreen_flag(BoolFlag("fullscreen", "UI", "Start in full screen", fullscreen));
const FlagRegistrar monitor_flag(Int32Flag("monitor", "UI", "Monitor to open the window on (0 = primary)", monitor));
const FlagRegistrar kitcrt_heap_size_mb_flag(Int32Flag("kitcrt_heap_size_mb", "Kernel",
    "Size of the guest C-runtime heap in MB (read at startup)", kitcrt_heap_size_mb));

}  // namespace
}  // namespace kit::cvar
