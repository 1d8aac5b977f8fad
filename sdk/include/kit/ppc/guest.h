#pragma once
// The kit that translated game code is written with. docs/translated-code.md explains the
// convention with a worked example; this header is its reference.

#include <concepts>
#include <cstdint>
#include <cmath>
#include <tuple>
#include <type_traits>

#include "kit/memory.h"
#include "kit/ppc/context.h"
#include "kit/runtime.h"

// ---------------------------------------------------------------------------------------------
// Declaring, defining and registering guest functions
// ---------------------------------------------------------------------------------------------

// Inside the struct named after a guest class: declares the guest function Name as a static
// member together with its guest address, Name_address.
#define KIT_GUEST_METHOD(Name, address)                   \
  static constexpr uint32_t Name##_address = (address);   \
  static void Name(::kit::PPCContext& ctx, uint8_t* base)

// At namespace scope: the same for a guest function that belongs to no class.
#define KIT_GUEST_FUNCTION(Name, address)                        \
  inline constexpr uint32_t Name##_address = (address);          \
  void Name(::kit::PPCContext& ctx, uint8_t* base)

#define KIT_DETAIL_CONCAT_INNER(a, b) a##b
#define KIT_DETAIL_CONCAT(a, b) KIT_DETAIL_CONCAT_INNER(a, b)

