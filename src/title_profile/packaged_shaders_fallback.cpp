// Until the level-package reader is part of the program, the renderer gets no packaged shaders:
// it then translates every shader when a draw first needs it. The reader's own definition
// replaces this one.

#include "title_profile/title_profile.h"

namespace veskara {

__attribute__((weak)) void ReadPackagedShaders(const std::filesystem::path&,
                                               const brevane::PackagedShaderSink&) {}

}  // namespace veskara
