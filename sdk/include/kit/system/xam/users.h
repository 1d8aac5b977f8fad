#pragma once
// The console's local users and system notifications as the title sees them. The runtime keeps
// four user places (one local user signed in by default) and one queue of notifications; the
// start-up frame and tests set the users and post notifications.

#include <cstdint>
#include <string>

#include "kit/ppc/context.h"

namespace kit::system::xam {

inline constexpr uint32_t kUserCount = 4;
// Sign-in states: not signed in, signed in locally, signed in to the network service.
inline constexpr uint32_t kSignedOut = 0;
inline constexpr uint32_t kSignedInLocally = 1;
inline constexpr uint32_t kSignedInOnline = 2;
inline constexpr uint32_t kErrorNoSuchUser = 1317;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;

// Sets user place `index` (below kUserCount; others are ignored).
void SetUser(uint32_t index, uint32_t signin_state, std::string name);
// One local user signed in as "Player", the other places empty, and no notification pending.
void ResetUsers();
// Queues a notification for every listener.
void PostNotification(uint32_t id, uint32_t parameter);

// XamUserGetSigninState: r3 user index -> state (0 for a place out of range).
void XamUserGetSigninState(PPCContext& ctx, uint8_t* base);
// XamUserGetName: r3 user index, r4 buffer, r5 its size -> 0; the name as an 8-bit C string,
// cut to fit; kErrorNoSuchUser for a place without a signed-in user.
void XamUserGetName(PPCContext& ctx, uint8_t* base);
// XamNotifyCreateListener: r3 the 64-bit area mask -> a listener handle (never 0).
void XamNotifyCreateListener(PPCContext& ctx, uint8_t* base);
// XNotifyGetNext: r3 listener, r4 the id wanted (0 for any), r5 out id, r6 out parameter ->
// 1 when a notification was taken, else 0.
void XNotifyGetNext(PPCContext& ctx, uint8_t* base);

// The console's own interface. Each pane the title opens is shown and closed at once (there is
// no system interface over the game here), and the title learns it as the console tells it: a
// notification kNotifySystemUi with 1 when the interface opens, then one with 0 when it closes.
inline constexpr uint32_t kNotifySystemUi = 9;
inline constexpr uint32_t kNotifySigninChanged = 10;
inline constexpr uint32_t kErrorIoPending = 997;
// XamShowSigninUI: r3 pane count, r4 flags -> 0 (the panes were shown).
void XamShowSigninUI(PPCContext& ctx, uint8_t* base);
// XamShowAchievementsUI: r3 user index, r4 flags -> 0.
void XamShowAchievementsUI(PPCContext& ctx, uint8_t* base);
// XNotifyPositionUI: r3 position -> nothing; the position is kept (NotificationPosition).
void XNotifyPositionUI(PPCContext& ctx, uint8_t* base);
uint32_t NotificationPosition();
// XamShowMessageBoxUI: r3 user, r4 title, r5 text (16-bit texts, 0 for none), r6 button count,
// r7 the button texts, r8 focus button, r9 flags, r10 result word, ninth argument the overlapped
// record. The box is shown through kit::ui::ShowMessageBox (the game waits for the answer as a
// modal box makes it); the result word receives the chosen button, the overlapped record is
// completed, and the call answers kErrorIoPending as the console does for a box it accepted.
void XamShowMessageBoxUI(PPCContext& ctx, uint8_t* base);
// XUserSetContext: r3 user index, r4 context id, r5 value -> 0; UserContext reads a value back
// (0 when never set).
void XUserSetContext(PPCContext& ctx, uint8_t* base);
uint32_t UserContext(uint32_t user, uint32_t context);

}  // namespace kit::system::xam