// In a source file: defines a declared guest function and registers it at its guest address
// under its qualified name. The body follows, with `ctx` and `base` in scope.
#define KIT_GUEST_DEFINE(QualifiedName)                                                  \
  static const ::kit::GuestRegistration KIT_DETAIL_CONCAT(kit_guest_registration_,       \
                                                          __COUNTER__){                  \
      QualifiedName##_address, &QualifiedName, #QualifiedName};                          \
  void QualifiedName([[maybe_unused]] ::kit::PPCContext& ctx, [[maybe_unused]] uint8_t* base)

// Inside the struct named after a guest class: its constructor and its destroy-in-place
// destructor, as the static members Construct and Destruct (with Construct_address and
// Destruct_address).
#define KIT_GUEST_CONSTRUCTOR(address) KIT_GUEST_METHOD(Construct, address)
#define KIT_GUEST_DESTRUCTOR(address) KIT_GUEST_METHOD(Destruct, address)

// In a source file: defines a declared constructor or destructor and registers it as
// "Class::Class" or "Class::~Class".
#define KIT_GUEST_DEFINE_CONSTRUCTOR(Class)                                              \
  static const ::kit::GuestRegistration KIT_DETAIL_CONCAT(kit_guest_registration_,       \
                                                          __COUNTER__){                  \
      Class::Construct_address, &Class::Construct, #Class "::" #Class};                  \
  void Class::Construct([[maybe_unused]] ::kit::PPCContext& ctx, [[maybe_unused]] uint8_t* base)
#define KIT_GUEST_DEFINE_DESTRUCTOR(Class)                                               \
  static const ::kit::GuestRegistration KIT_DETAIL_CONCAT(kit_guest_registration_,       \
                                                          __COUNTER__){                  \
      Class::Destruct_address, &Class::Destruct, #Class "::~" #Class};                   \
  void Class::Destruct([[maybe_unused]] ::kit::PPCContext& ctx, [[maybe_unused]] uint8_t* base)

// In a source file: registers an existing host function (for example one instance of a
// routine shared by many guest addresses) at one more guest address.
#define KIT_GUEST_BIND(address, host_function, name)                                     \
  static const ::kit::GuestRegistration KIT_DETAIL_CONCAT(kit_guest_registration_,       \
                                                          __COUNTER__){                  \
      (address), (host_function), (name)}

namespace kit {

// Registers a translated function at static initialisation.
struct GuestRegistration {
  GuestRegistration(uint32_t guest, PPCFunc* host, const char* name) {
    runtime::RegisterFunction(guest, host, name);
  }
};

// ---------------------------------------------------------------------------------------------
// Guest memory
// ---------------------------------------------------------------------------------------------

inline uint8_t* HostAddress(uint8_t* base, uint32_t guest) {
  return memory::HostAddress(base, guest);
}
inline uint8_t LoadU8(const uint8_t* base, uint32_t a) { return memory::Load<uint8_t>(base, a); }
inline int8_t LoadS8(const uint8_t* base, uint32_t a) { return memory::Load<int8_t>(base, a); }
inline uint16_t LoadU16(const uint8_t* base, uint32_t a) { return memory::Load<uint16_t>(base, a); }
inline int16_t LoadS16(const uint8_t* base, uint32_t a) { return memory::Load<int16_t>(base, a); }
inline uint32_t LoadU32(const uint8_t* base, uint32_t a) { return memory::Load<uint32_t>(base, a); }
inline int32_t LoadS32(const uint8_t* base, uint32_t a) { return memory::Load<int32_t>(base, a); }
inline uint64_t LoadU64(const uint8_t* base, uint32_t a) { return memory::Load<uint64_t>(base, a); }
inline float LoadF32(const uint8_t* base, uint32_t a) { return memory::Load<float>(base, a); }
inline double LoadF64(const uint8_t* base, uint32_t a) { return memory::Load<double>(base, a); }

inline void StoreU8(uint8_t* base, uint32_t a, uint8_t v) { memory::Store<uint8_t>(base, a, v); }
inline void StoreU16(uint8_t* base, uint32_t a, uint16_t v) { memory::Store<uint16_t>(base, a, v); }
inline void StoreU32(uint8_t* base, uint32_t a, uint32_t v) { memory::Store<uint32_t>(base, a, v); }
inline void StoreU64(uint8_t* base, uint32_t a, uint64_t v) { memory::Store<uint64_t>(base, a, v); }
inline void StoreF32(uint8_t* base, uint32_t a, float v) { memory::Store<float>(base, a, v); }
inline void StoreF64(uint8_t* base, uint32_t a, double v) { memory::Store<double>(base, a, v); }

// A global of the game at a fixed guest address: always read from and written to guest memory.
template <typename T>
struct GuestGlobal {
  uint32_t address;
  T Get(const uint8_t* base) const { return memory::Load<T>(base, address); }
  void Set(uint8_t* base, T value) const { memory::Store<T>(base, address, value); }
};

// A constant in the game's image (a float, a table entry, a vtable word): read only, always
// from guest memory, so that the value is the image's and never one written into the code.
template <typename T>
struct ImageConstant {
  uint32_t address;
  T Get(const uint8_t* base) const { return memory::Load<T>(base, address); }
};

// Atomic read-modify-write of aligned big-endian guest words. Each returns the old value.
uint32_t AtomicFetchAdd32(uint8_t* base, uint32_t a, int32_t delta);
uint32_t AtomicExchange32(uint8_t* base, uint32_t a, uint32_t value);
uint32_t AtomicFetchOr32(uint8_t* base, uint32_t a, uint32_t bits);
uint32_t AtomicFetchAnd32(uint8_t* base, uint32_t a, uint32_t bits);
// Stores desired when the word holds expected; true when it did.
bool AtomicCompareExchange32(uint8_t* base, uint32_t a, uint32_t expected, uint32_t desired);

// ---------------------------------------------------------------------------------------------
// Floating point
// ---------------------------------------------------------------------------------------------

// Rounds a double to single precision, as the guest's single-precision instructions do.
inline double RoundToSingle(double x) { return static_cast<double>(static_cast<float>(x)); }

// ---------------------------------------------------------------------------------------------
// The guest stack
// ---------------------------------------------------------------------------------------------

// Layout of a guest stack frame, from the frame's r1 upwards: the back chain (the caller's r1)
// at +0, the rest of the linkage area up to +0x18, then the parameter area of 8-byte slots, one
// per argument of the calls this frame makes (the ninth argument at +0x58), then the locals.
inline constexpr uint32_t kLinkageSize = 0x18;
inline constexpr uint32_t kParameterSlotCount = 8;
inline constexpr uint32_t kLocalsOffset = kLinkageSize + kParameterSlotCount * 8;  // 0x58

// Guest address of the parameter slot of argument n (0-based) in the frame at sp.
inline constexpr uint32_t ParameterSlot(uint32_t sp, uint32_t n) { return sp + kLinkageSize + n * 8; }

// A stack frame for a function whose locals' addresses are passed on: it moves r1 down on
// construction and back on destruction (also when unwinding). Local(offset) is the guest
// address of a local, 8-byte aligned at offset 0.
class GuestFrame {
 public:
  GuestFrame(PPCContext& ctx, uint8_t* base, uint32_t locals_size);
  ~GuestFrame();
  GuestFrame(const GuestFrame&) = delete;
  GuestFrame& operator=(const GuestFrame&) = delete;

  uint32_t sp() const { return sp_; }
  uint32_t Local(uint32_t offset) const { return sp_ + kLocalsOffset + offset; }

 private:
  PPCContext& ctx_;
  uint32_t sp_;
  uint32_t saved_sp_;
};

// The lowest address a thread's stack may reach; frames below it stop the program.
// Guest threads set it; 0 means unchecked.
void SetStackLimit(uint32_t limit);
uint32_t StackLimit();

// ---------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------

// A 16-byte value passed by value: two consecutive argument registers, the first 8 bytes in
// the first.
struct Arg128 {
  uint64_t hi;
  uint64_t lo;
};

namespace detail {

template <typename T>
concept GprArgument = std::integral<T> || std::is_enum_v<T>;
template <typename T>
concept FprArgument = std::floating_point<T>;
template <typename T>
concept GuestArgument = GprArgument<T> || FprArgument<T> || std::is_same_v<T, Arg128>;

// Argument places a value takes: a 16-byte value two, everything else one.
template <typename T>
constexpr uint32_t Places() {
  return std::is_same_v<T, Arg128> ? 2 : 1;
}

template <typename... Args>
constexpr uint32_t CountPlaces() {
  return (Places<Args>() + ... + 0u);
}

// Puts arguments in their places as the console's calling convention does: each argument takes
// the next place; an integer in place i goes to r(3+i) (from the ninth place on, to the
// parameter area); a floating one goes to the next of f1..f13 and also uses up place i.
struct ArgumentPlacer {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t sp;            // frame whose parameter area takes the places after the eighth
  bool variadic;          // variadic calls also pass floating values in their integer place
  uint32_t place = 0;
  uint32_t fpr = 0;

  void PutPlace(uint64_t value) {
    if (place < kParameterSlotCount) {
      ctx.Gpr(3 + static_cast<int>(place)).u64 = value;
    } else {
      memory::Store<uint64_t>(base, ParameterSlot(sp, place), value);
    }
    ++place;
  }
  template <typename T>
  void Put(T value) {
    if constexpr (std::is_same_v<T, Arg128>) {
      PutPlace(value.hi);
      PutPlace(value.lo);
    } else if constexpr (FprArgument<T>) {
      const double d = static_cast<double>(value);
      ctx.Fpr(1 + static_cast<int>(fpr++)).f64 = d;
      if (variadic || place >= kParameterSlotCount) {
        PutPlace(std::bit_cast<uint64_t>(d));
      } else {
        ++place;  // the register of this place is left as it was
      }
    } else if constexpr (std::is_enum_v<T>) {
      Put(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_signed_v<T>) {
      PutPlace(static_cast<uint64_t>(static_cast<int64_t>(value)));  // sign-extended, as extsw
    } else {
      PutPlace(static_cast<uint64_t>(value));
    }
  }
};

// Reads arguments from their places, the mirror of ArgumentPlacer, on entry to a callee (r1 is
// still the caller's frame, whose parameter area holds the places after the eighth).
struct ArgumentReader {
  const PPCContext& ctx;
  const uint8_t* base;
  uint32_t place = 0;
  uint32_t fpr = 0;

  uint64_t TakePlace() {
    const uint64_t value =
        place < kParameterSlotCount
            ? ctx.Gpr(3 + static_cast<int>(place)).u64
            : memory::Load<uint64_t>(base, ParameterSlot(ctx.r1.u32, place));
    ++place;
    return value;
  }
  template <typename T>
  T Take() {
    if constexpr (std::is_same_v<T, Arg128>) {
      const uint64_t hi = TakePlace();
      return Arg128{hi, TakePlace()};
    } else if constexpr (FprArgument<T>) {
      ++place;
      return static_cast<T>(ctx.Fpr(1 + static_cast<int>(fpr++)).f64);
    } else if constexpr (std::is_same_v<T, bool>) {
      return (TakePlace() & 0xFF) != 0;  // a bool travels in the low byte
    } else {
      return static_cast<T>(TakePlace());
    }
  }
};

template <typename... Args>
constexpr void CheckArguments() {
  static_assert((GuestArgument<Args> && ...),
                "guest arguments are integers, enums, floating values or Arg128");
  static_assert(((FprArgument<Args> ? 1 : 0) + ... + 0) <= 13, "at most 13 floating arguments");
}

// Resolves a guest address through the table; an address with nothing behind it stops.
inline PPCFunc* Resolve(uint8_t* base, uint32_t target) {
  if (PPCFunc* fn = runtime::FastTableFunction(base, target)) [[likely]] return fn;
  return runtime::ResolveCallTarget(target);
}

template <bool kVariadic, typename... Args>
inline void CallWithArguments(PPCContext& ctx, uint8_t* base, PPCFunc* fn, Args... args) {
  CheckArguments<Args...>();
  constexpr uint32_t kPlaces = CountPlaces<Args...>();
  if constexpr (kPlaces > kParameterSlotCount || kVariadic) {
    // The callee finds the places after the eighth (and a variadic callee its home slots) in
    // the parameter area of the frame it is called from: give it one of its own.
    const uint32_t slots = kPlaces > kParameterSlotCount ? kPlaces : kParameterSlotCount;
    GuestFrame frame(ctx, base, (slots - kParameterSlotCount) * 8);
    ArgumentPlacer placer{ctx, base, frame.sp(), kVariadic};
    (placer.Put(args), ...);
    fn(ctx, base);
  } else {
    ArgumentPlacer placer{ctx, base, 0, false};
    (placer.Put(args), ...);
    fn(ctx, base);
  }
}

}  // namespace detail

// In a guest function: its arguments, typed, read from their places by the same rule that
// Call puts them there. Bind them by name:
//   const auto [self, id, scale] = kit::Args<uint32_t, uint32_t, float>(ctx, base);
// Integers take the low bits of their place (a bool its low byte), a float is f(next) rounded
// to single, an Arg128 takes two places.
template <typename... Ts>
inline std::tuple<Ts...> Args(const PPCContext& ctx, const uint8_t* base) {
  detail::CheckArguments<Ts...>();
  detail::ArgumentReader reader{ctx, base};
  return std::tuple<Ts...>{reader.Take<Ts>()...};  // braced: read left to right
}

// Calls the guest function at a guest address through the guest function table. Each
// argument takes the next place: an integer, enum or pointer in place i goes to r(3+i) (from
// the ninth place on, to the parameter area), a floating one to the next of f1..f13 while
// using up place i, an Arg128 two places. Returns r3; a floating result is in ctx.f1.
template <typename... Args>
inline uint64_t Call(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  detail::CallWithArguments<false>(ctx, base, detail::Resolve(base, target), args...);
  return ctx.r3.u64;
}

// As Call, for a callee whose result is a 32-bit value (a pointer, a count, a flag).
template <typename... Args>
inline uint32_t CallU32(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  return static_cast<uint32_t>(Call(ctx, base, target, args...));
}

// As Call, for a callee whose result is a byte that means yes or no (only its low 8 bits
// count, as the game's code tests them).
template <typename... Args>
inline bool CallBool(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  return (Call(ctx, base, target, args...) & 0xFF) != 0;
}

// As Call, returning f1 (a floating result).
template <typename... Args>
inline double CallF(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  detail::CallWithArguments<false>(ctx, base, detail::Resolve(base, target), args...);
  return ctx.f1.f64;
}

// Calls a variadic guest function: places as Call, and a floating argument is also put in its
// integer place as its 64-bit pattern.
template <typename... Args>
inline uint64_t CallVariadic(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  detail::CallWithArguments<true>(ctx, base, detail::Resolve(base, target), args...);
  return ctx.r3.u64;
}

// Calls a host function with the guest calling convention directly, not through the table:
// for the runtime's kernel exports, which have no guest address of their own.
template <typename... Args>
inline uint64_t CallHost(PPCContext& ctx, uint8_t* base, PPCFunc* fn, Args... args) {
  detail::CallWithArguments<false>(ctx, base, fn, args...);
  return ctx.r3.u64;
}

// CallHost for a variadic host routine (arguments placed as CallVariadic places them).
template <typename... Args>
inline uint64_t CallHostVariadic(PPCContext& ctx, uint8_t* base, PPCFunc* fn, Args... args) {
  detail::CallWithArguments<true>(ctx, base, fn, args...);
  return ctx.r3.u64;
}

// The guest address in virtual slot `slot` of an object's vtable (the vtable pointer is the
// object's first word).
inline uint32_t VirtualFunction(const uint8_t* base, uint32_t object, uint32_t slot) {
  return LoadU32(base, LoadU32(base, object) + slot * 4);
}

// Calls virtual slot `slot` of an object with the object as r3.
template <typename... Args>
inline uint64_t CallVirtual(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                            Args... args) {
  return Call(ctx, base, VirtualFunction(base, object, slot), object, args...);
}

template <typename... Args>
inline uint32_t CallVirtualU32(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                               Args... args) {
  return CallU32(ctx, base, VirtualFunction(base, object, slot), object, args...);
}

template <typename... Args>
inline bool CallVirtualBool(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                            Args... args) {
  return CallBool(ctx, base, VirtualFunction(base, object, slot), object, args...);
}

template <typename... Args>
inline double CallVirtualF(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                           Args... args) {
  return CallF(ctx, base, VirtualFunction(base, object, slot), object, args...);
}

// ---------------------------------------------------------------------------------------------
// Variadic arguments
// ---------------------------------------------------------------------------------------------

// A guest va_list: the guest address of consecutive 8-byte argument slots. Integer arguments
// are read from the low bits of their slot, a double is its slot's 64-bit pattern.
class GuestVaList {
 public:
  GuestVaList(const uint8_t* base, uint32_t address) : base_(base), next_(address) {}
  uint32_t address() const { return next_; }
  uint64_t NextU64() { const uint64_t v = LoadU64(base_, next_); next_ += 8; return v; }
  uint32_t NextU32() { return static_cast<uint32_t>(NextU64()); }
  int32_t NextS32() { return static_cast<int32_t>(NextU64()); }
  double NextF64() { return std::bit_cast<double>(NextU64()); }

 private:
  const uint8_t* base_;
  uint32_t next_;
};

// In a variadic routine: spills the argument registers from the first variadic argument
// (0-based argument index) up to r10 into their home slots in the caller's parameter area and
// returns the guest va_list that starts there.
uint32_t VaStart(PPCContext& ctx, uint8_t* base, uint32_t first_variadic);

}  // namespace kit
