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

}  // namespace kit::system::xam
