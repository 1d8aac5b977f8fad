// The SPIR-V translator's set-up: types, constants, uniform blocks and buffers, the stage
// interfaces and prologues, and binding bookkeeping after a translation.

#include "kit/graphics/spirv_shader_translator.h"

#include <cstring>
#include <string>

namespace kit::graphics {

namespace {
// A registered-looking tool id of our own in the upper half, version 1 in the lower.
constexpr unsigned int kGeneratorVersion = 1;

struct SystemConstantInfo {
  const char* name;
  uint32_t offset;
};
// Member order; offsets are those of scalar packing that the renderer's host structure mirrors.
constexpr std::array<SystemConstantInfo, SpirvShaderTranslator::kSystemConstantCount> kSystemConstants = {{
    {"flags", 0},
    {"vertex_index_load_address", 4},
    {"vertex_index_endian", 8},
    {"line_loop_closing_index", 12},
    {"vertex_base_index", 16},
    {"vertex_index_reset", 20},
    {"compute_memexport_vertex_count", 24},
    {"user_clip_planes", 28},
    {"vertex_index_min", 496},
    {"vertex_index_max", 500},
    {"ndc_scale", 124},
    {"point_vertex_diameter_min", 136},
    {"ndc_offset", 140},
    {"point_vertex_diameter_max", 152},
    {"point_constant_diameter", 156},
    {"point_screen_diameter_to_ndc_radius", 164},
    {"textures_resolution_scaled", 172},
    {"texture_swizzled_signs", 176},
    {"texture_swizzles", 208},
    {"alpha_test_reference", 272},
    {"alpha_to_mask", 276},
    {"edram_32bpp_tile_pitch_dwords_scaled", 280},
    {"edram_depth_base_dwords_scaled", 284},
    {"color_exp_bias", 288},
    {"edram_poly_offset_front_scale", 304},
    {"edram_poly_offset_back_scale", 308},
    {"edram_poly_offset_front_offset", 312},
    {"edram_poly_offset_back_offset", 316},
    {"edram_stencil_front", 320},
    {"edram_stencil_back", 328},
    {"edram_rt_base_dwords_scaled", 336},
    {"edram_rt_format_flags", 352},
    {"edram_rt_blend_factors_ops", 368},
    {"edram_rt_keep_mask", 384},
    {"edram_rt_clamp", 416},
    {"edram_blend_constant", 480},
    {"texture_resolution_scale", 512},
    {"pixel_position_scale_reciprocal", 528},
}};
}  // namespace

SpirvShaderTranslator::TranslatorFeatures SpirvShaderTranslator::TranslatorFeatures::Everything() {
  TranslatorFeatures features;
  features.spirv_version = 0x10500;
  features.max_storage_buffer_range = 0xFFFFFFFF;
  features.full_32bit_indices = features.vertex_stores = features.fragment_stores = true;
  features.device_flag_0 = features.device_flag_1 = features.device_flag_2 = true;
  features.signed_zero_inf_nan_preserve = features.denorm_flush_to_zero = features.rounding_mode_rte = true;
  features.sample_interlock = features.demote_to_helper = features.sample_mask_output = true;
  return features;
}

const std::array<uint32_t, SpirvShaderTranslator::kSystemConstantCount>& SpirvShaderTranslator::SystemConstantOffsets() {
  static const std::array<uint32_t, kSystemConstantCount> offsets = [] {
    std::array<uint32_t, kSystemConstantCount> result{};
    for (size_t i = 0; i < result.size(); ++i) result[i] = kSystemConstants[i].offset;
    return result;
  }();
  return offsets;
}

SpirvShaderTranslator::SpirvShaderTranslator(const TranslatorFeatures& features) : features_(features) {}
SpirvShaderTranslator::~SpirvShaderTranslator() = default;

uint32_t SpirvShaderTranslator::ModificationRegisterCount() const {
  const uint64_t word = modification();
  return is_pixel_shader() ? uint32_t(word >> 32) & 0xFF : uint32_t(word >> 17) & 0xFF;
}

void SpirvShaderTranslator::ResetState() {
  ShaderTranslator::ResetState();
  // Blocks the builder never received belong to no function: free them with the builder.
  builder_.reset();
  interface_.clear();
  main_ = nullptr;
  input_vertex_index_ = output_per_vertex_ = input_global_invocation_id_ = 0;
  var_rectangle_guest_vertex_index_ = var_rectangle_per_vertex_ = 0;
  var_rectangle_clip_distances_ = {};
  var_rectangle_cull_distances_ = {};
  var_rectangle_interpolators_ = {};
  input_tess_coord_ = input_primitive_id_ = input_patch_indices_ = 0;
  output_point_size_ = output_point_coordinates_ = 0;
  clip_distance_member_ = cull_distance_member_ = -1;
  clip_distance_count_ = cull_distance_count_ = 0;
  var_point_size_edge_flag_kill_vertex_ = 0;
  input_frag_coord_ = input_front_facing_ = input_sample_id_ = input_point_coordinates_ = 0;
  output_frag_depth_ = output_sample_mask_ = 0;
  output_interpolators_ = {};
  input_interpolators_ = {};
  output_colors_ = {};
  edram_ = input_sample_mask_ = var_fragment_depth_ = var_fsi_color_written_ = 0;
  var_fragment_data_ = {};
  var_fsi_sample_mask_ = var_fsi_deferred_words_ = 0;
  fsi_msaa_ = fsi_depth_address_ = fsi_color_offset_32bpp_ = fsi_color_offset_64bpp_ = 0;
  fsi_depth_ = fsi_depth_dx_ = fsi_depth_dy_ = 0;
  fsi_alive_merge_ = nullptr;
  float_constants_ = bool_loop_constants_ = fetch_constants_ = shared_memory_ = 0;
  var_registers_ = var_kill_pixel_ = 0;
  texture_bindings_.clear();
  var_memexport_address_ = var_memexport_data_written_ = export_condition_ = 0;
  var_memexport_data_ = {};
  sampler_bindings_.clear();
  loop_header_ = loop_body_ = loop_continue_ = loop_end_ = switch_merge_ = nullptr;
  rectangle_header_ = rectangle_continue_ = rectangle_merge_ = nullptr;
  switch_cases_.clear();
  next_addresses_.clear();
  exec_merge_ = predicate_merge_ = nullptr;
  exec_bool_constant_ = -1;
  predicate_written_ = false;
}

spv::Id SpirvShaderTranslator::FloatConst(float value, uint32_t components) {
  const spv::Id scalar = builder_->makeFloatConstant(value);
  if (components == 1) return scalar;
  return builder_->makeCompositeConstant(FloatType(components), std::vector<spv::Id>(components, scalar));
}

spv::Id SpirvShaderTranslator::BoolType(spv::Id float_type) {
  const int count = builder_->getNumTypeComponents(float_type);
  return type_bool_vec_[count - 1];
}

void SpirvShaderTranslator::DeclareTypesAndConstants() {
  SpirvBuilder& b = *builder_;
  type_void_ = b.makeVoidType();
  type_bool_ = b.makeBoolType();
  type_int_ = b.makeIntType(32);
  type_uint_ = b.makeUintType(32);
  type_float_[0] = b.makeFloatType(32);
  type_bool_vec_[0] = type_bool_;
  type_int_vec_[0] = type_int_;
  type_uint_vec_[0] = type_uint_;
  for (int n = 2; n <= 4; ++n) {
    type_bool_vec_[n - 1] = b.makeVectorType(type_bool_, n);
    type_int_vec_[n - 1] = b.makeVectorType(type_int_, n);
    type_uint_vec_[n - 1] = b.makeVectorType(type_uint_, n);
    type_float_[n - 1] = b.makeVectorType(type_float_[0], n);
  }
  const_int_0_ = b.makeIntConstant(0);
  const_uint_0_ = b.makeUintConstant(0);
  for (uint32_t n = 1; n <= 4; ++n) {
    const_float_0_[n - 1] = FloatConst(0.0f, n);
    const_float_1_[n - 1] = FloatConst(1.0f, n);
  }
  const_float2_0_1_ = b.makeCompositeConstant(type_float_[1], {const_float_0_[0], const_float_1_[0]});
  type_float4_array_4_ = b.MakeArrayType(type_float_[3], 4, 16);
  type_float4_array_6_ = b.MakeArrayType(type_float_[3], 6, 16);
  type_uint4_array_2_ = b.MakeArrayType(type_uint_vec_[3], 2, 16);
  type_uint4_array_4_ = b.MakeArrayType(type_uint_vec_[3], 4, 16);
}

void SpirvShaderTranslator::DeclareSystemConstants() {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0], f2 = type_float_[1], f3 = type_float_[2], f4 = type_float_[3];
  const spv::Id u = type_uint_, u2 = type_uint_vec_[1], u4 = type_uint_vec_[3];
  system_constant_types_ = {u,  u,  u,  u,  type_int_, u,  u,  type_float4_array_6_, u,  u,  f3, f, f3,
                            f,  f2, f2, u,  type_uint4_array_2_, type_uint4_array_4_, f,  u,  u,  u,  f4,
                            f,  f,  f,  f,  u2, u2, u4, u4, u4, type_uint4_array_2_, type_float4_array_4_, f4, f4, f2};
  const uint32_t count = features_.dynamic_resolution_scale ? 38 : 36;
  std::vector<spv::Id> members(system_constant_types_.begin(), system_constant_types_.begin() + count);
  const spv::Id type = b.makeStructType(members, "XeSystemConstants");
  for (uint32_t i = 0; i < count; ++i) {
    b.addMemberName(type, int(i), kSystemConstants[i].name);
    b.addMemberDecoration(type, i, spv::DecorationOffset, int(kSystemConstants[i].offset));
  }
  b.addDecoration(type, spv::DecorationBlock);
  system_constants_ = b.createVariable(spv::NoPrecision, spv::StorageClassUniform, type, "xe_uniform_system_constants");
  b.addDecoration(system_constants_, spv::DecorationDescriptorSet, 1);
  b.addDecoration(system_constants_, spv::DecorationBinding, 0);
  if (features_.spirv_version >= 0x10400) AddToInterface(system_constants_);
}

