#pragma once
// Translates analysed console shaders into SPIR-V modules for Vulkan. Per-draw state the code does
// not depend on comes from the system constants block, filled by the renderer with the offsets
// below; everything that changes the code is in the 64-bit modification word.
//
//   kit::graphics::SpirvShaderTranslator translator(kit::graphics::SpirvShaderTranslator::TranslatorFeatures{});
//   auto* translation = shader.FindOrAddTranslation(translator.DefaultVertexModification(regs, 0));
//   if (translator.TranslateAnalyzedShader(*translation)) use(translation->translated_binary());

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kit/graphics/shader_translator.h"
#include "kit/graphics/spirv_builder.h"

namespace kit::graphics {

class SpirvShaderTranslator : public ShaderTranslator {
 public:
  struct TranslatorFeatures {
    uint32_t spirv_version = 0x10000;
    uint32_t max_storage_buffer_range = 0x8000000;
    bool full_32bit_indices = false;
    bool vertex_stores = false;
    bool fragment_stores = false;
    bool device_flag_0 = false;
    bool device_flag_1 = false;
    bool device_flag_2 = false;
    bool signed_zero_inf_nan_preserve = false;
    bool denorm_flush_to_zero = false;
    bool rounding_mode_rte = false;
    bool sample_interlock = false;
    bool demote_to_helper = false;
    bool sample_mask_output = false;
    bool native_2x_msaa = true;
    bool second_edram_flag = true;
    bool fragment_shader_interlock = false;
    uint32_t draw_resolution_scale_x = 1;
    uint32_t draw_resolution_scale_y = 1;
    float pixel_size_x = 1.0f;
    float pixel_size_y = 1.0f;
    bool dynamic_resolution_scale = false;
    // Set by MakeDepthOnlyPixelShader while it runs: a module without microcode.
    bool depth_only = false;

    // Every capability on (SPIR-V 1.5, unlimited buffers).
    static TranslatorFeatures Everything();
  };

  // Members of "XeSystemConstants" by member index.
  enum SystemConstant : uint32_t {
    kSystemConstantFlags = 0,
    kSystemConstantVertexIndexLoadAddress,
    kSystemConstantVertexIndexEndian,
    kSystemConstantLineLoopClosingIndex,
    kSystemConstantVertexBaseIndex,
    kSystemConstantVertexIndexReset,
    kSystemConstantComputeMemexportVertexCount,
    kSystemConstantUserClipPlanes,
    kSystemConstantVertexIndexMin,
    kSystemConstantVertexIndexMax,
    kSystemConstantNdcScale,
    kSystemConstantPointVertexDiameterMin,
    kSystemConstantNdcOffset,
    kSystemConstantPointVertexDiameterMax,
    kSystemConstantPointConstantDiameter,
    kSystemConstantPointScreenDiameterToNdcRadius,
    kSystemConstantTexturesResolutionScaled,
    kSystemConstantTextureSwizzledSigns,
    kSystemConstantTextureSwizzles,
    kSystemConstantAlphaTestReference,
    kSystemConstantAlphaToMask,
    kSystemConstantEdram32bppTilePitchDwordsScaled,
    kSystemConstantEdramDepthBaseDwordsScaled,
    kSystemConstantColorExpBias,
    kSystemConstantEdramPolyOffsetFrontScale,
    kSystemConstantEdramPolyOffsetBackScale,
    kSystemConstantEdramPolyOffsetFrontOffset,
    kSystemConstantEdramPolyOffsetBackOffset,
    kSystemConstantEdramStencilFront,
    kSystemConstantEdramStencilBack,
    kSystemConstantEdramRtBaseDwordsScaled,
    kSystemConstantEdramRtFormatFlags,
    kSystemConstantEdramRtBlendFactorsOps,
    kSystemConstantEdramRtKeepMask,
    kSystemConstantEdramRtClamp,
    kSystemConstantEdramBlendConstant,
    kSystemConstantTextureResolutionScale,
    kSystemConstantPixelPositionScaleReciprocal,
    kSystemConstantCount = 38,
  };
  // Byte offsets of the system constants, in member order.
  static const std::array<uint32_t, kSystemConstantCount>& SystemConstantOffsets();

