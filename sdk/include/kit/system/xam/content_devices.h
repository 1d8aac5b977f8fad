#pragma once
// The storage devices the title's content service knows: device queries by id. The runtime
// offers one device by default, the hard drive (id 1), measured at the folder that holds the
// user data; every other id answers "device not connected".

#include <cstdint>
#include <filesystem>
#include <vector>

#include "kit/ppc/context.h"

namespace kit::system::xam {

inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kHardDriveDeviceId = 1;

struct ContentDevice {
  uint32_t id;
  uint32_t type;                // 1 hard drive, 2 memory unit
  std::filesystem::path root;   // where its bytes are measured
};

// Replaces the devices (the start-up frame sets the hard drive's folder; tests set their own).
void SetContentDevices(std::vector<ContentDevice> devices);

// The device data record the query fills (big-endian): +0 id, +4 type, +8 total bytes (u64),
// +16 free bytes (u64), +24 the name (16-bit characters, 28 of them).
struct DeviceData {
  static constexpr uint32_t kId = 0;
  static constexpr uint32_t kType = 4;
  static constexpr uint32_t kTotalBytes = 8;
  static constexpr uint32_t kFreeBytes = 16;
  static constexpr uint32_t kName = 24;
  static constexpr uint32_t kSize = 80;
};

// XamContentGetDeviceData: r3 the device id, r4 the record's guest address -> r3 0, or 1167
// when no such device is connected (the record is then left as it was).
void XamContentGetDeviceData(PPCContext& ctx, uint8_t* base);

}  // namespace kit::system::xam
