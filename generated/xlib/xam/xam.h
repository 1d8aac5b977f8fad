#pragma once
// The console system library's routines for users and the system interface, compiled into the
// game's image at the guest addresses where the game calls them. Each forwards its arguments to
// the runtime's export of the same name (kit::system::xam) and returns its result. The exports
// without a routine in the image (XNotifyPositionUI, XNotifyGetNext) are called with
// kit::CallHost.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Xam {
  static constexpr uint32_t kNotifySystemUi = 9;        // parameter non-zero while the interface shows
  static constexpr uint32_t kNotifySigninChanged = 10;  // parameter: bit n for user n
  static constexpr uint32_t kIoPending = 997;

  KIT_GUEST_METHOD(UserGetSigninState, 0x822A5C88);    // (user) -> 0 not signed in
  KIT_GUEST_METHOD(UserSetContext, 0x822A5C78);        // (user, context id, value)
  KIT_GUEST_METHOD(ShowSigninUI, 0x822A5F18);          // (panes, flags) -> 0 shown
  KIT_GUEST_METHOD(ShowAchievementsUI, 0x822A5F28);    // (user, flags)
  KIT_GUEST_METHOD(NotifyCreateListener, 0x822A5F80);  // (64-bit area mask, 1) -> listener
  // (user, title, text, buttons, button texts, focus, flags, result, overlapped) -> 997 pending
  KIT_GUEST_METHOD(ShowMessageBoxUI, 0x822A5F38);
};

}  // namespace veskara::guest
