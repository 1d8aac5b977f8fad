// Rectangle expansion: the host draws four vertices per guest rectangle, and each of them runs the
// microcode for the rectangle's three guest vertices in turn (a loop around the main loop), then
// outputs the corner it stands for: the three guest vertices around the right angle and the fourth
// corner of the parallelogram they span.

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

void SpirvShaderTranslator::ResetMicrocodeState() {
  SpirvBuilder& b = *builder_;
  b.createStore(b.makeBoolConstant(false), var_predicate_);
  b.createStore(b.makeNullConstant(type_uint_vec_[3]), var_loop_count_);
  b.createStore(const_int_0_, var_address_register_);
  b.createStore(b.makeNullConstant(type_int_vec_[3]), var_loop_address_);
  b.createStore(const_float_0_[0], var_previous_scalar_);
  b.createStore(const_int_0_, var_vfetch_address_);
  b.createStore(const_float_0_[0], var_tfetch_lod_);
  b.createStore(const_float_0_[2], var_tfetch_gradients_h_);
  b.createStore(const_float_0_[2], var_tfetch_gradients_v_);
  if (var_registers_) b.createStore(b.makeNullConstant(b.getContainedTypeId(b.getTypeId(var_registers_))), var_registers_);
  for (spv::Id output : output_interpolators_) {
    if (output) b.createStore(const_float_0_[3], output);
  }
  if (var_point_size_edge_flag_kill_vertex_) {
    b.createStore(b.makeCompositeConstant(type_float_[2], {b.makeFloatConstant(-1.0f), const_float_0_[0], const_float_0_[0]}),
                  var_point_size_edge_flag_kill_vertex_);
  }
}