  explicit SpirvShaderTranslator(const TranslatorFeatures& features);
  ~SpirvShaderTranslator() override;

  static uint64_t VertexModification(uint32_t register_count, uint32_t host_stage) {
    return (uint64_t(register_count & 0xFF) << 17) | (uint64_t(host_stage & 0xF) << 32);
  }
  static uint64_t PixelModification(uint32_t register_count) { return uint64_t(register_count & 0xFF) << 32; }
  uint64_t DefaultVertexModification() const override { return VertexModification(0, 0); }
  uint64_t DefaultPixelModification() const override { return PixelModification(0); }

  // The 32-bit words (bit k = word k) a vertex fetch of `data_format` reads for the value
  // components in `used_components` (x = bit 0).
  static uint32_t VertexFetchWordMask(uint32_t data_format, uint32_t used_components);

  // The console's small float formats in shader code, bit-exact: 7e3 (10-bit colour channels,
  // codes in bits 0-9) and 20e4 (24-bit depth, codes in bits 0-23). `glsl` is the module's
  // GLSL.std.450 import. With `half_range`, depth in [0, 0.5] fills the code range.
  static spv::Id EncodeFloat7e3(SpirvBuilder& builder, spv::Id value, spv::Id glsl);
  static spv::Id EncodeClampedFloat7e3(SpirvBuilder& builder, spv::Id value, spv::Id glsl);
  static spv::Id DecodeFloat7e3(SpirvBuilder& builder, spv::Id packed, uint32_t offset, bool as_uint, spv::Id glsl);
  static spv::Id EncodeDepth20e4(SpirvBuilder& builder, spv::Id depth, bool round_to_nearest_even, bool half_range,
                                 spv::Id glsl);
  static spv::Id DecodeDepth20e4(SpirvBuilder& builder, spv::Id packed, uint32_t offset, bool half_range, bool as_uint,
                                 spv::Id glsl);

  // The SPIR-V words of a pixel shader without microcode for `depth_mode` (the modification's
  // depth field): only depth conversion, or under interlock the depth and stencil test.
  std::vector<uint32_t> MakeDepthOnlyPixelShader(uint32_t depth_mode);

 protected:
  void ResetState() override;
  uint32_t ModificationRegisterCount() const override;
  void BeginModule() override;
  std::vector<uint8_t> FinishModule() override;
  void RecordBindings() override;
  void OpenLabel(uint32_t cf_index) override;
  void ProcessExecInstructionBegin(const ParsedExec& exec) override;
  void ProcessExecInstructionEnd(const ParsedExec& exec) override;
  void ProcessLoopStartInstruction(const ParsedLoopStart& loop) override;
  void ProcessLoopEndInstruction(const ParsedLoopEnd& loop) override;
  void ProcessJumpInstruction(const ParsedJump& jump) override;
  void ProcessAllocInstruction(const ParsedAlloc& alloc, uint8_t memexport_written_before) override;
  void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t memexport_written) override;
  void ProcessVertexFetchInstruction(const ParsedVertexFetch& fetch) override;
  void ProcessTextureFetchInstruction(const ParsedTextureFetch& fetch) override;

 private:
  bool is_pixel_shader() const { return current_shader().type() == ShaderType::kPixel; }
  bool is_vertex_shader() const { return current_shader().type() == ShaderType::kVertex; }
  uint64_t modification() const { return current_translation().modification(); }
  uint32_t host_vertex_stage() const { return uint32_t(modification() >> 32) & 0xF; }
  bool has_labels() const { return !current_shader().analysis().labels.empty(); }
  bool rectangle() const { return is_vertex_shader() && host_vertex_stage() == 10; }