void SpirvShaderTranslator::DeclareConstantBlocks() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const bool interface_buffers = features_.spirv_version >= 0x10400;
  float_constant_count_ = analysis.float_constant_count;
  if (float_constant_count_ != 0) {
    const spv::Id array = b.MakeArrayType(type_float_[3], float_constant_count_, 16);
    const spv::Id type = b.makeStructType({array}, "XeFloatConstants");
    b.addMemberName(type, 0, "float_constants");
    b.addMemberDecoration(type, 0, spv::DecorationOffset, 0);
    b.addDecoration(type, spv::DecorationBlock);
    float_constants_ = b.createVariable(spv::NoPrecision, spv::StorageClassUniform, type, "xe_uniform_float_constants");
    b.addDecoration(float_constants_, spv::DecorationDescriptorSet, 1);
    b.addDecoration(float_constants_, spv::DecorationBinding, is_pixel_shader() ? 2 : 1);
    if (interface_buffers) AddToInterface(float_constants_);
  }
  {
    const spv::Id loops = b.MakeArrayType(type_uint_vec_[3], 8, 16);
    const spv::Id type = b.makeStructType({type_uint4_array_2_, loops}, "XeBoolLoopConstants");
    b.addMemberName(type, 0, "bool_constants");
    b.addMemberName(type, 1, "loop_constants");
    b.addMemberDecoration(type, 0, spv::DecorationOffset, 0);
    b.addMemberDecoration(type, 1, spv::DecorationOffset, 32);
    b.addDecoration(type, spv::DecorationBlock);
    bool_loop_constants_ =
        b.createVariable(spv::NoPrecision, spv::StorageClassUniform, type, "xe_uniform_bool_loop_constants");
    b.addDecoration(bool_loop_constants_, spv::DecorationDescriptorSet, 1);
    b.addDecoration(bool_loop_constants_, spv::DecorationBinding, 3);
    if (interface_buffers) AddToInterface(bool_loop_constants_);
  }
  {
    const spv::Id array = b.MakeArrayType(type_uint_vec_[3], 48, 16);
    const spv::Id type = b.makeStructType({array}, "XeFetchConstants");
    b.addMemberName(type, 0, "fetch_constants");
    b.addMemberDecoration(type, 0, spv::DecorationOffset, 0);
    b.addDecoration(type, spv::DecorationBlock);
    fetch_constants_ = b.createVariable(spv::NoPrecision, spv::StorageClassUniform, type, "xe_uniform_fetch_constants");
    b.addDecoration(fetch_constants_, spv::DecorationDescriptorSet, 1);
    b.addDecoration(fetch_constants_, spv::DecorationBinding, 4);
    if (interface_buffers) AddToInterface(fetch_constants_);
  }
  {
    const bool storage_buffer = features_.spirv_version >= 0x10300;
    const spv::Id array = b.makeRuntimeArray(type_uint_);
    b.addDecoration(array, spv::DecorationArrayStride, 4);
    const spv::Id type = b.makeStructType({array}, "XeSharedMemory");
    b.addMemberName(type, 0, "shared_memory");
    b.addMemberDecoration(type, 0, spv::DecorationOffset, 0);
    b.addMemberDecoration(type, 0, spv::DecorationRestrict);
    if (!MemoryExportAllowed()) b.addMemberDecoration(type, 0, spv::DecorationNonWritable);
    b.addDecoration(type, storage_buffer ? spv::DecorationBlock : spv::DecorationBufferBlock);
    shared_memory_buffer_count_ = features_.max_storage_buffer_range >= 0x20000000   ? 1
                                  : features_.max_storage_buffer_range >= 0x10000000 ? 2
                                                                                    : 4;
    const spv::Id variable_type =
        shared_memory_buffer_count_ == 1 ? type
                                         : b.MakeArrayType(type, shared_memory_buffer_count_, 0);
    shared_memory_ = b.createVariable(spv::NoPrecision, buffer_storage_class_, variable_type, "xe_shared_memory");
    b.addDecoration(shared_memory_, spv::DecorationDescriptorSet, 0);
    b.addDecoration(shared_memory_, spv::DecorationBinding, 0);
    if (interface_buffers) AddToInterface(shared_memory_);
  }
}

