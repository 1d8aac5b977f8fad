#pragma once
// The renderer's pipeline tool modes, run before any runtime exists.

#include <filesystem>
#include <optional>

namespace veskara {

// None when no renderer tool mode is asked for; otherwise whether it succeeded.
std::optional<bool> RunRendererToolMode(const std::filesystem::path& game_data_root,
                                        const std::filesystem::path& cache_root);

}  // namespace veskara
