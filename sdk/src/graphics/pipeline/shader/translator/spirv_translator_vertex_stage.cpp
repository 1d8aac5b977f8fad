// The vertex side of a translation: what it declares for its host stage, what runs before the
// microcode (cleared registers, the vertex index in r0.x with the index fetch the host cannot do,
// tessellation coordinates) and after it (position formats, user clip planes, the NDC transform,
// vertex kill, point sizes and point-sprite corners).

#include <string>

#include "kit/graphics/spirv_shader_translator.h"
#include "spirv_system_flags.h"

namespace kit::graphics {

namespace {
// Host stages of the modification word.
constexpr uint32_t kStageMemoryExport = 8;
constexpr uint32_t kStagePointSprite = 9;
constexpr uint32_t kStageRectangle = 10;
bool IsTessellationStage(uint32_t stage) { return stage >= 1 && stage <= 6; }

}  // namespace

spv::Id SpirvShaderTranslator::SystemFlag(uint32_t bit) {
  SpirvBuilder& b = *builder_;
  return b.createBinOp(spv::OpINotEqual, type_bool_,
                       b.createBinOp(spv::OpBitwiseAnd, type_uint_, system_flags_, b.makeUintConstant(1u << bit)),
                       const_uint_0_);
}

void SpirvShaderTranslator::DeclareVertexInterface() {
  SpirvBuilder& b = *builder_;
  const uint64_t word = modification();
  const uint32_t stage = host_vertex_stage();
  auto input = [&](spv::Id type, const char* name, spv::BuiltIn builtin) {
    const spv::Id variable = b.createVariable(spv::NoPrecision, spv::StorageClassInput, type, name);
    b.addDecoration(variable, spv::DecorationBuiltIn, builtin);
    AddToInterface(variable);
    return variable;
  };
  if (stage == kStageMemoryExport) {
    // A compute shader has nothing to output but memory.
    input_global_invocation_id_ = input(type_uint_vec_[2], "gl_GlobalInvocationID", spv::BuiltInGlobalInvocationId);
    return;
  }
  if (IsTessellationStage(stage)) {
    input_primitive_id_ = input(type_int_, "gl_PrimitiveID", spv::BuiltInPrimitiveId);
    input_tess_coord_ = input(type_float_[2], "gl_TessCoord", spv::BuiltInTessCoord);
    input_patch_indices_ =
        b.createVariable(spv::NoPrecision, spv::StorageClassInput, type_float_[3], "xe_in_patch_control_point_indices");
    b.addDecoration(input_patch_indices_, spv::DecorationLocation, 0);
    b.addDecoration(input_patch_indices_, spv::DecorationPatch);
    AddToInterface(input_patch_indices_);
  } else {
    input_vertex_index_ = input(type_int_, "gl_VertexIndex", spv::BuiltInVertexIndex);
  }

  int location = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    if (!(word >> i & 1)) continue;
    const std::string name = "xe_out_interpolator_" + std::to_string(i);
    output_interpolators_[i] = b.createVariable(spv::NoPrecision, spv::StorageClassOutput, type_float_[3], name.c_str());
    b.addDecoration(output_interpolators_[i], spv::DecorationLocation, location++);
    b.addDecoration(output_interpolators_[i], spv::DecorationInvariant);
    AddToInterface(output_interpolators_[i]);
  }
  if (word >> 16 & 1) {
    const bool sprite = stage == kStagePointSprite;
    spv::Id& output = sprite ? output_point_coordinates_ : output_point_size_;
    output = b.createVariable(spv::NoPrecision, spv::StorageClassOutput, sprite ? type_float_[1] : type_float_[0],
                              sprite ? "xe_out_point_coordinates" : "xe_out_point_size");
    b.addDecoration(output, spv::DecorationLocation, location);
    b.addDecoration(output, spv::DecorationInvariant);
    AddToInterface(output);
  }

