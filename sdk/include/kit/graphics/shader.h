#pragma once
// A console shader: its microcode, the results of analysing it once, and its translations, one
// per 64-bit modification word.
//
//   kit::graphics::SpirvShader shader(ShaderType::kPixel, hash, words, count, /*swap=*/true);
//   kit::graphics::AnalyzeUcode(shader);                // fills shader.analysis()
//   auto* translation = shader.FindOrAddTranslation(modification);
//   translator.TranslateAnalyzedShader(*translation);   // see shader_translator.h

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/graphics/ucode.h"
#include "kit/string_buffer.h"

namespace kit::graphics {

// What the analysis learns about a shader.
struct UcodeAnalysis {
  struct VertexBinding {
    uint32_t binding_index = 0;  // order of first use
    uint32_t fetch_slot = 0;     // fetch constant x 3 + slot
    uint32_t stride_words = 0;
    std::vector<ParsedVertexFetch> fetches;
  };
  struct TextureBinding {
    uint32_t binding_index = 0;  // shared by every fetch of one fetch constant
    uint32_t fetch_constant = 0;
    ParsedTextureFetch fetch;
  };

  bool analysed = false;
  uint32_t cf_pair_count = 0;
  std::set<uint32_t> labels;  // control-flow indices that are branch targets
  uint32_t register_count = 0;
  bool uses_register_addressing = false;
  std::array<uint64_t, 4> float_constants_used = {};
  uint32_t float_constant_count = 0;
  bool float_constants_addressed_relatively = false;
  std::array<uint64_t, 4> bool_constants_used = {};
  uint32_t loop_constants_used = 0;
  std::array<uint32_t, 3> vertex_fetch_slots_used = {};
  std::vector<VertexBinding> vertex_bindings;
  std::vector<TextureBinding> texture_bindings;
  uint32_t interpolators_written = 0;
  uint32_t point_size_components_written = 0;
  uint32_t color_targets_written = 0;
  bool writes_depth = false;
  bool kills_pixels = false;
  bool texture_results_used = false;
  uint32_t memexport_data_written = 0;
  std::set<uint32_t> memexport_stream_constants;
  // Two bytes per control-flow instruction, created on the first export: export data registers
  // possibly written before it (since the last alloc), and those written in its own exec block.
  std::vector<uint8_t> memexport_per_cf;
  uint32_t memexport_pending_at_end = 0;
  std::string disassembly;

  bool IsFloatConstantUsed(uint32_t index) const { return index < 256 && (float_constants_used[index / 64] >> (index % 64) & 1); }
  bool IsBoolConstantUsed(uint32_t index) const { return index < 256 && (bool_constants_used[index / 64] >> (index % 64) & 1); }
  bool IsVertexFetchSlotUsed(uint32_t slot) const { return slot < 96 && (vertex_fetch_slots_used[slot / 32] >> (slot % 32) & 1); }
  uint32_t MemExportWrittenBefore(uint32_t cf_index) const {
    return 2 * cf_index < memexport_per_cf.size() ? memexport_per_cf[2 * cf_index] : 0;
  }
  uint32_t MemExportWrittenInBlock(uint32_t cf_index) const {
    return 2 * cf_index + 1 < memexport_per_cf.size() ? memexport_per_cf[2 * cf_index + 1] : 0;
  }
  bool UsesMemExport() const { return !memexport_stream_constants.empty() || memexport_data_written != 0; }
  // Bit n set when a texture binding reads fetch constant n.
  uint32_t UsedTextureFetchMask() const;
};

class Shader {
 public:
  struct TranslationError {
    bool is_fatal = false;
    std::string message;
  };

  class Translation {
   public:
    Translation(Shader& shader, uint64_t modification) : shader_(shader), modification_(modification) {}
    virtual ~Translation() = default;
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    Shader& shader() const { return shader_; }
    uint64_t modification() const { return modification_; }
    bool is_valid() const { return is_valid_; }
    bool is_translated() const { return is_translated_; }
    const std::vector<TranslationError>& errors() const { return errors_; }
    const std::vector<uint8_t>& translated_binary() const { return translated_binary_; }
    const std::string& host_disassembly() const { return host_disassembly_; }
    void set_host_disassembly(std::string text) { host_disassembly_ = std::move(text); }
    std::string BinaryAsString() const { return std::string(translated_binary_.begin(), translated_binary_.end()); }

    // Writes "shader_{hash}_{modification}.{prefix}.bin.{vert|frag}" and, when there is host
    // text, the same name without ".bin". Nothing for an invalid translation. Returns the paths
    // written (binary, text); the text path is empty when no text file was written. A folder
    // that cannot be made is reported through `error` and nothing is written.
    std::pair<std::filesystem::path, std::filesystem::path> WriteDump(const std::filesystem::path& folder,
                                                                     std::string_view prefix,
                                                                     std::string* error = nullptr) const;