void SpirvShaderTranslator::EmitRectangleExpansion() {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_, f = type_float_[0], f4 = type_float_[3];
  auto element = [&](spv::StorageClass storage, spv::Id base, std::vector<spv::Id> indices) {
    return b.CreateAccessChain(storage, base, indices);
  };
  auto output_distance = [&](int member, uint32_t n) {
    return element(spv::StorageClassOutput, output_per_vertex_, {b.makeIntConstant(member), b.makeIntConstant(int(n))});
  };

  FinishVertexMain();
  const spv::Id guest_vertex = b.createLoad(var_rectangle_guest_vertex_index_, spv::NoPrecision);
  const spv::Id position_pointer = element(spv::StorageClassOutput, output_per_vertex_, {const_int_0_});
  b.createStore(b.createLoad(position_pointer, spv::NoPrecision),
                element(spv::StorageClassFunction, var_rectangle_per_vertex_, {guest_vertex}));
  for (uint32_t n = 0; n < clip_distance_count_; ++n) {
    b.createStore(b.createLoad(output_distance(clip_distance_member_, n), spv::NoPrecision),
                  element(spv::StorageClassFunction, var_rectangle_clip_distances_[n], {guest_vertex}));
  }
  for (uint32_t n = 0; n < cull_distance_count_; ++n) {
    b.createStore(b.createLoad(output_distance(cull_distance_member_, n), spv::NoPrecision),
                  element(spv::StorageClassFunction, var_rectangle_cull_distances_[n], {guest_vertex}));
  }
  for (uint32_t n = 0; n < 16; ++n) {
    if (!var_rectangle_interpolators_[n]) continue;
    b.createStore(b.createLoad(output_interpolators_[n], spv::NoPrecision),
                  element(spv::StorageClassFunction, var_rectangle_interpolators_[n], {guest_vertex}));
  }

  const spv::Id host_index = b.createUnaryOp(spv::OpBitcast, u, b.createLoad(input_vertex_index_, spv::NoPrecision));
  {
    // The next guest vertex: the microcode runs again from its start.
    SpirvBuilder::IfBuilder next(b.createBinOp(spv::OpINotEqual, type_bool_, guest_vertex, b.makeUintConstant(2)),
                                 spv::SelectionControlDontFlattenMask, b);
    const spv::Id next_vertex = b.createBinOp(spv::OpIAdd, u, guest_vertex, b.makeUintConstant(1));
    b.createStore(next_vertex, var_rectangle_guest_vertex_index_);
    ResetMicrocodeState();
    if (var_memexport_address_) {
      ExportToMemory(current_shader().analysis().memexport_pending_at_end);
      b.createStore(const_float_0_[3], var_memexport_address_);
      for (spv::Id data : var_memexport_data_) {
        if (data) b.createStore(const_float_0_[3], data);
      }
      b.createStore(const_uint_0_, var_memexport_data_written_);
    }
    if (register_count() != 0) {
      const spv::Id guest = b.createBinOp(
          spv::OpIAdd, u,
          b.createBinOp(spv::OpIMul, u, b.createBinOp(spv::OpShiftRightLogical, u, host_index, b.makeUintConstant(2)),
                        b.makeUintConstant(3)),
          next_vertex);
      const spv::Id index = FinishVertexIndex(FetchIndexIfIndexed(guest));
      b.createStore(index, element(spv::StorageClassFunction, var_registers_, {const_int_0_, const_int_0_}));
    }
    b.createBranch(rectangle_continue_);
    next.EndIf(false);
  }

  // All three guest vertices ran: the corner at the right angle is opposite the longest edge.
  std::array<spv::Id, 3> xy;
  for (uint32_t i = 0; i < 3; ++i) {
    const spv::Id position =
        b.createLoad(element(spv::StorageClassFunction, var_rectangle_per_vertex_, {b.makeIntConstant(int(i))}),
                     spv::NoPrecision);
    xy[i] = b.createRvalueSwizzle(spv::NoPrecision, type_float_[1], position, {0, 1});
  }
  auto squared_length = [&](spv::Id from, spv::Id to) {
    const spv::Id edge = b.CreateNoContractionBinOp(spv::OpFSub, type_float_[1], to, from);
    const spv::Id length = b.createBinOp(spv::OpDot, f, edge, edge);
    b.addDecoration(length, spv::DecorationNoContraction);
    return length;
  };
  const spv::Id a = squared_length(xy[1], xy[2]), bb = squared_length(xy[2], xy[0]), c = squared_length(xy[0], xy[1]);
  auto greater = [&](spv::Id x, spv::Id y) { return b.createBinOp(spv::OpFOrdGreaterThan, type_bool_, x, y); };
  auto select_uint = [&](spv::Id condition, spv::Id yes, spv::Id no) {
    return b.createTriOp(spv::OpSelect, u, condition, yes, no);
  };
  const spv::Id corner =
      select_uint(b.createBinOp(spv::OpLogicalAnd, type_bool_, greater(a, bb), greater(a, c)), const_uint_0_,
                  select_uint(greater(bb, c), b.makeUintConstant(1), b.makeUintConstant(2)));
  auto plus = [&](uint32_t offset) {
    return b.createBinOp(spv::OpUMod, u, b.createBinOp(spv::OpIAdd, u, corner, b.makeUintConstant(offset)),
                         b.makeUintConstant(3));
  };
  const spv::Id c1 = plus(1), c2 = plus(2);
  const spv::Id q = b.createBinOp(spv::OpBitwiseAnd, u, host_index, b.makeUintConstant(3));
  auto is = [&](uint32_t value) { return b.createBinOp(spv::OpIEqual, type_bool_, q, b.makeUintConstant(value)); };
  const spv::Id picked = select_uint(is(0), corner, select_uint(is(1), c1, c2));
  const spv::Id fourth = is(3);
  // The value of an array of the three vertices' outputs for this host corner.
  auto pick = [&](spv::Id array, spv::Id type) {
    auto load = [&](spv::Id index) {
      return b.createLoad(element(spv::StorageClassFunction, array, {index}), spv::NoPrecision);
    };
    const spv::Id parallelogram = b.CreateNoContractionBinOp(
        spv::OpFAdd, type, b.CreateNoContractionBinOp(spv::OpFSub, type, load(c1), load(corner)), load(c2));
    const uint32_t components = uint32_t(b.getNumTypeComponents(type));
    const spv::Id condition =
        components == 1 ? fourth
                        : b.createCompositeConstruct(type_bool_vec_[components - 1],
                                                     std::vector<spv::Id>(components, fourth));
    return b.createTriOp(spv::OpSelect, type, condition, parallelogram, load(picked));
  };
  b.createStore(pick(var_rectangle_per_vertex_, f4), position_pointer);
  for (uint32_t n = 0; n < clip_distance_count_; ++n) {
    b.createStore(pick(var_rectangle_clip_distances_[n], f), output_distance(clip_distance_member_, n));
  }
  for (uint32_t n = 0; n < cull_distance_count_; ++n) {
    b.createStore(pick(var_rectangle_cull_distances_[n], f), output_distance(cull_distance_member_, n));
  }
  for (uint32_t n = 0; n < 16; ++n) {
    if (var_rectangle_interpolators_[n]) b.createStore(pick(var_rectangle_interpolators_[n], f4), output_interpolators_[n]);
  }
}

}  // namespace kit::graphics
