#include "kit/kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace kit::kernel {
namespace {

// Handles are multiples of 4 in a range of their own, handed out in turn so that a closed
// handle is not soon mistaken for a new one.
constexpr uint32_t kFirstHandle = 0xF8000004;
constexpr uint32_t kLastHandle = 0xFFFFFFF8;

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uint32_t, std::shared_ptr<DispatcherObject>> objects;
  uint32_t next = kFirstHandle;
};

HandleTable& Table() {
  static auto* table = new HandleTable();  // lives until exit
  return *table;
}

}  // namespace

uint32_t InsertHandle(std::shared_ptr<DispatcherObject> object) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  constexpr uint32_t kCapacity = (kLastHandle - kFirstHandle) / 4 + 1;
  if (t.objects.size() >= kCapacity) return 0;
  while (t.objects.contains(t.next)) t.next = t.next == kLastHandle ? kFirstHandle : t.next + 4;
  const uint32_t handle = t.next;
  t.next = t.next == kLastHandle ? kFirstHandle : t.next + 4;
  t.objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<DispatcherObject> LookupHandle(uint32_t handle) {
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

bool CloseHandle(uint32_t handle) {
  std::shared_ptr<DispatcherObject> closing;  // destroyed after the table's lock is left
  HandleTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(handle);
  if (it == t.objects.end()) return false;
  closing = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace kit::kernel