void SpirvShaderTranslator::DeclareMainVariables() {
  SpirvBuilder& b = *builder_;
  auto variable = [&b](spv::Id type, const char* name, spv::Id initializer) {
    return b.createVariable(spv::NoPrecision, spv::StorageClassFunction, type, name, initializer);
  };
  var_predicate_ = variable(type_bool_, "xe_var_predicate", b.makeBoolConstant(false));
  var_loop_count_ = variable(type_uint_vec_[3], "xe_var_loop_count", b.makeNullConstant(type_uint_vec_[3]));
  var_address_register_ = variable(type_int_, "xe_var_address_register", const_int_0_);
  var_loop_address_ = variable(type_int_vec_[3], "xe_var_loop_address", b.makeNullConstant(type_int_vec_[3]));
  var_previous_scalar_ = variable(type_float_[0], "xe_var_previous_scalar", const_float_0_[0]);
  var_vfetch_address_ = variable(type_int_, "xe_var_vfetch_address", const_int_0_);
  var_tfetch_lod_ = variable(type_float_[0], "xe_var_tfetch_lod", const_float_0_[0]);
  var_tfetch_gradients_h_ = variable(type_float_[2], "xe_var_tfetch_gradients_h", const_float_0_[2]);
  var_tfetch_gradients_v_ = variable(type_float_[2], "xe_var_tfetch_gradients_v", const_float_0_[2]);
  if (register_count() != 0) {
    const spv::Id type = b.MakeArrayType(type_float_[3], register_count(), 0);
    var_registers_ = variable(type, "xe_var_registers", spv::NoResult);
  }
  if (!is_pixel_shader() && host_vertex_stage() == 10) {
    // What each of the rectangle's three guest vertices outputs, for picking the host corner.
    var_rectangle_guest_vertex_index_ = variable(type_uint_, "xe_var_rectangle_guest_vertex_index", const_uint_0_);
    var_rectangle_per_vertex_ =
        variable(b.MakeArrayType(type_float_[3], 3, 0), "xe_var_rectangle_per_vertex", spv::NoResult);
    const spv::Id distances = b.MakeArrayType(type_float_[0], 3, 0);
    for (uint32_t n = 0; n < clip_distance_count_; ++n) {
      const std::string name = "xe_var_rectangle_clip_distance_" + std::to_string(n);
      var_rectangle_clip_distances_[n] = variable(distances, name.c_str(), spv::NoResult);
    }
    for (uint32_t n = 0; n < cull_distance_count_; ++n) {
      const std::string name = "xe_var_rectangle_cull_distance_" + std::to_string(n);
      var_rectangle_cull_distances_[n] = variable(distances, name.c_str(), spv::NoResult);
    }
    const spv::Id interpolators = b.MakeArrayType(type_float_[3], 3, 0);
    for (uint32_t n = 0; n < 16; ++n) {
      if (!output_interpolators_[n]) continue;
      const std::string name = "xe_var_rectangle_interpolator_" + std::to_string(n);
      var_rectangle_interpolators_[n] = variable(interpolators, name.c_str(), spv::NoResult);
    }
  }
  const UcodeAnalysis& analysis = current_shader().analysis();
  if (MemoryExportAllowed()) {
    var_memexport_address_ = variable(type_float_[3], "xe_var_memexport_address", const_float_0_[3]);
    for (uint32_t n = 0; n < 5; ++n) {
      if (!(analysis.memexport_data_written >> n & 1)) continue;
      const std::string name = "xe_var_memexport_data_" + std::to_string(n);
      var_memexport_data_[n] = variable(type_float_[3], name.c_str(), const_float_0_[3]);
    }
    var_memexport_data_written_ = variable(type_uint_, "xe_var_memexport_data_written", const_uint_0_);
  }
  if (is_pixel_shader() && analysis.kills_pixels && !features_.demote_to_helper) {
    var_kill_pixel_ = variable(type_bool_, "xe_var_kill_pixel", b.makeBoolConstant(false));
  }
}

