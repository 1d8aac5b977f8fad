#pragma once
// Lua 5.1 as the game's code reaches it: every API function the translated code calls, in one
// list. The library itself is Debian's Lua 5.1 built as C++ (its errors are C++ exceptions);
// these routines are the guest-side face of it. Each is a host function with the guest calling
// convention that converts between guest addresses and the library's pointers:
//   - a lua_State is the guest address of the state, which lives in guest memory because every
//     state is made over the game's own allocator (host pointer = base + guest address);
//   - texts, userdata and light userdata are guest addresses (0 for a null pointer);
//   - numbers travel in f1 (as a double), integers and indices in r3.. as 32-bit values;
//   - C functions are guest function addresses, reached through one host trampoline.
// The image's own addresses of these routines are not known to us: translated code calls them
// with kit::CallHost (kit::CallHost(ctx, base, &Lua::PushString, state, text)). When an address
// becomes known, bind the routine there with KIT_GUEST_BIND and keep calling it as before.
//
// Add a routine here when translated code needs one more API function.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Lua {
  // Pseudo-indices of Lua 5.1, as the guest passes them.
  static constexpr int32_t kRegistryIndex = -10000;
  static constexpr int32_t kEnvironIndex = -10001;
  static constexpr int32_t kGlobalsIndex = -10002;
  static constexpr int32_t UpvalueIndex(int32_t i) { return kGlobalsIndex - i; }
  // Type codes.
  static constexpr int32_t kTypeNone = -1;
  static constexpr int32_t kTypeNil = 0;
  static constexpr int32_t kTypeBoolean = 1;
  static constexpr int32_t kTypeLightUserdata = 2;
  static constexpr int32_t kTypeNumber = 3;
  static constexpr int32_t kTypeString = 4;
  static constexpr int32_t kTypeTable = 5;
  static constexpr int32_t kTypeFunction = 6;
  static constexpr int32_t kTypeUserdata = 7;
  // lua_gc requests.
  static constexpr int32_t kGcCollect = 2;
  static constexpr int32_t kGcCount = 3;
  // lua_pcall results.
  static constexpr int32_t kErrorRun = 2;
  static constexpr int32_t kErrorSyntax = 3;
  static constexpr int32_t kErrorMemory = 4;

  // --- State ----------------------------------------------------------------------------------
  // (guest lua_Alloc function, user data) -> state or 0. The allocation function is a guest
  // function called as (user data, block, old size, new size) -> block or 0.
  static void NewState(kit::PPCContext& ctx, uint8_t* base);
  static void Close(kit::PPCContext& ctx, uint8_t* base);    // (state)
  static void Gc(kit::PPCContext& ctx, uint8_t* base);       // (state, what, data) -> int
  static void OpenBase(kit::PPCContext& ctx, uint8_t* base);    // (state)
  static void OpenString(kit::PPCContext& ctx, uint8_t* base);  // (state)
  static void OpenMath(kit::PPCContext& ctx, uint8_t* base);    // (state)

  // --- Stack ----------------------------------------------------------------------------------
  static void GetTop(kit::PPCContext& ctx, uint8_t* base);     // (state) -> count
  static void SetTop(kit::PPCContext& ctx, uint8_t* base);     // (state, index)
  static void PushValue(kit::PPCContext& ctx, uint8_t* base);  // (state, index)
  static void Insert(kit::PPCContext& ctx, uint8_t* base);     // (state, index)
  static void Remove(kit::PPCContext& ctx, uint8_t* base);     // (state, index)
  static void Type(kit::PPCContext& ctx, uint8_t* base);       // (state, index) -> type code

  // --- Reading values -------------------------------------------------------------------------
  static void ToNumber(kit::PPCContext& ctx, uint8_t* base);    // (state, index) -> f1
  static void ToBoolean(kit::PPCContext& ctx, uint8_t* base);   // (state, index) -> 0 or 1
  // (state, index, length word or 0) -> text or 0; a number at the index becomes a string.
  static void ToLString(kit::PPCContext& ctx, uint8_t* base);
  static void ToUserdata(kit::PPCContext& ctx, uint8_t* base);  // (state, index) -> pointer

  // --- Pushing values -------------------------------------------------------------------------
  static void PushNil(kit::PPCContext& ctx, uint8_t* base);            // (state)
  static void PushNumber(kit::PPCContext& ctx, uint8_t* base);         // (state, number f1)
  static void PushBoolean(kit::PPCContext& ctx, uint8_t* base);        // (state, int)
  static void PushString(kit::PPCContext& ctx, uint8_t* base);         // (state, text or 0)
  static void PushLightUserdata(kit::PPCContext& ctx, uint8_t* base);  // (state, pointer)
  // (state, guest C function, upvalue count): the upvalues are the top values.
  static void PushCClosure(kit::PPCContext& ctx, uint8_t* base);
  static void NewUserdata(kit::PPCContext& ctx, uint8_t* base);  // (state, size) -> block
  static void CreateTable(kit::PPCContext& ctx, uint8_t* base);  // (state, array, hash sizes)

  // --- Tables ---------------------------------------------------------------------------------
  static void GetTable(kit::PPCContext& ctx, uint8_t* base);      // (state, index)
  static void SetTable(kit::PPCContext& ctx, uint8_t* base);      // (state, index)
  static void RawGet(kit::PPCContext& ctx, uint8_t* base);        // (state, index)
  static void RawSet(kit::PPCContext& ctx, uint8_t* base);        // (state, index)
  static void SetMetatable(kit::PPCContext& ctx, uint8_t* base);  // (state, index) -> int
  static void SetFenv(kit::PPCContext& ctx, uint8_t* base);       // (state, index) -> int
  static void GetField(kit::PPCContext& ctx, uint8_t* base);      // (state, index, name text)
  static void Next(kit::PPCContext& ctx, uint8_t* base);          // (state, index) -> 0 at the end

  // --- Calls and errors -----------------------------------------------------------------------
  static void Call(kit::PPCContext& ctx, uint8_t* base);   // (state, arguments, results)
  // (state, arguments, results, error handler index) -> 0 or an error code
  static void PCall(kit::PPCContext& ctx, uint8_t* base);
  static void Error(kit::PPCContext& ctx, uint8_t* base);  // (state): raises the top value
  // (state, argument number, message text): raises the argument error; it does not return.
  static void ArgError(kit::PPCContext& ctx, uint8_t* base);
  // luaL_loadbuffer: (state, bytes, size, chunk name) -> 0 or an error code. A precompiled
  // chunk in the console's layout is turned into the host's first; one that cannot be is
  // refused with a syntax error whose message says why.
  static void LoadBuffer(kit::PPCContext& ctx, uint8_t* base);
  // The error message at the top of the stack as text: (state) -> text. Where luaL_checklstring
  // would raise (an error value that is neither a string nor a number), the top value is
  // replaced by a text naming its type, so the caller's pop still finds one value.
  static void ErrorText(kit::PPCContext& ctx, uint8_t* base);
};

// The API routines called on one state from translated code: lua(&Lua::SetTop, -2).
struct LuaOn {
  kit::PPCContext& ctx;
  uint8_t* base;
  uint32_t state;

  template <typename... Args>
  uint64_t operator()(kit::PPCFunc* function, Args... args) const {
    return kit::CallHost(ctx, base, function, state, args...);
  }
  int32_t Int(kit::PPCFunc* function, int32_t index) const {
    return static_cast<int32_t>((*this)(function, index));
  }
  double Number(int32_t index) const {
    (*this)(&Lua::ToNumber, index);
    return ctx.f1.f64;
  }
};

// The setter of the Lua library's output hook: stores a guest function that receives every
// text the scripts print (print's pieces, a tab between arguments, the closing newline).
KIT_GUEST_FUNCTION(LuaSetOutputHook, 0x8241A450);  // (guest function or 0)
inline constexpr kit::GuestGlobal<uint32_t> kLuaOutputHook{0x8267A214};

}  // namespace veskara::guest