  const uint32_t planes = std::min(uint32_t(word >> 25) & 7, 6u);
  const bool planes_as_cull = word >> 28 & 1;
  clip_distance_count_ = planes_as_cull ? 0 : planes;
  cull_distance_count_ = (planes_as_cull ? planes : 0) + uint32_t(word >> 29 & 1);
  std::vector<spv::Id> members = {type_float_[3]};
  if (clip_distance_count_) {
    clip_distance_member_ = int(members.size());
    members.push_back(b.MakeArrayType(type_float_[0], clip_distance_count_, 0));
    b.addCapability(spv::CapabilityClipDistance);
  }
  if (cull_distance_count_) {
    cull_distance_member_ = int(members.size());
    members.push_back(b.MakeArrayType(type_float_[0], cull_distance_count_, 0));
    b.addCapability(spv::CapabilityCullDistance);
  }
  const spv::Id per_vertex = b.makeStructType(members, "gl_PerVertex");
  b.addMemberName(per_vertex, 0, "gl_Position");
  b.addMemberDecoration(per_vertex, 0, spv::DecorationBuiltIn, spv::BuiltInPosition);
  if (clip_distance_member_ >= 0) {
    b.addMemberName(per_vertex, clip_distance_member_, "gl_ClipDistance");
    b.addMemberDecoration(per_vertex, unsigned(clip_distance_member_), spv::DecorationBuiltIn, spv::BuiltInClipDistance);
  }
  if (cull_distance_member_ >= 0) {
    b.addMemberName(per_vertex, cull_distance_member_, "gl_CullDistance");
    b.addMemberDecoration(per_vertex, unsigned(cull_distance_member_), spv::DecorationBuiltIn, spv::BuiltInCullDistance);
  }
  b.addDecoration(per_vertex, spv::DecorationBlock);
  output_per_vertex_ = b.createVariable(spv::NoPrecision, spv::StorageClassOutput, per_vertex, "");
  b.addDecoration(output_per_vertex_, spv::DecorationInvariant);
  AddToInterface(output_per_vertex_);
}

spv::Id SpirvShaderTranslator::FetchGuestIndex(spv::Id position) {
  SpirvBuilder& b = *builder_;
  const spv::Id is_32bit = SystemFlag(kFlag32BitIndices);
  const spv::Id base = b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexLoadAddress, type_uint_), spv::NoPrecision);
  const spv::Id shift = b.createTriOp(spv::OpSelect, type_uint_, is_32bit, b.makeUintConstant(2), b.makeUintConstant(1));
  const spv::Id address =
      b.createBinOp(spv::OpIAdd, type_uint_, base, b.createBinOp(spv::OpShiftLeftLogical, type_uint_, position, shift));
  const spv::Id word =
      LoadSharedMemoryWord(b.createBinOp(spv::OpShiftRightLogical, type_uint_, address, b.makeUintConstant(2)));
  // A 16-bit index is the half of the word that its address names.
  const spv::Id half_offset = b.createBinOp(
      spv::OpShiftLeftLogical, type_uint_, b.createBinOp(spv::OpBitwiseAnd, type_uint_, address, b.makeUintConstant(2)),
      b.makeUintConstant(3));
  const spv::Id half = b.createTriOp(spv::OpBitFieldUExtract, type_uint_, word, half_offset, b.makeUintConstant(16));
  const spv::Id value = b.createTriOp(spv::OpSelect, type_uint_, is_32bit, word, half);
  return EndianSwap32(value, b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexEndian, type_uint_), spv::NoPrecision));
}

spv::Id SpirvShaderTranslator::FinishVertexIndex(spv::Id index) {
  SpirvBuilder& b = *builder_;
  const spv::Id base_index = b.createUnaryOp(
      spv::OpBitcast, type_uint_, b.createLoad(SystemConstantPointer(kSystemConstantVertexBaseIndex, type_int_), spv::NoPrecision));
  index = b.createBinOp(spv::OpBitwiseAnd, type_uint_, b.createBinOp(spv::OpIAdd, type_uint_, index, base_index),
                        b.makeUintConstant(0xFFFFFF));
  index = Glsl(type_uint_, GLSLstd450UClamp, index,
               b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexMin, type_uint_), spv::NoPrecision),
               b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexMax, type_uint_), spv::NoPrecision));
  return b.createUnaryOp(spv::OpConvertUToF, type_float_[0], index);
}