spv::Id SpirvShaderTranslator::SystemConstantPointer(uint32_t member, spv::Id type) {
  (void)type;  // the member's own type; kept at call sites to say what is read
  return builder_->CreateAccessChain(spv::StorageClassUniform, system_constants_, {builder_->makeIntConstant(int(member))});
}

void SpirvShaderTranslator::BeginModule() {
  builder_ = std::make_unique<SpirvBuilder>(features_.spirv_version, kGeneratorVersion, nullptr);
  SpirvBuilder& b = *builder_;
  b.setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);
  const bool tessellation = !is_pixel_shader() && host_vertex_stage() >= 1 && host_vertex_stage() <= 6;
  b.addCapability(tessellation ? spv::CapabilityTessellation : spv::CapabilityShader);
  const bool float_controls =
      features_.signed_zero_inf_nan_preserve || features_.denorm_flush_to_zero || features_.rounding_mode_rte;
  if (features_.spirv_version < 0x10400 && float_controls) b.addExtension("SPV_KHR_float_controls");
  glsl_ = b.import("GLSL.std.450");
  buffer_storage_class_ =
      features_.spirv_version >= 0x10300 ? spv::StorageClassStorageBuffer : spv::StorageClassUniform;
  DeclareTypesAndConstants();
  DeclareSystemConstants();
  if (!features_.depth_only) DeclareConstantBlocks();
  if (is_pixel_shader()) {
    DeclarePixelInterface();
  } else {
    DeclareVertexInterface();
  }
  spv::Block* entry = nullptr;
  main_ = b.makeFunctionEntry(spv::NoPrecision, type_void_, "main", {}, {}, {}, &entry);
  system_flags_ = b.createLoad(SystemConstantPointer(kSystemConstantFlags, type_uint_), spv::NoPrecision);
  if (!features_.depth_only) DeclareMainVariables();
  if (is_pixel_shader()) {
    BeginPixelMain();
  } else {
    BeginVertexMain();
  }
  if (!features_.depth_only) OpenMainLoop();
}

