// The recursive update of the scene tree: world transforms from local transforms, attachment
// matrices and the parent's world, own and subtree bounds, the inherited render record, and
// the result flags carried up the tree. Valid bits in each block let the update skip work that
// is still current; a parent that redid a product makes its children redo it.

#include <cmath>

#include "engine_base/transform_block.h"
#include "game_renderer/view_math.h"
#include "scene_draw/render_record.h"
#include "scene_objects/scene_object.h"
#include "scene_objects/scene_support.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreF32;
using kit::StoreU32;
using S = SceneObject;
using T = TransformBlock;
using scene::Flags;
using scene::State;
using scene::Word;

namespace {

// The context each level hands the next.
struct UpdateContext {
  static constexpr uint32_t kBlock = 0;        // the parent's block
  static constexpr uint32_t kAccumulator = 4;  // the parent's box (min, max)
  static constexpr uint32_t kBits = 8;         // inherited valid bits
  static constexpr uint32_t kSize = 12;
};

constexpr uint32_t kFrameStampAddress = 0x82642C78;
constexpr uint32_t kBoundsFactorAddress = 0x8200134C;
constexpr uint32_t kPointHalfSizeAddress = 0x8200724C;
constexpr uint32_t kBoxSize = 32;
constexpr uint32_t kMatrixSize = 64;

constexpr uint32_t kResultFlags[] = {0x1000, 0x8000, 0x2000};
constexpr uint32_t kResultPointBox = 0x08000000;
constexpr uint32_t kObjectFlagPlacement = 0x4000;

void SetBlockBits(uint8_t* base, uint32_t block, uint32_t bits) {
  StoreU32(base, block + T::kFlags, LoadU32(base, block + T::kFlags) | bits);
}
void ClearBlockBits(uint8_t* base, uint32_t block, uint32_t bits) {
  StoreU32(base, block + T::kFlags, LoadU32(base, block + T::kFlags) & ~bits);
}
void SetObjectFlag(uint8_t* base, uint32_t object, uint32_t bit, bool on) {
  const uint32_t flags = Flags(base, object);
  scene::SetFlags(base, object, on ? flags | bit : flags & ~bit);
}

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(kit::HostAddress(base, to), kit::HostAddress(base, from), size);
}

// The point box: the local position minus and plus the configured half-size.
void PointBox(uint8_t* base, uint32_t block, uint32_t box) {
  const float half = LoadF32(base, kPointHalfSizeAddress);
  for (uint32_t c = 0; c < 4; ++c) {
    const float p = LoadF32(base, block + T::kLocalPosition + 4 * c);
    StoreF32(base, box + 4 * c, p - half);
    StoreF32(base, box + 16 + 4 * c, p + half);
  }
}

// centre = factor x (min + max); radius = factor x |max - min| (0 for an empty diagonal).
void StoreSphere(uint8_t* base, uint32_t box, uint32_t sphere) {
  const float factor = LoadF32(base, kBoundsFactorAddress);
  float squared = 0.0f;
  for (uint32_t c = 0; c < 3; ++c) {
    const float lo = LoadF32(base, box + 4 * c);
    const float hi = LoadF32(base, box + 16 + 4 * c);
    StoreF32(base, sphere + 4 * c, factor * (lo + hi));
    squared = squared + (hi - lo) * (hi - lo);
  }
  const float length = std::sqrt(squared);
  StoreF32(base, sphere + 12, length == 0.0f ? 0.0f : factor * length);
}

void MergeBox(uint8_t* base, uint32_t into, uint32_t box) {
  for (uint32_t c = 0; c < 4; ++c) {
    StoreF32(base, into + 4 * c, std::fmin(LoadF32(base, into + 4 * c), LoadF32(base, box + 4 * c)));
    StoreF32(base, into + 16 + 4 * c, std::fmax(LoadF32(base, into + 16 + 4 * c), LoadF32(base, box + 16 + 4 * c)));
  }
}

}  // namespace

