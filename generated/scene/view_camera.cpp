// The view camera and its class, the camera manager with its default entry, and the projection
// view's construction and point projection.
#include "scene/view_camera.h"

#include <cmath>
#include <cstring>

#include "engine_base/spatial_object.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/class_initialiser.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "renderer_base/renderer_settings.h"
#include "scene/projection_view.h"
#include "scene/scene_factory.h"
#include "xlib/crt/crt.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::StoreU32;
using C = ViewCamera;

// The parameter block {vertical, horizontal, near, far, -, width, height, perspective, reversed}
// with the image's defaults; the unused word is left as it is.
void StoreDefaultParams(uint8_t* base, uint32_t block) {
  const float fov = C::kDefaultFov.Get(base);
  kit::StoreF32(base, block + 0, fov);
  kit::StoreF32(base, block + 4, fov);
  kit::StoreF32(base, block + 8, C::kDefaultNear.Get(base));
  kit::StoreF32(base, block + 12, C::kDefaultFar.Get(base));
  StoreU32(base, block + 20, C::kDefaultExtent.Get(base));
  StoreU32(base, block + 24, C::kDefaultExtent.Get(base));
  kit::StoreU8(base, block + 28, 1);
  kit::StoreU8(base, block + 29, 0);
}

void StoreIdentity(uint8_t* base, uint32_t matrix) {
  for (uint32_t i = 0; i < 16; ++i) kit::StoreF32(base, matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

void ConstructCamera(kit::PPCContext& ctx, uint8_t* base, uint32_t camera) {
  kit::Call(ctx, base, SpatialObject::Construct_address, camera);
  StoreU32(base, camera, C::kVtableAddress);
  StoreU32(base, camera + SpatialObject::kLink, SpatialObject::kLinkVtableAddress);
  StoreDefaultParams(base, camera + C::kParams);
}

constexpr uint64_t Member(uint32_t function) { return uint64_t{function} << 32; }

struct FloatProperty {
  uint32_t name, getter, setter;
};
// Near, far, horizontal and vertical field of view, width and height, in registration order.
constexpr FloatProperty kFloatProperties[] = {
    {0x8200F264, 0x821091D0, 0x820A8038}, {0x8200F258, 0x821091D8, 0x820A8030},
    {0x8200F248, 0x82318F18, 0x820813D0}, {0x8200F23C, 0x82318F10, 0x820813D8},
    {0x8200F230, 0x82318F28, 0x820A8040}, {0x8200F224, 0x82318F30, 0x8244E380}};
constexpr uint32_t kPerspectiveNameAddress = 0x8200F270;
constexpr uint32_t kPropertyKind = 1;

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ViewCamera) {
  const uint32_t camera = ctx.r3.u32;
  ConstructCamera(ctx, base, camera);
  ctx.r3.u64 = camera;
}

KIT_GUEST_DEFINE(ViewCamera::Create) { CreateOnHeap(ctx, base, C::kSize, &ConstructCamera); }

KIT_GUEST_DEFINE(ViewCamera::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{C::kPoolGuard, C::kPool, 8, ChunkPool544::Alloc_address,
                                     ChunkPool544::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructCamera);
}

KIT_GUEST_DEFINE(ViewCamera::GetPerspective) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + C::kPerspective); }

KIT_GUEST_DEFINE(ViewCamera::SetPerspective) {
  kit::Call(ctx, base, kit::VirtualFunction(base, ctx.r3.u32, C::kSlotSetPerspective));
}

KIT_GUEST_DEFINE(ViewCamera::FactoryCreate) { CreateFromFactory(ctx, base, C::kClassInfoAddress); }

KIT_GUEST_DEFINE(ViewCamera::RegisterBindings) {
  const uint32_t table = HandleTable::kCurrentBindingTable.Get(base);
  kit::Call(ctx, base, BindingTable::AddByteRecord_address, table, kPerspectiveNameAddress,
            Member(C::GetPerspective_address), Member(C::SetPerspective_address), kPropertyKind, 0u, uint64_t{0});
  for (const FloatProperty& p : kFloatProperties) {
    kit::Call(ctx, base, BindingRecordAdders::AddFloatRecord_address, table, p.name, Member(p.getter),
              Member(p.setter), kPropertyKind, 0u, uint64_t{0});
  }
}

KIT_GUEST_DEFINE(InitViewCameraClass) {
  RunClassInitialiser(ctx, base, {C::kClassInfoAddress, C::kBindingTableAddress, C::kSavedTagAddress,
                                  C::RegisterBindings_address, ExitViewCameraClass_address});
}

KIT_GUEST_DEFINE(ExitViewCameraClass) { RunClassExitStub(ctx, base, C::kBindingTableAddress); }

KIT_GUEST_BIND(C::GetType_address, &ReturnConstant<C::kTypeAddress>, "ViewCamera::GetType");
KIT_GUEST_BIND(C::GetClassInfo_address, &ReturnConstant<C::kClassInfoAddress>, "ViewCamera::GetClassInfo");
KIT_GUEST_BIND(C::GetClassStatic_address, &ReturnWordAt<C::kClassStaticAddress>, "ViewCamera::GetClassStatic");
KIT_GUEST_BIND(SceneCamera::GetClassInfo_address, &ReturnConstant<SceneCamera::kClassInfoAddress>,
               "SceneCamera::GetClassInfo");