std::vector<uint32_t> SpirvShaderTranslator::MakeDepthOnlyPixelShader(uint32_t depth_mode) {
  features_.depth_only = true;
  SpirvShader shader(ShaderType::kPixel, 0, nullptr, 0, false);
  AnalyzeUcode(shader);
  const uint64_t modification = (DefaultPixelModification() & ~(uint64_t(7) << 46)) | uint64_t(depth_mode & 7) << 46;
  Shader::Translation& translation = *shader.FindOrAddTranslation(modification);
  TranslateAnalyzedShader(translation);
  features_.depth_only = false;
  const std::vector<uint8_t>& bytes = translation.translated_binary();
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

void SpirvShaderTranslator::RecordBindings() {
  auto* shader = dynamic_cast<SpirvShader*>(&current_translation().shader());
  if (!shader || !current_translation().is_valid()) return;
  // One word per binding in binding order: the fetch constant and what the renderer binds for it.
  std::vector<uint32_t> textures, samplers;
  uint32_t used_mask = 0;
  for (const TextureBinding& t : texture_bindings_) {
    textures.push_back((t.fetch_constant & 31) | (t.dimension & 3) << 5 | uint32_t(t.is_signed) << 7);
    used_mask |= 1u << (t.fetch_constant & 31);
  }
  for (const SamplerBinding& s : sampler_bindings_) {
    samplers.push_back((s.fetch_constant & 31) | (s.mag_filter & 3) << 5 | (s.min_filter & 3) << 7 |
                       (s.mip_filter & 3) << 9 | (s.aniso_filter & 7) << 11);
  }
  shader->PublishBindings(std::move(textures), std::move(samplers), used_mask);
}

}  // namespace kit::graphics