   private:
    friend class ShaderTranslator;
    Shader& shader_;
    uint64_t modification_;
    bool is_valid_ = false;
    bool is_translated_ = false;
    std::vector<TranslationError> errors_;
    std::vector<uint8_t> translated_binary_;
    std::string host_disassembly_;
  };

  // Copies the microcode; with `swap` each word is byte-swapped (the console's words are
  // big-endian). `ucode` may be null when `word_count` is 0.
  Shader(ShaderType type, uint64_t ucode_hash, const uint32_t* ucode, size_t word_count, bool swap);
  virtual ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  ShaderType type() const { return type_; }
  uint64_t ucode_hash() const { return ucode_hash_; }
  std::span<const uint32_t> ucode() const { return ucode_; }
  bool is_analysed() const { return analysis_.analysed; }
  const UcodeAnalysis& analysis() const { return analysis_; }
  const std::string& ucode_disassembly() const { return analysis_.disassembly; }

  // The translation for a modification, made empty when new (`created` tells which).
  Translation* FindOrAddTranslation(uint64_t modification, bool* created = nullptr);
  void DropTranslation(uint64_t modification);

  // Writes "shader_{hash:016X}.ucode.bin.{vert|frag}" (the words in host order) and, once
  // analysed, "shader_{hash:016X}.ucode.{vert|frag}" (the disassembly). Returns the paths
  // (binary, text; text empty when not written). A folder that cannot be made is reported
  // through `error` and nothing is written.
  std::pair<std::filesystem::path, std::filesystem::path> WriteUcodeDump(const std::filesystem::path& folder,
                                                                         std::string* error = nullptr) const;

 protected:
  virtual std::unique_ptr<Translation> NewTranslation(uint64_t modification);

 private:
  friend void AnalyzeUcode(Shader& shader, string::StringBuffer& buffer);
  ShaderType type_;
  std::vector<uint32_t> ucode_;
  uint64_t ucode_hash_;
  UcodeAnalysis analysis_;
  std::unordered_map<uint64_t, std::unique_ptr<Translation>> translations_;
};

// A shader translated to SPIR-V; the translator records its bindings once, on the first
// translation.
class SpirvShader : public Shader {
 public:
  class SpirvTranslation : public Translation {
   public:
    using Translation::Translation;
  };

  using Shader::Shader;

  // Texture binding words: fetch constant bits 0-4, dimension bits 5-6 (1 = 1D or 2D, 2 = 3D,
  // 3 = cube), signed bit 7. Sampler words: fetch constant bits 0-4, mag 5-6, min 7-8, mip 9-10,
  // anisotropic filter 11-13.
  // Publishes the binding lists; only the first call has an effect. True when it did.
  bool PublishBindings(std::vector<uint32_t> texture_bindings, std::vector<uint32_t> sampler_bindings,
                       uint32_t used_texture_mask);
  bool bindings_prepared() const { return bindings_published_.load(std::memory_order_acquire) != 0; }
  const std::vector<uint32_t>& texture_binding_words() const { return texture_binding_words_; }
  const std::vector<uint32_t>& sampler_binding_words() const { return sampler_binding_words_; }
  uint32_t used_texture_mask() const { return used_texture_mask_; }

 protected:
  std::unique_ptr<Translation> NewTranslation(uint64_t modification) override;

 private:
  std::atomic<uint32_t> bindings_prepared_{0};
  std::atomic<uint32_t> bindings_published_{0};
  std::vector<uint32_t> texture_binding_words_;
  std::vector<uint32_t> sampler_binding_words_;
  uint32_t used_texture_mask_ = 0;
};

// Analyses the shader's microcode once (nothing when already analysed): the program size,
// branch targets, registers, constants, fetches, bindings, results, memory-export reachability
// and the disassembly text. `buffer` is the caller's, reset and reused. When `dump_shaders`
// names a folder the microcode is dumped there.
void AnalyzeUcode(Shader& shader, string::StringBuffer& buffer);
void AnalyzeUcode(Shader& shader);

// The disassembly of a program as the analysis writes it.
std::string DisassembleUcode(ShaderType type, std::span<const uint32_t> ucode);

// The interpolators a pixel shader reads, from SQ_PROGRAM_CNTL and SQ_CONTEXT_MISC; the
// parameter-generation interpolator (removed from the mask) or 0xFFFFFFFF.
struct InterpolatorInputs {
  uint32_t mask = 0;
  uint32_t param_gen_interpolator = 0xFFFFFFFF;
};
InterpolatorInputs InterpolatorInputMask(const Shader& pixel_shader, uint32_t sq_program_cntl,
                                         uint32_t sq_context_misc);

}  // namespace kit::graphics
