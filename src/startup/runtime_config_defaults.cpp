#include "startup/runtime_config_defaults.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include <toml++/toml.h>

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

std::optional<toml::table> Parse(std::string_view text) {
  try {
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// The default text holds only plain values.
bool SameValue(const toml::node& a, const toml::node& b) {
  if (a.type() != b.type()) return false;
  if (a.is_string()) return *a.as_string() == *b.as_string();
  if (a.is_integer()) return *a.as_integer() == *b.as_integer();
  if (a.is_boolean()) return *a.as_boolean() == *b.as_boolean();
  if (a.is_floating_point()) return *a.as_floating_point() == *b.as_floating_point();
  return false;
}

// Byte offsets of the starts of the text's lines (line n, counted from 1, starts at [n - 1]).
std::vector<size_t> LineStarts(std::string_view text) {
  std::vector<size_t> starts = {0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// Where top-level keys may still be added: before the first table header the parser saw (with the
// comment lines directly above it), else at the end. Tables and arrays of tables come from the
// parsed document, so a "[" inside a multi-line string or array is no header.
size_t TopLevelEnd(std::string_view text, const toml::table& parsed) {
  uint32_t first_line = 0;
  for (auto&& [key, node] : parsed) {
    const bool header_table = node.is_table() && !node.as_table()->is_inline();
    if (!header_table && !node.is_array_of_tables()) continue;
    const uint32_t line = node.source().begin.line;
    if (line != 0 && (first_line == 0 || line < first_line)) first_line = line;
  }
  if (first_line == 0) return text.size();
  const std::vector<size_t> starts = LineStarts(text);
  size_t k = std::min<size_t>(first_line, starts.size()) - 1;
  while (k > 0 && text[starts[k - 1]] == '#') --k;
  return starts[k];
}

}  // namespace

std::string_view RuntimeConfigDefaultText() { return kDefaultText; }

std::optional<std::string> MissingDefaultKeys(std::string_view existing_text) {
  const std::optional<toml::table> parsed = Parse(existing_text);
  if (!parsed) return std::nullopt;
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
      // Any top-level key of that name counts, however it is written (quoted, dotted, a table).
      if (!parsed->contains(key)) {
        additions += pending;
        additions.append(line);
        additions.push_back('\n');
      }
      pending.clear();
    }
  }
  return additions;
}

std::optional<std::string> CompletedRuntimeConfig(std::string_view existing_text) {
  const std::optional<toml::table> parsed = Parse(existing_text);
  const std::optional<std::string> additions = MissingDefaultKeys(existing_text);
  if (!parsed || !additions) return std::nullopt;
  if (additions->empty()) return std::string(existing_text);
  size_t at = TopLevelEnd(existing_text, *parsed);
  if (at == 0 && existing_text.starts_with("\xEF\xBB\xBF")) at = 3;  // after a byte-order mark
  std::string updated(existing_text.substr(0, at));
  if (!updated.empty() && updated.back() != '\n' && at == existing_text.size()) updated.push_back('\n');
  updated += *additions;
  updated += existing_text.substr(at);
  // The completed text must parse to the player's values plus the defaults, and nothing else.
  std::optional<toml::table> completed = Parse(updated);
  const std::optional<toml::table> defaults = Parse(kDefaultText);
  if (!completed || !defaults) return std::nullopt;
  for (auto&& [key, node] : *defaults) {
    if (parsed->contains(key.str())) continue;
    const toml::node* added = completed->get(key.str());
    if (!added || !SameValue(*added, node)) return std::nullopt;
    completed->erase(key.str());
  }
  if (*completed != *parsed) return std::nullopt;
  return updated;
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
  // A file the player made read-only is theirs to change.
  if ((status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
    return ConfigDefaultsResult::kReadOnly;
  const std::optional<std::string> existing = launcher::ReadFileBytes(path);
  if (!existing) return ConfigDefaultsResult::kUnreadable;
  const std::optional<std::string> updated = CompletedRuntimeConfig(*existing);
  if (!updated) return ConfigDefaultsResult::kNotParsed;
  if (*updated == *existing) return ConfigDefaultsResult::kUnchanged;
  return launcher::WriteFileReplacing(path, *updated) ? ConfigDefaultsResult::kCompleted : ConfigDefaultsResult::kNotWritten;
}

}  // namespace veskara