  // Set-up.
  void DeclareTypesAndConstants();
  void DeclareSystemConstants();
  void DeclareConstantBlocks();
  void DeclareMainVariables();
  void DeclareVertexInterface();
  void DeclarePixelInterface();
  void BeginVertexMain();
  void FinishVertexMain();
  // The guest's index `position` of an index buffer that the shader reads itself (16 or 32 bits
  // by the system flags, byte-swapped), as a uint.
  spv::Id FetchGuestIndex(spv::Id position);
  // The vertex index the console hands to the shader: based, masked to 24 bits, clamped, float.
  spv::Id FinishVertexIndex(spv::Id index);
  // Guest vertex `number` of a draw whose indices the shader fetches where `indexed` holds, as
  // the shader receives it.
  spv::Id FetchPrimitiveVertexIndex(spv::Id number, spv::Id indexed);
  // Guest index `position` of the index buffer where system flag 1 is set, else the position.
  spv::Id FetchIndexIfIndexed(spv::Id position);
  // The compute stage's vertex index and registers, gating its exports to real vertices.
  void BeginComputeMain();
  // Run in the main loop's end block for rectangles: saves the guest vertex just run, runs the
  // microcode again for the next one, and after the third emits the host corner.
  void EmitRectangleExpansion();
  // The microcode's own state as at the start of the shader.
  void ResetMicrocodeState();
  // Narrows where an invocation may export to memory by one more condition.
  void AndExportCondition(spv::Id term);
  // Whether bit `bit` of the system flags is set, as a bool.
  spv::Id SystemFlag(uint32_t bit);
  void BeginPixelMain();
  void EmitPixelShaderEpilogue();
  void AddPixelExecutionModes();
  // The register that receives generated parameters, or -1.
  int ParamGenRegister() const;
  uint32_t PixelDepthMode() const { return uint32_t(modification() >> 46) & 7; }
  // Shader-converted depth: modes 2 (truncating) and 3 (rounding).
  bool ConvertsDepth() const { return (PixelDepthMode() >> 1) == 1; }
  bool IsAlphaToCoverageCandidate() const;
  spv::Id AlphaToCoverageSample(spv::Id mask, spv::Id alpha, spv::Id dither, uint32_t host_bit, float threshold, float step);
  // Whether `alpha` passes the alpha test `function` (the flags' field; 7, always, is the
  // caller's to skip).
  spv::Id AlphaTestPasses(spv::Id alpha, spv::Id function);
  // Alpha to coverage's 2x2 dither of this pixel: 0 to 3 threshold steps from `alpha_to_mask`.
  spv::Id AlphaToCoverageDither(spv::Id alpha_to_mask);
  void AddToInterface(spv::Id variable) { interface_.push_back(variable); }

  // Control flow.
  void OpenMainLoop();
  void CloseMainLoop();
  void CloseConditionals();
  void CloseInstructionPredicate();
  void UpdateExecConditional(ConditionKind kind, uint32_t bool_constant, bool condition);
  void EnterInstructionPredicate(bool predicated, bool condition);
  void EnsureOpenBlock();
  // Records a jump to `address` from the current block and branches to the loop's continue block.
  void JumpToAddress(uint32_t address);
  spv::Id LoadLoopConstant(uint32_t index);

  // Operands and results.
  spv::Id OperandIndex(AddressingMode mode, uint32_t storage_index, bool is_float_constant);
  spv::Id LoadOperandSource(const InstructionOperand& operand);
  spv::Id ModifyOperand(spv::Id value, const InstructionOperand& operand, bool invert_negation = false,
                        bool force_absolute = false);
  spv::Id SwizzleOperand(spv::Id value, const InstructionOperand& operand, uint32_t component_mask);
  void OperandScalarXY(spv::Id value, const InstructionOperand& operand, spv::Id& x, spv::Id& y);
  spv::Id AbsoluteOperand(spv::Id value, const InstructionOperand& operand);
  void StoreInstructionResult(const InstructionResult& result, spv::Id value);
  spv::Id SystemConstantPointer(uint32_t member, spv::Id type);
  spv::Id LoadSharedMemoryWord(spv::Id dword_address);
  spv::Id EndianSwap32(spv::Id value, spv::Id endian);
  // The four words of a uint4 byte-swapped by the console's 128-bit endian modes (0-5).
  spv::Id EndianSwap128(spv::Id value, spv::Id endian);
  // Replaces the bits of `mask` (or the whole word when it is NoResult) of a guest memory word.
  void StoreSharedMemoryWord(spv::Id value, spv::Id dword_address, spv::Id mask);
  // The element of a single shared-memory buffer: guest addresses wrap at 512 MB.
  spv::Id SharedMemoryElement(spv::Id dword_address);
  // Word `word` (0-191) of the fetch constants block, as a uint.
  spv::Id LoadFetchConstantWord(uint32_t word);
  // Value components (x = bit 0) that a result's written channels take from the instruction.
  static uint32_t ReferencedValueComponents(const InstructionResult& result);

