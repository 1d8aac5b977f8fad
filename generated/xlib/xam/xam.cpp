#include "xlib/xam/xam.h"

#include "kit/system/xam/users.h"
#include "veskara_pch.h"

namespace veskara::guest {

namespace xam = kit::system::xam;

KIT_GUEST_DEFINE(Xam::UserGetSigninState) { xam::XamUserGetSigninState(ctx, base); }
KIT_GUEST_DEFINE(Xam::UserSetContext) { xam::XUserSetContext(ctx, base); }
KIT_GUEST_DEFINE(Xam::ShowSigninUI) { xam::XamShowSigninUI(ctx, base); }
KIT_GUEST_DEFINE(Xam::ShowAchievementsUI) { xam::XamShowAchievementsUI(ctx, base); }
KIT_GUEST_DEFINE(Xam::NotifyCreateListener) { xam::XamNotifyCreateListener(ctx, base); }
KIT_GUEST_DEFINE(Xam::ShowMessageBoxUI) { xam::XamShowMessageBoxUI(ctx, base); }

}  // namespace veskara::guest
