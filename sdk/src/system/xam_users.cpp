// The local users and the notification queue.
#include <array>
#include <deque>
#include <mutex>

#include "kit/memory.h"
#include "kit/system/xam/users.h"

namespace kit::system::xam {
namespace {

struct User {
  uint32_t state = kSignedOut;
  std::string name;
};

struct Notification {
  uint32_t id;
  uint32_t parameter;
};

struct State {
  std::mutex mutex;
  std::array<User, kUserCount> users{};
  std::deque<Notification> queue;
  uint32_t next_listener = 0xF0000001;
  State() { Reset(); }
  void Reset() {
    users = {};
    users[0] = {kSignedInLocally, "Player"};
    queue.clear();
  }
};

State& Users() {
  static State state;
  return state;
}

}  // namespace

void SetUser(uint32_t index, uint32_t signin_state, std::string name) {
  if (index >= kUserCount) return;
  std::lock_guard lock(Users().mutex);
  Users().users[index] = {signin_state, std::move(name)};
}

void ResetUsers() {
  std::lock_guard lock(Users().mutex);
  Users().Reset();
}

void PostNotification(uint32_t id, uint32_t parameter) {
  std::lock_guard lock(Users().mutex);
  Users().queue.push_back({id, parameter});
}

void XamUserGetSigninState(PPCContext& ctx, uint8_t*) {
  const uint32_t index = ctx.r3.u32;
  std::lock_guard lock(Users().mutex);
  ctx.r3.u64 = index < kUserCount ? Users().users[index].state : kSignedOut;
}

void XamUserGetName(PPCContext& ctx, uint8_t* base) {
  const uint32_t index = ctx.r3.u32, buffer = ctx.r4.u32, size = ctx.r5.u32;
  std::lock_guard lock(Users().mutex);
  if (index >= kUserCount || Users().users[index].state == kSignedOut) {
    ctx.r3.u64 = kErrorNoSuchUser;
    return;
  }
  if (buffer == 0 || size == 0) {
    ctx.r3.u64 = kErrorInsufficientBuffer;
    return;
  }
  const std::string& name = Users().users[index].name;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(name.size(), size - 1));
  for (uint32_t i = 0; i < length; ++i) memory::Store<uint8_t>(base, buffer + i, static_cast<uint8_t>(name[i]));
  memory::Store<uint8_t>(base, buffer + length, 0);
  ctx.r3.u64 = 0;
}

void XamNotifyCreateListener(PPCContext& ctx, uint8_t*) {
  std::lock_guard lock(Users().mutex);
  ctx.r3.u64 = Users().next_listener++;
}

void XNotifyGetNext(PPCContext& ctx, uint8_t* base) {
  const uint32_t wanted = ctx.r4.u32, out_id = ctx.r5.u32, out_parameter = ctx.r6.u32;
  std::lock_guard lock(Users().mutex);
  auto& queue = Users().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (wanted != 0 && it->id != wanted) continue;
    if (out_id) memory::Store<uint32_t>(base, out_id, it->id);
    if (out_parameter) memory::Store<uint32_t>(base, out_parameter, it->parameter);
    queue.erase(it);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

}  // namespace kit::system::xam