  // Vertex fetch.
  spv::Id UnpackVertexFetchComponent(const ParsedVertexFetch& fetch, const std::array<spv::Id, 4>& words,
                                     uint32_t component);

  // ALU.
  spv::Id TranslateVectorAluOp(const ParsedAluInstruction& alu, bool& predicate_written);
  spv::Id TranslateScalarAluOp(const ParsedAluInstruction& alu, bool& predicate_written);
  spv::Id SelectZeroProduct(spv::Id product, spv::Id abs_a, spv::Id abs_b);
  spv::Id ZeroProductMul(spv::Id a, spv::Id b, uint32_t width);
  void EmitPixelKill(spv::Id condition);
  void StoreAddressRegister(spv::Id value, bool round);

  // Interlock output path: the pixel shader tests depth and stencil and writes colours into an
  // emulated EDRAM buffer itself, inside a fragment-shader-interlock critical section.
  bool interlock() const { return features_.fragment_shader_interlock; }
  // Whether the depth and stencil test waits for the microcode (it can change depth or coverage
  // in ways the test must see), instead of running before it.
  bool LateInterlockDepthTest() const;
  void DeclareInterlockVariables();
  void BeginInterlockEarlyTest();
  void EmitInterlockEpilogue();
  // The MSAA sample count field of the system flags: 0 one, 1 two, 2 four samples.
  spv::Id EmitMsaaSamplesField();
  // The covered guest samples of this pixel into the interlock sample mask.
  void EmitGuestSampleMask(spv::Id msaa);
  // The EDRAM words of this pixel: its depth and, when colours are written, its colour offsets.
  void EmitEdramAddresses(spv::Id msaa);
  // The address of guest sample `sample` from sample 0's; `wide` (or none) selects 64-bit samples.
  spv::Id EmitSampleAddress(spv::Id address, uint32_t sample, spv::Id wide);
  spv::Id EdramPointer(spv::Id address);
  // The depth to test and its slopes, taken where all the quad's invocations run.
  void EmitDepthAndSlopes();
  void EmitDepthStencilTest(spv::Id msaa, bool mask_may_be_zero);
  std::array<spv::Id, 4> EmitUnpackEdramColor(spv::Id low, spv::Id high, spv::Id format);
  std::pair<spv::Id, spv::Id> EmitPackEdramColor(spv::Id color, spv::Id format);
  spv::Id EmitClampIfFixedPoint(spv::Id value, spv::Id condition, spv::Id minimum, spv::Id maximum);
  struct BlendInputs {
    spv::Id fixed, minimum, maximum;
    spv::Id source_rgb, source_alpha, destination_rgb, destination_alpha, constant_rgb, constant_alpha;
  };
  spv::Id EmitBlendChannel(const BlendInputs& inputs, bool color, spv::Id operation, spv::Id source_factor,
                           spv::Id destination_factor);
  // A colour (vec3) or alpha value weighted by a blend factor.
  spv::Id EmitBlendColorFactor(const BlendInputs& inputs, spv::Id value, spv::Id factor) {
    return EmitBlendFactor(inputs, true, value, factor);
  }
  spv::Id EmitBlendAlphaFactor(const BlendInputs& inputs, spv::Id value, spv::Id factor) {
    return EmitBlendFactor(inputs, false, value, factor);
  }
  spv::Id EmitBlendFactor(const BlendInputs& inputs, bool color, spv::Id value, spv::Id factor);
  void EmitEdramColorWrite(uint32_t target, spv::Id color);
  spv::Id LoadSampleMask();
  void StoreSampleMask(spv::Id mask);
  // Edram geometry at the translator's resolution scale, in 32-bit words.
  uint32_t EdramTileWidth() const { return 80 * features_.draw_resolution_scale_x; }
  uint32_t EdramTileHeight() const { return 16 * features_.draw_resolution_scale_y; }
  uint32_t EdramSize() const { return 2048 * EdramTileWidth() * EdramTileHeight(); }

  // Memory export.
  bool MemoryExportAllowed() const;
  // Exports eM registers of `mask` to the address, element and format in eA.
  void ExportToMemory(uint32_t mask);