void SpirvShaderTranslator::BeginVertexMain() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const uint32_t stage = host_vertex_stage();
  if (analysis.point_size_components_written & 0b101) {
    var_point_size_edge_flag_kill_vertex_ = b.createVariable(
        spv::NoPrecision, spv::StorageClassFunction, type_float_[2], "xe_var_point_size_edge_flag_kill_vertex",
        b.makeCompositeConstant(type_float_[2], {b.makeFloatConstant(-1.0f), const_float_0_[0], const_float_0_[0]}));
  }
  if (var_registers_) b.createStore(b.makeNullConstant(b.getContainedTypeId(b.getTypeId(var_registers_))), var_registers_);
  for (spv::Id output : output_interpolators_) {
    if (output) b.createStore(const_float_0_[3], output);
  }
  if ((stage == kStagePointSprite || stage == kStageRectangle) && MemoryExportAllowed()) {
    // Only the first host vertex of each expanded point or rectangle exports.
    const spv::Id host_index = b.createUnaryOp(spv::OpBitcast, type_uint_, b.createLoad(input_vertex_index_, spv::NoPrecision));
    AndExportCondition(b.createBinOp(spv::OpIEqual, type_bool_,
                                     b.createBinOp(spv::OpBitwiseAnd, type_uint_, host_index, b.makeUintConstant(3)),
                                     const_uint_0_));
  }
  if (stage == kStageMemoryExport) {
    BeginComputeMain();
    return;
  }
  if (register_count() == 0) return;
  auto store_register = [&](uint32_t index, const std::vector<spv::Id>& components) {
    const spv::Id pointer = b.CreateAccessChain(spv::StorageClassFunction, var_registers_, {b.makeIntConstant(int(index))});
    if (components.size() == 4) {
      b.createStore(b.createCompositeConstruct(type_float_[3], components), pointer);
      return;
    }
    for (size_t i = 0; i < components.size(); ++i) {
      b.createStore(components[i], b.CreateAccessChain(spv::StorageClassFunction, var_registers_,
                                                        {b.makeIntConstant(int(index)), b.makeIntConstant(int(i))}));
    }
  };

  if (IsTessellationStage(stage)) {
    if (stage < 3) return;
    const spv::Id tc = b.createLoad(input_tess_coord_, spv::NoPrecision);
    const spv::Id cp = b.createLoad(input_patch_indices_, spv::NoPrecision);
    auto t = [&](uint32_t i) { return b.createCompositeExtract(tc, type_float_[0], i); };
    auto c = [&](uint32_t i) { return b.createCompositeExtract(cp, type_float_[0], i); };
    const bool two = register_count() >= 2;
    switch (stage) {
      case 3:
        store_register(0, {t(2), t(1), t(0)});
        if (two) store_register(1, {c(0), c(1), c(2)});
        break;
      case 4:
        store_register(0, {t(2), t(1), t(0)});
        if (two) store_register(1, {c(0), const_float_0_[0]});
        break;
      case 5:
        store_register(0, {t(0), t(1), c(0)});
        if (two) store_register(1, {c(1), c(2), c(3)});
        break;
      default:
        store_register(0, {c(0), t(0), t(1)});
        if (two) store_register(1, {const_float_0_[0]});
        break;
    }
    return;
  }

  // Host line loops drawn as strips close with an index that stands for the first vertex.
  spv::Id index = b.createUnaryOp(spv::OpBitcast, type_uint_, b.createLoad(input_vertex_index_, spv::NoPrecision));
  const spv::Id closing = b.createLoad(SystemConstantPointer(kSystemConstantLineLoopClosingIndex, type_uint_), spv::NoPrecision);
  index = b.createTriOp(spv::OpSelect, type_uint_, b.createBinOp(spv::OpINotEqual, type_bool_, index, closing), index,
                        const_uint_0_);
  if (stage == kStagePointSprite || stage == kStageRectangle) {
    // Four host vertices per guest point; a rectangle's three guest vertices run in turn, the
    // first here.
    spv::Id guest = b.createBinOp(spv::OpShiftRightLogical, type_uint_, index, b.makeUintConstant(2));
    if (stage == kStageRectangle) guest = b.createBinOp(spv::OpIMul, type_uint_, guest, b.makeUintConstant(3));
    index = FetchIndexIfIndexed(guest);
  } else {
    if (!features_.full_32bit_indices) {
      SpirvBuilder::IfBuilder fetch(SystemFlag(kFlagSelfIndexFetch), spv::SelectionControlDontFlattenMask, b);
      const spv::Id base =
          b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexLoadAddress, type_uint_), spv::NoPrecision);
      const spv::Id fetched = LoadSharedMemoryWord(b.createBinOp(
          spv::OpIAdd, type_uint_, b.createBinOp(spv::OpShiftRightLogical, type_uint_, base, b.makeUintConstant(2)), index));
      fetch.EndIf();
      index = fetch.MergePhi(fetched, index);
    }
    // The host's index of an indexed draw comes from the guest's index data as stored.
    index = EndianSwap32(index, b.createLoad(SystemConstantPointer(kSystemConstantVertexIndexEndian, type_uint_),
                                             spv::NoPrecision));
  }
  store_register(0, {FinishVertexIndex(index)});
}

