#pragma once
// The log line of the game's end: what the title asked to launch next.

namespace kit {
class Runtime;
}

namespace veskara {

void LogTitleExit(const kit::Runtime* runtime);

}  // namespace veskara