KIT_GUEST_DEFINE(SceneObject::UpdateSubtree) {
  const uint32_t object = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, T::kSize + kBoxSize + UpdateContext::kSize);
  const uint32_t block = frame.Local(0);
  const uint32_t accumulator = block + T::kSize;
  const uint32_t root = accumulator + kBoxSize;
  std::memset(kit::HostAddress(base, block), 0, T::kSize + kBoxSize);
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, block + T::kWorld + 20 * i, 1.0f);
  StoreU32(base, root + UpdateContext::kBlock, block);
  StoreU32(base, root + UpdateContext::kAccumulator, accumulator);
  StoreU32(base, root + UpdateContext::kBits, 0xFFFFFFFF);
  const uint32_t result = kit::CallU32(ctx, base, S::UpdateChain_address, object, 1u, root);
  kit::Call(ctx, base, T::Destruct_address, block);
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(SceneObject::UpdateChain) {
  const auto [first, mask, context] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t parent_block = LoadU32(base, context + UpdateContext::kBlock);
  const uint32_t parent_world = parent_block + T::kWorld;
  kit::GuestFrame frame(ctx, base, kBoxSize + kMatrixSize + UpdateContext::kSize);
  const uint32_t box = frame.Local(0);
  const uint32_t matrix = box + kBoxSize;
  const uint32_t child_context = matrix + kMatrixSize;
  uint32_t result = 0;

  for (uint32_t o = first; o != 0; o = Word(base, o, S::kNextSibling)) {
    if ((Flags(base, o) & mask) != mask) continue;
    const uint32_t b = Word(base, o, S::kRenderRecord);
    uint32_t q = LoadU32(base, context + UpdateContext::kBits);
    bool has_box = false;
    if (b != 0) {
      q &= LoadU32(base, b + T::kFlags) >> 28;
      const uint32_t attachment = LoadU32(base, b + T::kAttachment);
      // World transform.
      if (!((q & 1) && attachment == 0)) {
        uint32_t local = b + T::kLocal;
        if (attachment != 0) {
          scene::MultiplyMatrices(base, matrix, local, attachment);
          local = matrix;
        }
        if (State(base, o) & S::kStateRelative) {
          scene::MultiplyMatrices(base, b + T::kWorld, local, parent_world);
        } else {
          CopyBytes(base, b + T::kWorld, local, kMatrixSize);
        }
        SetBlockBits(base, b, T::kWorldValid);
        StoreU32(base, b + T::kWorldStamp, LoadU32(base, kFrameStampAddress));
        if (kit::LoadU16(base, b + T::kRenderFlags) & T::kNotifyPosition) {
          kit::Call(ctx, base, T::UpdateArea_address, b, o);
        }
        q &= ~1u;
        if (State(base, o) & S::kStateWorldNotify) kit::CallVirtual(ctx, base, o, S::kSlotWorldChanged);
      }
      // Bounds.
      bool box_given = false;
      const uint32_t source = LoadU32(base, b + T::kBoundsSource);
      if (source != 0 && kit::LoadU8(base, source + T::kSourceHasBox) != 0) {
        CopyBytes(base, box, source + T::kSourceMin, 16);
        CopyBytes(base, box + 16, source + T::kSourceMax, 16);
        box_given = true;
      } else {
        box_given = kit::CallVirtual(ctx, base, o, S::kSlotBounds, box) != 0;
      }
      if (!box_given) {
        PointBox(base, b, box);
        ClearBlockBits(base, b, T::kOwnBoxValid | T::kAcceptsBoxes);
      } else if (LoadU32(base, b + T::kFlags) & T::kPointBounds) {
        ClearBlockBits(base, b, T::kOwnBoxValid | T::kAcceptsBoxes);
        PointBox(base, b, box);
        result |= kResultPointBox;
        has_box = true;
      } else {
        if ((State(base, o) & S::kStateRelative) && !(LoadU32(base, b + T::kFlags) & T::kWorldSpaceBounds)) {
          uint32_t by = parent_world;
          if (attachment != 0) {
            scene::MultiplyMatrices(base, matrix, attachment, parent_world);
            by = matrix;
          }
          kit::Call(ctx, base, Aabb::Transform_address, box, by);
        }
        SetBlockBits(base, b, T::kOwnBoxValid | T::kAcceptsBoxes);
        CopyBytes(base, b + T::kOwnBox, box, kBoxSize);
        CopyBytes(base, b + T::kSubtreeBox, box, kBoxSize);
        StoreSphere(base, box, b + T::kOwnSphere);
        has_box = true;
      }
      // Source check.
      if (!(q & 4)) {
        if ((State(base, o) & S::kStateSourceChecked) || Word(base, o, S::kSource) == 0) {
          SetBlockBits(base, b, T::kSourceChecked);
        } else if (static_cast<uint8_t>(kit::Call(ctx, base, T::UpdateBodySet_address, b, o, b)) == 0) {
          scene::SetStateBits(base, o, S::kStateSourceChecked);
        }
      }
      // Render record and render flags.
      if (!(q & 8)) {
        kit::Call(ctx, base, RenderRecord::Combine_address, b + T::kInheritedRender, b + T::kOwnRender,
                  parent_block + T::kInheritedRender);
        SetBlockBits(base, b, T::kRenderValid);
        StoreU32(base, b + T::kRenderStamp, LoadU32(base, kFrameStampAddress));
        const uint16_t render = kit::LoadU16(base, b + T::kRenderFlags);
        SetObjectFlag(base, o, 0x1000, (render & 0x400) != 0);
        SetObjectFlag(base, o, 0x8000, (render & 0x2000) == 0);
        SetObjectFlag(base, o, 0x2000, (render & 0x20) != 0);
        result |= Flags(base, o) & (0x1000 | 0x8000 | 0x2000);
      }
      const uint8_t placement = kit::LoadU8(base, b + T::kPlacementFlags);
      const bool placement_off =
          (placement & 0x02) || ((kit::LoadU16(base, b + T::kRenderFlags) & T::kNotifyPosition) && (placement & 0x01));
      SetObjectFlag(base, o, kObjectFlagPlacement, !placement_off);
    }
    // Children.
    if (const uint32_t child = Word(base, o, S::kFirstChild)) {
      if (b != 0) {
        StoreU32(base, child_context + UpdateContext::kBlock, b);
        StoreU32(base, child_context + UpdateContext::kAccumulator, box);
        StoreU32(base, child_context + UpdateContext::kBits, q);
      } else {
        CopyBytes(base, child_context, context, UpdateContext::kSize);
      }
      result |= kit::CallU32(ctx, base, S::UpdateChain_address, child, mask, child_context);
      for (const uint32_t bit : kResultFlags) {
        if (result & bit) SetObjectFlag(base, o, bit, true);
      }
      if (b != 0 && (result & kResultPointBox)) {
        ClearBlockBits(base, b, T::kAcceptsBoxes);
        SetObjectFlag(base, o, kResultPointBox, true);
      }
    }
    if (b != 0 && has_box) {
      if (LoadU32(base, parent_block + T::kFlags) & T::kAcceptsBoxes) {
        MergeBox(base, LoadU32(base, context + UpdateContext::kAccumulator), box);
      }
      CopyBytes(base, b + T::kSubtreeBox, box, kBoxSize);
      StoreSphere(base, box, b + T::kSubtreeSphere);
    }
  }
  ctx.r3.u64 = result;
}

}  // namespace veskara::guest
