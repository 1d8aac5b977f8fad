#pragma once
// The matrix-list manager: a Manager keeping the matrix lists made for sources and three keyed
// kind objects, with callbacks after an add and before a remove; and the kind classes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MatrixListManager {
  static constexpr uint32_t kAddress = 0x82644F70;
  static constexpr uint32_t kAddCallback = 128;
  static constexpr uint32_t kRemoveCallback = 132;
  static constexpr uint32_t kVtableAddress = 0x82013518;

  KIT_GUEST_METHOD(Add, 0x8237BD58);         // (manager, reference slot holding the object)
  KIT_GUEST_METHOD(Remove, 0x8237BDE0);      // (manager, object)
  KIT_GUEST_METHOD(Initialise, 0x8237B028);  // (manager) -> 1
  KIT_GUEST_METHOD(Destroy, 0x8237AFC8);     // (manager, flags): slot 1
};

// 48-byte managed classes without fields of their own; A, B and C are keyed in the manager.
struct MatrixListKind {
  static constexpr uint32_t kVtableAddress = 0x82013648;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82644FF8};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82644FFC};
  KIT_GUEST_METHOD(New, 0x8237B188);
  KIT_GUEST_METHOD(PoolCreate, 0x8237CFE8);
};
struct MatrixListKindA {
  static constexpr uint32_t kVtableAddress = 0x82013570;
  static constexpr uint32_t kId = 0xAE000017;
  static constexpr uint32_t kNameAddress = 0x820136A8;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645000};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82645004};
  KIT_GUEST_METHOD(New, 0x8237B1F0);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D0D0);
};
struct MatrixListKindB {
  static constexpr uint32_t kVtableAddress = 0x820135B8;
  static constexpr uint32_t kId = 0xAE000018;
  static constexpr uint32_t kNameAddress = 0x8201369C;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645008};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8264500C};
  KIT_GUEST_METHOD(New, 0x8237B258);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D1B8);
};
struct MatrixListKindC {
  static constexpr uint32_t kVtableAddress = 0x82013600;
  static constexpr uint32_t kId = 0xAE000019;
  static constexpr uint32_t kNameAddress = 0x8201368C;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645010};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82645014};
  KIT_GUEST_METHOD(New, 0x8237B2C0);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D2A0);
};

// The 48-byte managed class of category 8.
struct Category8Object {
  static constexpr uint32_t kVtableAddress = 0x82013248;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8201321C;
  static constexpr uint32_t kClassInfoAddress = 0x8255BAE0;
  static constexpr uint32_t kStaticWordAddress = 0x82644E98;
  KIT_GUEST_METHOD(Create, 0x823788D8);              // () -> object or 0
  KIT_GUEST_METHOD(DeletingDestructor, 0x82378940);  // (object, flags) -> object
  KIT_GUEST_METHOD(GetType, 0x82378378);
  KIT_GUEST_METHOD(GetClassInfo, 0x82378388);
  KIT_GUEST_METHOD(GetStaticWord, 0x82378398);
  KIT_GUEST_METHOD(GetClassWord, 0x82378808);
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82644F3C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82644F40};
  KIT_GUEST_METHOD(PoolCreate, 0x8237A900);
};

// The class records of the manager and the kind classes, one row per class: (type descriptor,
// class record, static word) and their four getters.
struct MatrixListClassRecords {
  KIT_GUEST_METHOD(Row1GetType, 0x8237AD00);
  KIT_GUEST_METHOD(Row1GetClassInfo, 0x8237AD10);
  KIT_GUEST_METHOD(Row1GetStaticWord, 0x8237AD20);
  KIT_GUEST_METHOD(Row1GetClassWord, 0x8237AF78);
  KIT_GUEST_METHOD(Row2GetType, 0x8237ADC0);
  KIT_GUEST_METHOD(Row2GetClassInfo, 0x8237ADD0);
  KIT_GUEST_METHOD(Row2GetStaticWord, 0x8237ADE0);
  KIT_GUEST_METHOD(Row2GetClassWord, 0x8237AF88);
  KIT_GUEST_METHOD(Row3GetType, 0x8237AD30);
  KIT_GUEST_METHOD(Row3GetClassInfo, 0x8237AD40);
  KIT_GUEST_METHOD(Row3GetStaticWord, 0x8237AD50);
  KIT_GUEST_METHOD(Row3GetClassWord, 0x8237AF98);
  KIT_GUEST_METHOD(Row4GetType, 0x8237AD60);
  KIT_GUEST_METHOD(Row4GetClassInfo, 0x8237AD70);
  KIT_GUEST_METHOD(Row4GetStaticWord, 0x8237AD80);
  KIT_GUEST_METHOD(Row4GetClassWord, 0x8237AFA8);
  KIT_GUEST_METHOD(Row5GetType, 0x8237AD90);
  KIT_GUEST_METHOD(Row5GetClassInfo, 0x8237ADA0);
  KIT_GUEST_METHOD(Row5GetStaticWord, 0x8237ADB0);
  KIT_GUEST_METHOD(Row5GetClassWord, 0x8237AFB8);
};

}  // namespace veskara::guest