  // Texture fetch. Bindings are shared by every fetch of the same key, in order of first use.
  struct TextureBinding {
    uint32_t fetch_constant;
    uint32_t dimension;  // 1 for 1D and 2D (a 2D array), 2 for 3D, 3 for cube
    bool is_signed;
    spv::Id variable;
  };
  struct SamplerBinding {
    uint32_t fetch_constant, mag_filter, min_filter, mip_filter, aniso_filter;
    spv::Id variable;
  };
  // How one sampling reads: coordinates, and an explicit LOD or explicit gradients.
  struct SampleArguments {
    spv::Id coordinates = 0;
    spv::Id lod = 0;
    spv::Id gradient_x = 0, gradient_y = 0;
  };
  size_t FindOrAddTextureBinding(uint32_t fetch_constant, uint32_t dimension, bool is_signed);
  size_t FindOrAddSamplerBinding(uint32_t fetch_constant, uint32_t mag_filter, uint32_t min_filter, uint32_t mip_filter,
                                 uint32_t aniso_filter);
  spv::Id SampleTexture(spv::Id texture_variable, spv::Id sampler_variable, const SampleArguments& arguments);
  // The unsigned sample where `need_unsigned` holds and the signed one where `need_signed` does,
  // each float4(0) where it was not taken.
  std::pair<spv::Id, spv::Id> SampleBothSignednesses(size_t unsigned_texture, size_t signed_texture, spv::Id sampler,
                                                     const SampleArguments& arguments, spv::Id need_unsigned,
                                                     spv::Id need_signed);
  spv::Id QueryLodBySignedness(size_t unsigned_texture, size_t signed_texture, spv::Id sampler, spv::Id coordinates,
                               spv::Id use_signed);
  spv::Id LoadSystemConstantArrayWord(uint32_t member, uint32_t word);
  spv::Id PwlGammaToLinear(spv::Id value, bool already_clamped);
  spv::Id LinearToPwlGamma(spv::Id value, bool already_clamped);

  // Small helpers.
  spv::Id FloatType(uint32_t components) const { return type_float_[components - 1]; }
  spv::Id FloatConst(float value, uint32_t components);
  spv::Id Glsl(spv::Id type, GLSLstd450 op, spv::Id a) { return builder_->CreateGlslStd450Call(type, glsl_, op, a); }
  spv::Id Glsl(spv::Id type, GLSLstd450 op, spv::Id a, spv::Id b) {
    return builder_->CreateGlslStd450Call(type, glsl_, op, a, b);
  }
  spv::Id Glsl(spv::Id type, GLSLstd450 op, spv::Id a, spv::Id b, spv::Id c) {
    return builder_->CreateGlslStd450Call(type, glsl_, op, a, b, c);
  }
  spv::Id BoolType(spv::Id float_type);

  TranslatorFeatures features_;
  std::unique_ptr<SpirvBuilder> builder_;
  std::vector<spv::Id> interface_;
  spv::Function* main_ = nullptr;

  spv::Id glsl_ = 0;
  spv::Id type_void_ = 0, type_bool_ = 0, type_int_ = 0, type_uint_ = 0;
  std::array<spv::Id, 4> type_bool_vec_ = {}, type_int_vec_ = {}, type_uint_vec_ = {}, type_float_ = {};
  spv::Id const_int_0_ = 0, const_uint_0_ = 0, const_float2_0_1_ = 0;
  std::array<spv::Id, 4> const_float_0_ = {}, const_float_1_ = {};
  spv::Id type_float4_array_4_ = 0, type_float4_array_6_ = 0, type_uint4_array_2_ = 0, type_uint4_array_4_ = 0;

  spv::Id system_constants_ = 0;
  std::array<spv::Id, kSystemConstantCount> system_constant_types_ = {};
  spv::Id system_flags_ = 0;
  spv::Id float_constants_ = 0;
  uint32_t float_constant_count_ = 0;
  spv::Id bool_loop_constants_ = 0;
  spv::Id fetch_constants_ = 0;
  spv::Id shared_memory_ = 0;
  uint32_t shared_memory_buffer_count_ = 1;
  spv::StorageClass buffer_storage_class_ = spv::StorageClassUniform;

