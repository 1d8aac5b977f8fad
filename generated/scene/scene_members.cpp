// The scene class's script members, and the pooled creator of the plain managed objects.
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "heap/chunk_pool.h"
#include "managers/handle_table.h"
#include "scene/scene.h"
#include "units/plain_classes.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

constexpr uint64_t Member(uint32_t function) { return uint64_t{function} << 32; }

struct SceneMember {
  uint32_t name, flag, type, getter, setter;
};
// The root flag, the write-only replacement of the root's last child (reads give 0) and the
// walk-by-handles byte.
constexpr SceneMember kMembers[] = {
    {0x8200F774, 1, 0x8200F780, Scene::ReadAndClearRootFlag_address, Scene::SetRootFlag_address},
    {0x8200F768, 0, 0, 0x821423E8, Scene::ReplaceLastRootChild_address},
    {0x8200F758, 0, 0, Scene::GetUpdateMode_address, Scene::SetUpdateMode_address}};

}  // namespace

KIT_GUEST_DEFINE(Scene::RegisterMembers) {
  for (const SceneMember& m : kMembers) {
    kit::Call(ctx, base, BindingTable::AddByteRecord_address, HandleTable::kCurrentBindingTable.Get(base), m.name,
              Member(m.getter), Member(m.setter), m.flag, m.type, uint64_t{0});
  }
}

KIT_GUEST_DEFINE(PlainManagedObject::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{PlainManagedObject::kPoolGuard, PlainManagedObject::kPool, 8,
                                     ChunkPool48::Alloc_address, ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<PlainManagedObject::kVtableAddress>);
}

}  // namespace veskara::guest
