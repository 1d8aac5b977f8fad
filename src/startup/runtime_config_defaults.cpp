#include "startup/runtime_config_defaults.h"

#include <optional>
#include <system_error>
#include <vector>

#include "profile_store/store_files.h"

namespace veskara {
namespace {

constexpr std::string_view kDefaultText =
    "# VeskaraRecomp.exe runtime configuration, loaded at startup. The game recreates this\n"
    "# file with these defaults if it is missing. Veskara Launcher saves its choices to\n"
    "# veskara_options.toml, which is loaded after this file; command line options (--name=value) win over\n"
    "# both.\n"
    "log_level = \"info\"\n"
    "# Do not wait at the end of the frame for new D3D12 pipelines (50-250 ms stutter the first time an\n"
    "# effect appears): the object appears a few frames later. false = wait.\n"
    "gpu_async_pipelines_no_frame_wait = true\n"
    "# Translate the shaders' control flow with if blocks instead of a switch. With the switch (the SDK's\n"
    "# default) the lit objects of one of the game's places turn into flat saturated colours when the GPU is loaded (60 FPS\n"
    "# with a 2x or 3x render scale): the pixel shader body re-executes and accumulates light\n"
    "# (docs/flat-colored-objects.md). true = the SDK default.\n"
    "dxbc_switch = false\n"
    "# The game clears the EDRAM by drawing a rectangle through a surface with another MSAA mode and\n"
    "# pitch than the scene (same tile layout). Without these two, the SDK copies the whole frame into\n"
    "# that alias and back around each of the 19 clears per frame, a third of the GPU time with a 2x2\n"
    "# render scale (docs/gpu-load.md). Run the vertex shader of unclipped draws on the CPU to know how\n"
    "# much EDRAM they use (the reference emulator's default; the SDK default is false)...\n"
    "execute_unclipped_draw_vs_on_cpu = true\n"
    "# ...skip the copy into a render target when the draw replaces every sample of it (SDK patch\n"
    "# 0017)...\n"
    "render_target_skip_transfers_on_overwrite = true\n"
    "# ...and when the draw writes constant values (a clear), write them straight into the render\n"
    "# targets that hold that memory instead of drawing through the alias and copying back (SDK patch\n"
    "# 0018). false = the SDK default.\n"
    "render_target_draw_clears = true\n"
    "# Keep the GPU copies of memory the CPU uploaded valid across frames. With the SDK default (true)\n"
    "# every page uploaded by the CPU is re-uploaded the next frame even if it did not change: about\n"
    "# 1 ms of GPU per frame at a 2x2 render scale here, 10-15 MB per frame in Vosk. false is the\n"
    "# reference emulator's own behaviour (true is a hack for one game); Vosk runs with false as well.\n"
    "clear_memory_page_state = false\n"
    "# Anisotropic filtering for the textures with mipmaps: floors, roads and the dock's planks seen at an\n"
    "# angle stay sharp. 5 = 16x, 4 = 8x, 3 = 4x (the SDK default), 2 = 2x, 0 = off, -1 = only what the game\n"
    "# asks (4x on some textures, none on most of the dock's). Veskara Launcher's \"Anisotropic\n"
    "# filtering\" row sets it. 16x costs no measurable GPU time against 4x at one of the game's docks (2x2 and\n"
    "# 3x3, RTX 4070 Ti).\n"
    "anisotropic_override = 5\n"
    "# Draw the game with Brevane, a native renderer on Vulkan (DiligentCore), instead of the SDK's emulation\n"
    "# of the Xbox 360 GPU (brevane/docs/decisions.md, D56). Veskara Launcher's \"Renderer\" row\n"
    "# sets it. false = the Xenos path, as in VeskaraRecomp. If Brevane cannot start, the Xenos path draws.\n"
    "brevane = true\n"
    "# The screen effects, all on as on the console (docs/screen-effects.md). Veskara Launcher's rows under\n"
    "# Graphics > Screen effects set them. false = off.\n"
    "veskara_fx_bloom = true\n"
    "veskara_fx_depth_of_field = true\n"
    "veskara_fx_color = true\n"
    "veskara_fx_heat_haze = true\n"
    "veskara_fx_radial_blur = true\n"
    "veskara_fx_motion_blur = true\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// True when a line of the text assigns the key at the top level: only blanks before it on its
// line, then blanks and "=" after it, and no table header above it. A key under a table the
// player added belongs to that table, so it does not count as the top-level key.
bool HasTopLevelKey(std::string_view text, std::string_view key) {
  bool in_table = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '[') {
      in_table = true;
      continue;
    }
    if (in_table || line.compare(i, key.size(), key) != 0) continue;
    size_t j = i + key.size();
    while (j < line.size() && IsBlank(line[j])) ++j;
    if (j < line.size() && line[j] == '=') return true;
  }
  return false;
}

// Where the first table of the text begins, with the comment lines directly above its header
// (appended top-level keys must come before it).
std::optional<size_t> FirstTableStart(std::string_view text) {
  std::vector<size_t> line_starts;
  size_t pos = 0;
  while (pos < text.size()) {
    line_starts.push_back(pos);
    size_t i = pos;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && text[i] == '[') {
      size_t k = line_starts.size() - 1;
      while (k > 0 && text[line_starts[k - 1]] == '#') --k;
      return line_starts[k];
    }
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string_view RuntimeConfigDefaultText() { return kDefaultText; }

std::string MissingDefaultKeys(std::string_view existing_text) {
  std::string additions;
  std::string pending;
  size_t pos = 0;
  while (pos < kDefaultText.size()) {
    const size_t end = kDefaultText.find('\n', pos);
    const std::string_view line = kDefaultText.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) {
      pending.clear();
    } else if (line.front() == '#') {
      pending.append(line);
      pending.push_back('\n');
    } else if (line.find('=') == std::string_view::npos) {
      pending.clear();
    } else {
      std::string_view key = line.substr(0, line.find('='));
      while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
      if (!HasTopLevelKey(existing_text, key)) {
        additions += pending;
        additions.append(line);
        additions.push_back('\n');
      }
      pending.clear();
    }
  }
  return additions;
}

ConfigDefaultsResult WriteRuntimeConfigDefaults(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    return ConfigDefaultsResult::kUnreadable;
  if (!std::filesystem::exists(status)) {
    return launcher::WriteFileReplacing(path, kDefaultText) ? ConfigDefaultsResult::kCreated : ConfigDefaultsResult::kNotWritten;
  }
  if (!std::filesystem::is_regular_file(status)) return ConfigDefaultsResult::kUnreadable;
  const std::optional<std::string> existing = launcher::ReadFileBytes(path);
  if (!existing) return ConfigDefaultsResult::kUnreadable;
  const std::string additions = MissingDefaultKeys(*existing);
  if (additions.empty()) return ConfigDefaultsResult::kUnchanged;

  std::string updated;
  if (const auto table = FirstTableStart(*existing)) {
    // Top-level keys must stand before the first table, or TOML would read them as its members.
    updated = existing->substr(0, *table);
    if (!updated.empty() && updated.back() != '\n') updated.push_back('\n');
    updated += additions;
    updated += existing->substr(*table);
  } else {
    updated = *existing;
    if (!updated.empty() && updated.back() != '\n') updated.push_back('\n');
    updated += additions;
  }
  return launcher::WriteFileReplacing(path, updated) ? ConfigDefaultsResult::kCompleted : ConfigDefaultsResult::kNotWritten;
}

}  // namespace veskara