  spv::Id var_predicate_ = 0, var_loop_count_ = 0, var_address_register_ = 0, var_loop_address_ = 0;
  spv::Id var_previous_scalar_ = 0, var_vfetch_address_ = 0, var_tfetch_lod_ = 0;
  spv::Id var_tfetch_gradients_h_ = 0, var_tfetch_gradients_v_ = 0, var_registers_ = 0;
  spv::Id var_kill_pixel_ = 0;
  std::vector<TextureBinding> texture_bindings_;
  spv::Id var_memexport_address_ = 0, var_memexport_data_written_ = 0;
  std::array<spv::Id, 5> var_memexport_data_ = {};
  spv::Id export_condition_ = 0;  // where an invocation may export; none: everywhere
  std::vector<SamplerBinding> sampler_bindings_;

  spv::Id input_vertex_index_ = 0, output_per_vertex_ = 0, input_global_invocation_id_ = 0;
  // Rectangle expansion: the guest vertex being run and what the three guest vertices output.
  spv::Id var_rectangle_guest_vertex_index_ = 0, var_rectangle_per_vertex_ = 0;
  std::array<spv::Id, 8> var_rectangle_clip_distances_ = {}, var_rectangle_cull_distances_ = {};
  std::array<spv::Id, 16> var_rectangle_interpolators_ = {};
  spv::Id input_tess_coord_ = 0, input_primitive_id_ = 0, input_patch_indices_ = 0;
  spv::Id output_point_size_ = 0, output_point_coordinates_ = 0;
  int clip_distance_member_ = -1, cull_distance_member_ = -1;
  uint32_t clip_distance_count_ = 0, cull_distance_count_ = 0;
  spv::Id var_point_size_edge_flag_kill_vertex_ = 0;
  spv::Id input_frag_coord_ = 0, input_front_facing_ = 0, input_sample_id_ = 0, input_point_coordinates_ = 0;
  spv::Id output_frag_depth_ = 0, output_sample_mask_ = 0;
  std::array<spv::Id, 16> output_interpolators_ = {};
  std::array<spv::Id, 16> input_interpolators_ = {};
  std::array<spv::Id, 4> output_colors_ = {};
  // Interlock state.
  spv::Id edram_ = 0, input_sample_mask_ = 0;
  spv::Id var_fragment_depth_ = 0, var_fsi_color_written_ = 0;
  std::array<spv::Id, 4> var_fragment_data_ = {};
  spv::Id var_fsi_sample_mask_ = 0;     // bits 0-3 covered guest samples, 4-7 deferred writes
  spv::Id var_fsi_deferred_words_ = 0;  // uint4: the depth and stencil word each sample defers
  spv::Id fsi_msaa_ = 0, fsi_depth_address_ = 0, fsi_color_offset_32bpp_ = 0, fsi_color_offset_64bpp_ = 0;
  spv::Id fsi_depth_ = 0, fsi_depth_dx_ = 0, fsi_depth_dy_ = 0;
  spv::Block* fsi_alive_merge_ = nullptr;  // where the microcode of an early-tested pixel ends

  // Main loop.
  spv::Block* loop_header_ = nullptr;
  spv::Block* loop_body_ = nullptr;
  spv::Block* loop_continue_ = nullptr;
  spv::Block* loop_end_ = nullptr;
  // Rectangles run the main loop once per guest vertex in a loop of their own.
  spv::Block* rectangle_header_ = nullptr;
  spv::Block* rectangle_continue_ = nullptr;
  spv::Block* rectangle_merge_ = nullptr;
  spv::Block* switch_merge_ = nullptr;
  spv::Id entry_block_id_ = 0;
  spv::Id next_address_id_ = 0;
  spv::Id address_phi_ = 0;
  std::vector<std::pair<uint32_t, spv::Id>> switch_cases_;
  std::vector<std::pair<spv::Id, spv::Id>> next_addresses_;  // (address constant, predecessor)

  spv::Block* exec_merge_ = nullptr;
  int64_t exec_bool_constant_ = -1;
  bool exec_condition_ = false;
  spv::Block* predicate_merge_ = nullptr;
  bool predicate_condition_ = false;
  bool predicate_written_ = false;
};

}  // namespace kit::graphics