KIT_GUEST_BIND(SceneCamera::GetClassStatic_address, &ReturnWordAt<SceneCamera::kClassStaticAddress>,
               "SceneCamera::GetClassStatic");
KIT_GUEST_BIND(SceneCamera::GetClassInfoWord_address, &ReturnWordAt<SceneCamera::kClassInfoAddress>,
               "SceneCamera::GetClassInfoWord");
KIT_GUEST_BIND(CameraManagerEntry::GetType_address, &ReturnConstant<CameraManagerEntry::kTypeAddress>,
               "CameraManagerEntry::GetType");
KIT_GUEST_BIND(CameraManagerEntry::GetClassInfoWord_address, &ReturnWordAt<C::kClassInfoAddress>,
               "CameraManagerEntry::GetClassInfoWord");
KIT_GUEST_BIND(CameraManager::GetType_address, &ReturnConstant<CameraManager::kTypeAddress>, "CameraManager::GetType");
KIT_GUEST_BIND(CameraManager::GetClassInfo_address, &ReturnConstant<CameraManager::kClassInfoAddress>,
               "CameraManager::GetClassInfo");
KIT_GUEST_BIND(CameraManager::GetClassStatic_address, &ReturnWordAt<CameraManager::kClassStaticAddress>,
               "CameraManager::GetClassStatic");
KIT_GUEST_BIND(CameraManager::GetClassInfoWord_address, &ReturnWordAt<CameraManager::kClassInfoAddress>,
               "CameraManager::GetClassInfoWord");

// --- The camera manager ----------------------------------------------------------------------

KIT_GUEST_DEFINE(CameraManagerEntry::Create) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<CameraManagerEntry::kVtableAddress>);
}

KIT_GUEST_DEFINE(CameraManagerEntry::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{CameraManagerEntry::kPoolGuard, CameraManagerEntry::kPool, 8,
                                     ChunkPool48::Alloc_address, ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<CameraManagerEntry::kVtableAddress>);
}

KIT_GUEST_DEFINE(CameraManager::Initialize) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t entry = kit::CallU32(ctx, base, CameraManagerEntry::Create_address);
  // Without the default entry the manager is not ready: start-up stops on the failure.
  if (entry == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::CallVirtual(ctx, base, entry, EngineObject::kSlotSetName, CameraManagerEntry::kDefaultId,
                   CameraManagerEntry::kDefaultNameAddress, 0u);
  kit::Call(ctx, base, Manager::Add_address, manager, entry);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_DESTRUCTOR(CameraManager) {
  const uint32_t manager = ctx.r3.u32;
  StoreU32(base, manager, CameraManager::kVtableAddress);
  ReleaseSlot(ctx, base, manager + CameraManager::kActiveView);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(CameraManager::Destroy) { RunDeletingDestructor(ctx, base, CameraManager::Destruct_address); }

// --- The projection view ---------------------------------------------------------------------

KIT_GUEST_DEFINE_CONSTRUCTOR(ProjectionView) {
  using V = ProjectionView;
  const uint32_t view = ctx.r3.u32;
  StoreU32(base, view, V::kVtableAddress);
  StoreU32(base, view + V::kRefCount, 0);
  StoreDefaultParams(base, view + V::kParams);
  std::memcpy(kit::HostAddress(base, view + V::kVector272), kit::HostAddress(base, V::kVectorConstantAddress), 16);
  StoreU32(base, view + V::kPlaneCount, 0);
  StoreIdentity(base, view + V::kView);
  kit::GuestFrame frame(ctx, base, V::kParamsSize + V::kMatrixSize);
  const uint32_t block = frame.Local(0);
  const uint32_t matrix = frame.Local(V::kParamsSize);
  StoreDefaultParams(base, block);
  kit::StoreF32(base, block + 16, 0.0f);
  StoreIdentity(base, matrix);
  kit::Call(ctx, base, V::Setup_address, view, block, matrix);
  ctx.r3.u64 = view;
}

KIT_GUEST_DEFINE(ProjectionView::ProjectPoint) {
  using V = ProjectionView;
  const uint32_t view = ctx.r3.u32;
  const uint64_t xy = ctx.r4.u64;
  const uint64_t zw = ctx.r5.u64;
  const uint32_t out = ctx.r6.u32;
  auto as_float = [](uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  const float one = V::kK3.Get(base);  // the point's w and the divide's numerator
  const float p[4] = {as_float(static_cast<uint32_t>(xy >> 32)), as_float(static_cast<uint32_t>(xy)),
                      as_float(static_cast<uint32_t>(zw >> 32)), one};
  float r[4];
  for (uint32_t j = 0; j < 4; ++j) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < 4; ++i) sum += p[i] * kit::LoadF32(base, view + V::kViewProjection + 16 * i + 4 * j);
    r[j] = sum;
  }
  const float zero = V::kK4.Get(base);
  if (std::fabs(r[3]) > V::kDivideThreshold.Get(base)) {
    const float s = r[3] == zero ? zero : one / r[3];
    for (float& v : r) v *= s;
  }
  for (uint32_t j = 0; j < 4; ++j) kit::StoreF32(base, out + 4 * j, r[j]);
}

}  // namespace veskara::guest
