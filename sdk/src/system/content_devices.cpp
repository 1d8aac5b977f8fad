#include "kit/system/xam/content_devices.h"

#include <mutex>
#include <system_error>

#include "kit/memory.h"

namespace kit::system::xam {
namespace {

struct Devices {
  std::mutex mutex;
  bool set = false;
  std::vector<ContentDevice> list;
};

Devices& State() {
  static auto* devices = new Devices();
  return *devices;
}

}  // namespace

void SetContentDevices(std::vector<ContentDevice> devices) {
  Devices& state = State();
  std::lock_guard lock(state.mutex);
  state.list = std::move(devices);
  state.set = true;
}

void XamContentGetDeviceData(PPCContext& ctx, uint8_t* base) {
  const uint32_t id = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  Devices& state = State();
  std::unique_lock lock(state.mutex);
  if (!state.set) {
    std::error_code ec;
    state.list = {{kHardDriveDeviceId, 1, std::filesystem::current_path(ec)}};
    state.set = true;
  }
  const ContentDevice* device = nullptr;
  for (const ContentDevice& d : state.list) {
    if (d.id == id) device = &d;
  }
  if (device == nullptr || id == 0) {
    ctx.r3.u64 = kErrorDeviceNotConnected;
    return;
  }
  const ContentDevice found = *device;
  lock.unlock();
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(found.root, ec);
  const uint64_t total = ec ? 0 : space.capacity;
  const uint64_t free = ec ? 0 : space.available;
  memory::Store<uint32_t>(base, record + DeviceData::kId, found.id);
  memory::Store<uint32_t>(base, record + DeviceData::kType, found.type);
  memory::Store<uint64_t>(base, record + DeviceData::kTotalBytes, total);
  memory::Store<uint64_t>(base, record + DeviceData::kFreeBytes, free);
  const char16_t name[] = u"Hard Drive";
  for (uint32_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i) {
    memory::Store<uint16_t>(base, record + DeviceData::kName + 2 * i, static_cast<uint16_t>(name[i]));
  }
  ctx.r3.u64 = 0;
}

}  // namespace kit::system::xam