spv::Id SpirvShaderTranslator::FetchIndexIfIndexed(spv::Id position) {
  SpirvBuilder& b = *builder_;
  SpirvBuilder::IfBuilder fetch(SystemFlag(kFlagIndexed), spv::SelectionControlDontFlattenMask, b);
  const spv::Id fetched = FetchGuestIndex(position);
  fetch.EndIf();
  return fetch.MergePhi(fetched, position);
}

void SpirvShaderTranslator::AndExportCondition(spv::Id term) {
  export_condition_ =
      export_condition_ ? builder_->createBinOp(spv::OpLogicalAnd, type_bool_, export_condition_, term) : term;
}

spv::Id SpirvShaderTranslator::FetchPrimitiveVertexIndex(spv::Id number, spv::Id indexed) {
  SpirvBuilder& b = *builder_;
  SpirvBuilder::IfBuilder fetch(indexed, spv::SelectionControlDontFlattenMask, b);
  const spv::Id fetched = FetchGuestIndex(number);
  fetch.EndIf();
  return FinishVertexIndex(fetch.MergePhi(fetched, number));
}

void SpirvShaderTranslator::BeginComputeMain() {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_;
  auto uint_constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto constant = [&](uint32_t member) { return b.createLoad(SystemConstantPointer(member, u), spv::NoPrecision); };
  // The dispatch is a grid of at most 65535 groups per axis.
  const spv::Id id = b.createLoad(input_global_invocation_id_, spv::NoPrecision);
  spv::Id index = b.createCompositeExtract(id, u, 0);
  index = b.createBinOp(spv::OpIAdd, u, index,
                        b.createBinOp(spv::OpIMul, u, b.createCompositeExtract(id, u, 1), uint_constant(0xFFFF)));
  index = b.createBinOp(spv::OpIAdd, u, index,
                        b.createBinOp(spv::OpIMul, u, b.createCompositeExtract(id, u, 2), uint_constant(0xFFFE0001)));
  // Invocations past the last vertex of the grid take vertex 0 and export nothing.
  const spv::Id in_range =
      b.createBinOp(spv::OpULessThan, type_bool_, index, constant(kSystemConstantComputeMemexportVertexCount));
  if (MemoryExportAllowed()) AndExportCondition(in_range);
  index = b.createTriOp(spv::OpSelect, u, in_range, index, const_uint_0_);
  index = b.createTriOp(spv::OpSelect, u,
                        b.createBinOp(spv::OpINotEqual, type_bool_, index, constant(kSystemConstantLineLoopClosingIndex)),
                        index, const_uint_0_);
  const spv::Id indexed = b.createBinOp(spv::OpLogicalAnd, type_bool_, SystemFlag(kFlagIndexed),
                                        b.createUnaryOp(spv::OpLogicalNot, type_bool_, SystemFlag(kFlagComputeNoIndexFetch)));
  SpirvBuilder::IfBuilder fetch(indexed, spv::SelectionControlDontFlattenMask, b);
  const spv::Id fetched = FetchGuestIndex(index);
  fetch.EndIf();
  const spv::Id guest_index = fetch.MergePhi(fetched, index);
  if (MemoryExportAllowed()) {
    // Primitive reset: the reset index is no vertex; 32-bit indices compare in their low 24 bits.
    const spv::Id compared_bits = b.createTriOp(spv::OpSelect, u, SystemFlag(kFlag32BitIndices), uint_constant(0xFFFFFF),
                                                uint_constant(0xFFFFFFFF));
    const spv::Id differs = b.createBinOp(
        spv::OpINotEqual, type_bool_, b.createBinOp(spv::OpBitwiseAnd, u, guest_index, compared_bits),
        b.createBinOp(spv::OpBitwiseAnd, u, constant(kSystemConstantVertexIndexReset), compared_bits));
    AndExportCondition(b.createBinOp(spv::OpLogicalOr, type_bool_,
                                     b.createUnaryOp(spv::OpLogicalNot, type_bool_, SystemFlag(kFlagPrimitiveReset)),
                                     differs));
  }
  if (register_count() == 0) return;

  const spv::Id f = type_float_[0];
  const bool two = register_count() >= 2;
  auto store = [&](uint32_t reg, uint32_t component, spv::Id value) {
    b.createStore(value, b.CreateAccessChain(spv::StorageClassFunction, var_registers_,
                                             {b.makeIntConstant(int(reg)), b.makeIntConstant(int(component))}));
  };
  auto one_if = [&](spv::Id condition) { return b.createTriOp(spv::OpSelect, f, condition, const_float_1_[0], const_float_0_[0]); };
  auto equals = [&](spv::Id value, uint32_t constant_value) {
    return b.createBinOp(spv::OpIEqual, type_bool_, value, uint_constant(constant_value));
  };
  const spv::Id triangles = SystemFlag(kFlagComputeTrianglePatches);
  const spv::Id patches = b.createBinOp(spv::OpLogicalOr, type_bool_, triangles, SystemFlag(kFlagComputeQuadPatches));
  SpirvBuilder::IfBuilder patch(patches, spv::SelectionControlDontFlattenMask, b);
  {
    // The control points of the patch this invocation belongs to, and its corner weights.
    const spv::Id n = b.createTriOp(spv::OpSelect, u, triangles, uint_constant(3), uint_constant(4));
    const spv::Id k = b.createBinOp(spv::OpUMod, u, index, n);
    const spv::Id first = b.createBinOp(spv::OpISub, u, index, k);
    auto point = [&](uint32_t offset) {
      return FetchPrimitiveVertexIndex(b.createBinOp(spv::OpIAdd, u, first, uint_constant(offset)), indexed);
    };
    const spv::Id idx0 = point(0), idx1 = point(1), idx2 = point(2);
    SpirvBuilder::IfBuilder triangle(triangles, spv::SelectionControlDontFlattenMask, b);
    store(0, 0, one_if(equals(k, 2)));
    store(0, 1, one_if(equals(k, 1)));
    store(0, 2, one_if(equals(k, 0)));
    if (two) {
      store(1, 0, idx0);
      store(1, 1, idx1);
      store(1, 2, idx2);
    }
    triangle.BeginElse();
    store(0, 0, one_if(b.createBinOp(spv::OpLogicalOr, type_bool_, equals(k, 1), equals(k, 2))));
    store(0, 1, one_if(b.createBinOp(spv::OpLogicalOr, type_bool_, equals(k, 2), equals(k, 3))));
    store(0, 2, idx0);
    if (two) {
      store(1, 0, idx1);
      store(1, 1, idx2);
      store(1, 2, point(3));
    }
    triangle.EndIf();
  }
  patch.BeginElse();
  {
    const spv::Id vertex_index = FinishVertexIndex(guest_index);
    if (two) {
      SpirvBuilder::IfBuilder r1(SystemFlag(kFlagComputeIndexInR1), spv::SelectionControlDontFlattenMask, b);
      store(1, 0, vertex_index);
      r1.BeginElse();
      store(0, 0, vertex_index);
      r1.EndIf();
    } else {
      store(0, 0, vertex_index);
    }
  }
  patch.EndIf();
}

