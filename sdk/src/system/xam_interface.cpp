// The console's own interface as the title sees it: sign-in and achievement panes, the
// notification position, message boxes and user contexts.
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/system/xam/users.h"
#include "kit/ui/message_box.h"

namespace kit::system::xam {
namespace {

struct InterfaceState {
  std::mutex mutex;
  uint32_t position = 0;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> contexts;
};

InterfaceState& Interface() {
  static InterfaceState state;
  return state;
}

// The system interface opens over the game and closes again.
void ShowAndClose() {
  PostNotification(kNotifySystemUi, 1);
  PostNotification(kNotifySystemUi, 0);
}

// A 16-bit big-endian text of guest memory as UTF-8; none gives an empty text. At most `limit`
// characters are read.
std::string Utf8FromGuest(const uint8_t* base, uint32_t text, uint32_t limit = 4096) {
  std::string out;
  if (text == 0) return out;
  for (uint32_t i = 0; i < limit; ++i) {
    uint32_t c = memory::Load<uint16_t>(base, text + 2 * i);
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate half
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

constexpr uint32_t kOverlappedResult = 0;
constexpr uint32_t kOverlappedLength = 4;

}  // namespace

void XamShowSigninUI(PPCContext& ctx, uint8_t*) {
  ShowAndClose();
  ctx.r3.u64 = 0;
}

void XamShowAchievementsUI(PPCContext& ctx, uint8_t*) {
  ShowAndClose();
  ctx.r3.u64 = 0;
}

void XNotifyPositionUI(PPCContext& ctx, uint8_t*) {
  std::lock_guard lock(Interface().mutex);
  Interface().position = ctx.r3.u32;
}

uint32_t NotificationPosition() {
  std::lock_guard lock(Interface().mutex);
  return Interface().position;
}

void XamShowMessageBoxUI(PPCContext& ctx, uint8_t* base) {
  const uint32_t title = ctx.r4.u32, text = ctx.r5.u32, result = ctx.r10.u32;
  const uint32_t overlapped = memory::Load<uint32_t>(base, ParameterSlot(ctx.r1.u32, 8) + 4);
  PostNotification(kNotifySystemUi, 1);
  ui::MessageBoxRequest request;
  request.caption = Utf8FromGuest(base, title);
  request.text = Utf8FromGuest(base, text);
  ui::ShowMessageBox(request);  // one button: whatever closes the box chooses it
  if (result != 0) memory::Store<uint32_t>(base, result, 0);
  if (overlapped != 0) {
    memory::Store<uint32_t>(base, overlapped + kOverlappedResult, 0);
    memory::Store<uint32_t>(base, overlapped + kOverlappedLength, 0);
  }
  PostNotification(kNotifySystemUi, 0);
  ctx.r3.u64 = kErrorIoPending;
}

void XUserSetContext(PPCContext& ctx, uint8_t*) {
  std::lock_guard lock(Interface().mutex);
  Interface().contexts[{ctx.r3.u32, ctx.r4.u32}] = ctx.r5.u32;
  ctx.r3.u64 = 0;
}

uint32_t UserContext(uint32_t user, uint32_t context) {
  std::lock_guard lock(Interface().mutex);
  const auto it = Interface().contexts.find({user, context});
  return it == Interface().contexts.end() ? 0 : it->second;
}

}  // namespace kit::system::xam
