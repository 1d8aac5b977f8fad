// Shader objects, their translations and their dump files.

#include "kit/graphics/shader.h"

#include <bit>
#include <cstdio>

#include <fmt/format.h>

namespace kit::graphics {
namespace {

const char* StageWord(ShaderType type) { return type == ShaderType::kVertex ? "vert" : "frag"; }

// Makes the folder absolute and creates it; false (with `error` set) when either fails. An empty
// folder stays empty: the files then land in the current directory.
bool PrepareFolder(const std::filesystem::path& folder, std::filesystem::path& out, std::string* error) {
  out.clear();
  if (folder.empty()) return true;
  std::error_code ec;
  out = std::filesystem::absolute(folder, ec);
  if (ec) {
    if (error) *error = fmt::format("absolute: {}: {}", folder.string(), ec.message());
    return false;
  }
  std::filesystem::create_directories(out, ec);
  if (ec) {
    if (error) *error = fmt::format("create_directories: {}: {}", out.string(), ec.message());
    return false;
  }
  return true;
}

// A file that cannot be opened is skipped without a message.
void WriteBytes(const std::filesystem::path& path, const void* data, size_t size, bool binary) {
  std::FILE* file = std::fopen(path.c_str(), binary ? "wb" : "w");
  if (!file) return;
  if (size != 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

uint32_t UcodeAnalysis::UsedTextureFetchMask() const {
  uint32_t mask = 0;
  for (const TextureBinding& binding : texture_bindings) mask |= 1u << (binding.fetch_constant & 31);
  return mask;
}

Shader::Shader(ShaderType type, uint64_t ucode_hash, const uint32_t* ucode, size_t word_count, bool swap)
    : type_(type), ucode_hash_(ucode_hash) {
  if (ucode != nullptr && word_count != 0) {
    ucode_.assign(ucode, ucode + word_count);
    if (swap) {
      for (uint32_t& word : ucode_) word = __builtin_bswap32(word);
    }
  }
}

Shader::~Shader() = default;

Shader::Translation* Shader::FindOrAddTranslation(uint64_t modification, bool* created) {
  auto it = translations_.find(modification);
  if (it != translations_.end()) {
    if (created) *created = false;
    return it->second.get();
  }
  auto [inserted, ignored] = translations_.emplace(modification, NewTranslation(modification));
  (void)ignored;
  if (created) *created = true;
  return inserted->second.get();
}

void Shader::DropTranslation(uint64_t modification) { translations_.erase(modification); }

std::unique_ptr<Shader::Translation> Shader::NewTranslation(uint64_t modification) {
  return std::make_unique<Translation>(*this, modification);
}

std::pair<std::filesystem::path, std::filesystem::path> Shader::WriteUcodeDump(const std::filesystem::path& folder,
                                                                               std::string* error) const {
  std::filesystem::path base;
  if (!PrepareFolder(folder, base, error)) return {};
  const std::filesystem::path binary_path =
      base / fmt::format("shader_{:016X}.ucode.bin.{}", ucode_hash_, StageWord(type_));
  WriteBytes(binary_path, ucode_.data(), ucode_.size() * sizeof(uint32_t), true);
  std::filesystem::path text_path;
  if (analysis_.analysed) {
    text_path = base / fmt::format("shader_{:016X}.ucode.{}", ucode_hash_, StageWord(type_));
    WriteBytes(text_path, analysis_.disassembly.data(), analysis_.disassembly.size(), false);
  }
  return {binary_path, text_path};
}

std::pair<std::filesystem::path, std::filesystem::path> Shader::Translation::WriteDump(
    const std::filesystem::path& folder, std::string_view prefix, std::string* error) const {
  if (!is_valid_) return {};
  std::filesystem::path base;
  if (!PrepareFolder(folder, base, error)) return {};
  const char* stage = StageWord(shader_.type());
  const std::filesystem::path binary_path =
      base / fmt::format("shader_{:016X}_{:016X}.{}.bin.{}", shader_.ucode_hash(), modification_, prefix, stage);
  WriteBytes(binary_path, translated_binary_.data(), translated_binary_.size(), true);
  std::filesystem::path text_path;
  if (!host_disassembly_.empty()) {
    text_path = base / fmt::format("shader_{:016X}_{:016X}.{}.{}", shader_.ucode_hash(), modification_, prefix, stage);
    WriteBytes(text_path, host_disassembly_.data(), host_disassembly_.size(), false);
  }
  return {binary_path, text_path};
}

std::unique_ptr<Shader::Translation> SpirvShader::NewTranslation(uint64_t modification) {
  return std::make_unique<SpirvTranslation>(*this, modification);
}

bool SpirvShader::PublishBindings(std::vector<uint32_t> texture_bindings, std::vector<uint32_t> sampler_bindings,
                                  uint32_t used_texture_mask) {
  uint32_t expected = 0;
  if (!bindings_prepared_.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return false;
  texture_binding_words_ = std::move(texture_bindings);
  sampler_binding_words_ = std::move(sampler_bindings);
  used_texture_mask_ = used_texture_mask;
  bindings_published_.store(1, std::memory_order_release);
  return true;
}

}  // namespace kit::graphics