void SpirvShaderTranslator::FinishVertexMain() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const uint64_t word = modification();
  const uint32_t stage = host_vertex_stage();
  const spv::Id f = type_float_[0], f3 = type_float_[2];
  auto mul = [&](spv::Id type, spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFMul, type, x, y); };
  auto add = [&](spv::Id type, spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFAdd, type, x, y); };
  auto scale = [&](spv::Id vector, spv::Id scalar) {
    return b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, b.getTypeId(vector), vector, scalar);
  };
  auto constant = [&](uint32_t member, spv::Id type) {
    return b.createLoad(SystemConstantPointer(member, type), spv::NoPrecision);
  };
  auto select = [&](spv::Id condition, spv::Id yes, spv::Id no) {
    return b.createTriOp(spv::OpSelect, b.getTypeId(yes), condition, yes, no);
  };
  auto distance_pointer = [&](int member, uint32_t index) {
    return b.CreateAccessChain(spv::StorageClassOutput, output_per_vertex_,
                               {b.makeIntConstant(member), b.makeIntConstant(int(index))});
  };

  const spv::Id position_pointer = b.CreateAccessChain(spv::StorageClassOutput, output_per_vertex_, {const_int_0_});
  const spv::Id position = b.createLoad(position_pointer, spv::NoPrecision);
  spv::Id w = b.createCompositeExtract(position, f, 3);
  w = select(SystemFlag(kFlagWNotReciprocal), w, b.CreateNoContractionBinOp(spv::OpFDiv, f, const_float_1_[0], w));
  // Multiplying by 1.0 where a flag is clear keeps the value exactly.
  const spv::Id xy = scale(b.createRvalueSwizzle(spv::NoPrecision, type_float_[1], position, {0, 1}),
                           select(SystemFlag(kFlagXYDividedByW), w, const_float_1_[0]));
  const spv::Id z = mul(f, b.createCompositeExtract(position, f, 2), select(SystemFlag(kFlagZDividedByW), w, const_float_1_[0]));
  const spv::Id xyz = b.createCompositeConstruct(f3, {b.createCompositeExtract(xy, f, 0), b.createCompositeExtract(xy, f, 1), z});

  // User clip planes in guest space.
  const uint32_t planes = std::min(uint32_t(word >> 25) & 7, 6u);
  const bool planes_as_cull = word >> 28 & 1;
  auto plane = [&](uint32_t i) {
    return b.createLoad(b.CreateAccessChain(spv::StorageClassUniform, system_constants_,
                                            {b.makeIntConstant(int(kSystemConstantUserClipPlanes)), b.makeIntConstant(int(i))}),
                        spv::NoPrecision);
  };
  if (planes) {
    const spv::Id guest_position = b.createCompositeConstruct(
        type_float_[3], {b.createCompositeExtract(xyz, f, 0), b.createCompositeExtract(xyz, f, 1), z, w});
    for (uint32_t i = 0; i < planes; ++i) {
      const spv::Id distance = b.createBinOp(spv::OpDot, f, plane(i), guest_position);
      b.addDecoration(distance, spv::DecorationNoContraction);
      b.createStore(distance, distance_pointer(planes_as_cull ? cull_distance_member_ : clip_distance_member_, i));
    }
  }

  const spv::Id ndc_scale = constant(kSystemConstantNdcScale, f3);
  const spv::Id ndc_offset = constant(kSystemConstantNdcOffset, f3);
  const spv::Id ndc = add(f3, mul(f3, xyz, ndc_scale), scale(ndc_offset, w));

  // Vertex kill: any value but +-0 kills.
  const spv::Id extra = var_point_size_edge_flag_kill_vertex_
                            ? b.createLoad(var_point_size_edge_flag_kill_vertex_, spv::NoPrecision)
                            : spv::NoResult;
  if (extra && (analysis.point_size_components_written & 0b100)) {
    const spv::Id bits = b.createUnaryOp(spv::OpBitcast, type_uint_, b.createCompositeExtract(extra, f, 2));
    const spv::Id killed = b.createBinOp(
        spv::OpINotEqual, type_bool_, b.createBinOp(spv::OpBitwiseAnd, type_uint_, bits, b.makeUintConstant(0x7FFFFFFF)),
        const_uint_0_);
    if ((word >> 29 & 1) && cull_distance_member_ >= 0) {
      b.createStore(select(killed, b.makeFloatConstant(-1.0f), const_float_0_[0]),
                    distance_pointer(cull_distance_member_, cull_distance_count_ - 1));
    } else {
      const spv::Id nan = b.createUnaryOp(spv::OpBitcast, f, b.makeUintConstant(0x7FC00000));
      w = select(killed, nan, w);
    }
  }
  const bool writes_point_size = extra && (analysis.point_size_components_written & 0b001);
  if (output_point_size_) {
    // A negative size asks the renderer for the constant size.
    b.createStore(writes_point_size ? b.createCompositeExtract(extra, f, 0) : b.makeFloatConstant(-1.0f),
                  output_point_size_);
  }

  if (stage != kStagePointSprite) {
    b.createStore(b.createCompositeConstruct(type_float_[3], {b.createCompositeExtract(ndc, f, 0),
                                                              b.createCompositeExtract(ndc, f, 1),
                                                              b.createCompositeExtract(ndc, f, 2), w}),
                  position_pointer);
    return;
  }

  // A point sprite corner: host vertex 4n+k is corner k of guest point n.
  const spv::Id host_index = b.createUnaryOp(spv::OpBitcast, type_uint_, b.createLoad(input_vertex_index_, spv::NoPrecision));
  auto corner_bit = [&](uint32_t mask) {
    return b.createBinOp(spv::OpINotEqual, type_bool_,
                         b.createBinOp(spv::OpBitwiseAnd, type_uint_, host_index, b.makeUintConstant(mask)), const_uint_0_);
  };
  const std::array<spv::Id, 2> corner = {corner_bit(2), corner_bit(1)};
  spv::Id diameter = constant(kSystemConstantPointConstantDiameter, type_float_[1]);
  if (writes_point_size) {
    const spv::Id size = b.createCompositeExtract(extra, f, 0);
    const spv::Id positive = b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, size, const_float_0_[0]);
    diameter = b.createCompositeConstruct(
        type_float_[1], {select(positive, size, b.createCompositeExtract(diameter, f, 0)),
                         select(positive, size, b.createCompositeExtract(diameter, f, 1))});
  }
  const spv::Id offset =
      scale(mul(type_float_[1], diameter, constant(kSystemConstantPointScreenDiameterToNdcRadius, type_float_[1])), w);
  std::array<spv::Id, 2> corner_xy;
  for (uint32_t i = 0; i < 2; ++i) {
    const spv::Id o = b.createCompositeExtract(offset, f, i);
    corner_xy[i] = add(f, b.createCompositeExtract(ndc, f, i), select(corner[i], o, b.CreateNoContractionUnaryOp(spv::OpFNegate, f, o)));
  }
  const spv::Id ndc_z = b.createCompositeExtract(ndc, f, 2);
  b.createStore(b.createCompositeConstruct(type_float_[3], {corner_xy[0], corner_xy[1], ndc_z, w}), position_pointer);
  if (output_point_coordinates_) {
    b.createStore(b.createCompositeConstruct(type_float_[1], {select(corner[0], const_float_1_[0], const_float_0_[0]),
                                                              select(corner[1], const_float_1_[0], const_float_0_[0])}),
                  output_point_coordinates_);
  }
  // Corners clipped on their own: their distances from the corner's guest position.
  const bool corner_clip = !planes_as_cull && (word >> 31 & 1);
  const bool corner_cull = planes_as_cull && (word >> 30 & 1) && (word >> 31 & 1);
  if (planes && (corner_clip || corner_cull)) {
    const spv::Id guest = b.CreateNoContractionBinOp(
        spv::OpFDiv, f3,
        b.CreateNoContractionBinOp(spv::OpFSub, f3, b.createCompositeConstruct(f3, {corner_xy[0], corner_xy[1], ndc_z}),
                                   scale(ndc_offset, w)),
        ndc_scale);
    const spv::Id guest_position = b.createCompositeConstruct(
        type_float_[3], {b.createCompositeExtract(guest, f, 0), b.createCompositeExtract(guest, f, 1),
                         b.createCompositeExtract(guest, f, 2), w});
    for (uint32_t i = 0; i < planes; ++i) {
      const spv::Id distance = b.createBinOp(spv::OpDot, f, plane(i), guest_position);
      b.addDecoration(distance, spv::DecorationNoContraction);
      b.createStore(distance, distance_pointer(corner_cull ? cull_distance_member_ : clip_distance_member_, i));
    }
  }
}

}  // namespace kit::graphics
