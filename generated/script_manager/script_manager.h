#pragma once
// The script manager: the manager that owns the game's main Lua 5.1 state and shows the engine
// to the scripts. Managers become Lua globals (full userdata whose metatable is their class
// table), each class gets a class table and a method table in the registry with its base class
// as the method table's metatable, bound members become getter and setter closures, and the
// registered C functions become globals or class methods. Lua's memory comes from two
// small-block pools and the game heap.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The game's two script library openers, each registering one named table of functions: (state).
KIT_GUEST_FUNCTION(OpenFirstScriptLibrary, 0x82417B10);
KIT_GUEST_FUNCTION(OpenSecondScriptLibrary, 0x82416AF8);

struct ScriptManager {
  static constexpr uint32_t kState = 128;        // lua_State, 0 when closed
  static constexpr uint32_t kCallContext = 132;  // current-call context word of the call glue
  static constexpr uint32_t kSize = 136;

  static constexpr uint32_t kInstanceAddress = 0x82642850;
  static constexpr uint32_t kMainStateAddress = 0x826428D0;  // the instance's +128
  // The memory pools of the allocator.
  static constexpr uint32_t kPool32Address = 0x82559BC4;
  static constexpr uint32_t kPool64Address = 0x82559BD8;
  static constexpr uint32_t kSmallBlock = 32;
  static constexpr uint32_t kMediumBlock = 64;
  // Image texts: the five-character prefix of member closure names, the key under which a
  // class table holds its method table, and the empty text.
  static constexpr uint32_t kClosurePrefixAddress = 0x8200FEF4;
  static constexpr uint32_t kMethodTableKeyAddress = 0x8200FF0C;
  // The application (its manager list at +112; a manager's list link at +20, next at +24).
  static constexpr uint32_t kApplicationManagerList = 112;

  // Virtual slots of managers and objects this code calls.
  static constexpr uint32_t kSlotGetType = 0;
  static constexpr uint32_t kSlotManager = 3;
  static constexpr uint32_t kSlotClassInfo = 4;
  static constexpr uint32_t kSlotInitialise = 6;
  static constexpr uint32_t kSlotSetName = 9;

  KIT_GUEST_METHOD(Initialise, 0x82340008);              // (manager) -> 1, or 0 without a state
  KIT_GUEST_METHOD(RegisterManagers, 0x823403C8);        // (manager)
  KIT_GUEST_METHOD(RegisterManager, 0x82340250);         // (manager, manager to show, Lua name)
  // (manager, ClassInfo or 0). Callers elsewhere call it registering a class.
  KIT_GUEST_METHOD(RegisterClassChain, 0x823400A8);
  // (manager, ClassInfo). Callers elsewhere call it binding a class's functions.
  KIT_GUEST_METHOD(RegisterClassMethods, 0x8233FA10);
  // (manager, ClassInfo). Callers elsewhere call it binding a class's fields.
  KIT_GUEST_METHOD(RegisterClassProperties, 0x8233F3E0);
  KIT_GUEST_METHOD(RegisterGlobalFunctions, 0x8233FB00); // (manager)
  KIT_GUEST_METHOD(SetGlobalNumber, 0x8233E718);         // (manager, name, number f1)
  KIT_GUEST_METHOD(SetGlobalString, 0x8233EF10);         // (manager, name, String slot)
  KIT_GUEST_METHOD(GetGlobalNumber, 0x8233E770);         // (manager, name, double out) -> 1 or 0
  // (ignored, object, extra) -> script binding or 0
  KIT_GUEST_METHOD(CreateBinding, 0x8233F5D8);
  // (ignored, data, word, extra) -> script binding or 0
  KIT_GUEST_METHOD(CreateScriptBinding, 0x8233EF78);
  // (result slot, owner manager, first value, class argument, second value)
  KIT_GUEST_METHOD(CreateObjectForManager, 0x8233FD88);
  // (manager, string-pair array, keep-all byte, registry key or 0)
  KIT_GUEST_METHOD(ReadStringTable, 0x823405F0);
  // (manager, string-pair array, keep-all byte): ReadStringTable from the globals
  KIT_GUEST_METHOD(ReadStringTableFromStart, 0x823407F0);
  KIT_GUEST_METHOD(Shutdown, 0x8233E6C0);        // (manager)
  KIT_GUEST_METHOD(ClearStack, 0x8233E708);      // (manager)
  KIT_GUEST_METHOD(CollectGarbage, 0x8233E800);  // (manager)
  // The main state's lua_Alloc: (user data, block, old size, new size) -> block or 0.
  KIT_GUEST_METHOD(LuaAlloc, 0x8233FBB8);
  // Calls virtual slot 5 of the object held at +136 when there is one and its byte +4 is set.
  KIT_GUEST_METHOD(NotifyHeldObject, 0x823409C8);
  KIT_GUEST_METHOD(NoOp, 0x823409F4);
};

// The three engine classes of the script manager's source file: identity accessors.
struct ScriptManagerClasses {
  static constexpr uint32_t kFirstTypeAddress = 0x8200FD94;
  static constexpr uint32_t kFirstClassInfoAddress = 0x82559B9C;
  static constexpr uint32_t kFirstStaticAddress = 0x82642838;
  static constexpr uint32_t kSecondTypeAddress = 0x8200FDA4;
  static constexpr uint32_t kSecondClassInfoAddress = 0x82559BEC;
  static constexpr uint32_t kSecondStaticAddress = 0x82642848;
  static constexpr uint32_t kThirdTypeAddress = 0x8200FDB4;
  static constexpr uint32_t kThirdClassInfoAddress = 0x82559C14;
  static constexpr uint32_t kThirdStaticAddress = 0x8264284C;
  static constexpr uint32_t kThirdVtableAddress = 0x8200FDC8;

  KIT_GUEST_METHOD(FirstGetType, 0x8233E690);
  KIT_GUEST_METHOD(FirstGetClassInfo, 0x8233E6A0);
  KIT_GUEST_METHOD(FirstGetStatic, 0x8233E6B0);
  KIT_GUEST_METHOD(FirstGetClassInfoWord, 0x8233E8E8);
  KIT_GUEST_METHOD(SecondGetType, 0x8233E810);
  KIT_GUEST_METHOD(SecondGetClassInfo, 0x8233E820);
  KIT_GUEST_METHOD(SecondGetStatic, 0x8233E830);
  KIT_GUEST_METHOD(SecondGetClassInfoWord, 0x8233E8F8);
  KIT_GUEST_METHOD(ThirdGetType, 0x8233E840);
  KIT_GUEST_METHOD(ThirdGetClassInfo, 0x8233E850);
  KIT_GUEST_METHOD(ThirdGetStatic, 0x8233E860);
  KIT_GUEST_METHOD(ThirdGetClassInfoWord, 0x8233E908);
  KIT_GUEST_METHOD(ThirdDestroy, 0x8233E918);  // deleting destructor (object, flag) -> object
};

// The managed object the script manager makes for scripts.
struct ScriptManagedObject {
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kVtableAddress = 0x8200FE20;
  KIT_GUEST_METHOD(Create, 0x8233F130);  // () -> object or 0
};

// Member binding records (72 bytes) as the script manager reads them: the name at +4, and
// through the record's vtable the value kind, the read-only test, the getter and the setter.
struct MemberBinding {
  static constexpr uint32_t kName = 4;
  static constexpr uint32_t kSlotKind = 1;      // (record) -> kind
  static constexpr uint32_t kSlotReadOnly = 2;  // (record) -> nonzero when read-only
  static constexpr uint32_t kSlotGet = 4;       // (record, object) -> value (r3, or f1 for kind 8)
  static constexpr uint32_t kSlotSet = 5;       // (record, object, value in r5 or f1)
  // Value kinds.
  static constexpr uint32_t kBoolean = 1;
  static constexpr uint32_t kU32 = 2;
  static constexpr uint32_t kU16 = 3;
  static constexpr uint32_t kU8 = 4;
  static constexpr uint32_t kS32 = 5;
  static constexpr uint32_t kS16 = 6;
  static constexpr uint32_t kS8 = 7;
  static constexpr uint32_t kFloat = 8;
  static constexpr uint32_t kString = 9;
};

// A class record's binding table as the script manager reads it (the PtrArray at ClassInfo +20).
struct ClassBindings {
  static constexpr uint32_t kTypeDescriptor = 4;
  static constexpr uint32_t kBaseClassInfo = 8;
  static constexpr uint32_t kMemberCount = 28;  // nonzero: the class is shown to scripts
  static constexpr uint32_t kMembers = 32;
};

// Lua C closures of the bound members: upvalue 1 the ClassInfo, upvalue 2 the member index.
KIT_GUEST_FUNCTION(ScriptPropertyGet, 0x8233E978);
KIT_GUEST_FUNCTION(ScriptPropertySet, 0x8233EC50);

// The binding lists of script functions: headers {first chunk, last chunk, count}; chunks of
// 128 records of 56 bytes after a 56-byte header {next chunk, previous chunk}.
struct ScriptBindingList {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kLast = 4;
  static constexpr uint32_t kCount = 8;
  static constexpr uint32_t kChunkNext = 0;
  static constexpr uint32_t kChunkPrevious = 4;
  static constexpr uint32_t kRecordsOffset = 56;
  static constexpr uint32_t kRecordSize = 56;
  static constexpr uint32_t kRecordsPerChunk = 128;
  // Records: list B's class (type descriptor), the companion slot (the upvalue), the Lua C
  // function, the name.
  static constexpr uint32_t kRecordClass = 0;
  static constexpr uint32_t kRecordSlot = 4;
  static constexpr uint32_t kRecordFunction = 8;
  static constexpr uint32_t kRecordName = 12;

  static constexpr uint32_t kFunctionsAddress = 0x826433E0;  // list A: global functions
  static constexpr uint32_t kMethodsAddress = 0x826433EC;    // list B: class methods

  KIT_GUEST_METHOD(RemoveAt, 0x8233F200);  // (list, chunk, index in chunk)
  KIT_GUEST_METHOD(AddChunk, 0x82349560);  // (list): a new chunk of 128 records, made current
};
KIT_GUEST_FUNCTION(NodeListFreeAll, 0x82149C98);  // NodeList::FreeAll (list)

// Array of {name, is-text word, number, text} entries read from a Lua table.
struct StringPairArray {
  static constexpr uint32_t kCapacity = 4;
  static constexpr uint32_t kGrowthStep = 8;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kEntries = 16;
  static constexpr uint32_t kEntrySize = 24;
  static constexpr uint32_t kEntryName = 0;
  static constexpr uint32_t kEntryIsText = 4;
  static constexpr uint32_t kEntryNumber = 8;
  static constexpr uint32_t kEntryText = 16;

  static constexpr uint32_t kVtableAddress = 0x82058C80;
  KIT_GUEST_METHOD(SetCount, 0x8233F7C8);  // (array, count, growth step or -1)
  // (array): releases every entry's texts and frees the entries. Callers elsewhere call the
  // array a variable list.
  KIT_GUEST_DESTRUCTOR(0x82298510);
  KIT_GUEST_METHOD(Clear, 0x8233FEC0);     // (array, free-memory byte)
};

// Two bit operations the scripts get as global functions, and their registration.
KIT_GUEST_FUNCTION(ScriptBitOr, 0x8233E680);     // (a, b) -> a | b
KIT_GUEST_FUNCTION(ScriptBitClear, 0x8233E688);  // (a, b) -> a & ~b
struct ScriptBitFunctions {
  static constexpr uint32_t kOrNameAddress = 0x8200FF04;
  static constexpr uint32_t kClearNameAddress = 0x8200FEFC;
  KIT_GUEST_METHOD(Register, 0x8233FF48);  // static initialiser
};
KIT_GUEST_FUNCTION(ScriptThunkUIntUInt, 0x8233F798);  // Lua C function (state) -> 1
KIT_GUEST_FUNCTION(ScriptCallUIntUInt, 0x8233E870);   // (function) -> 1

// The script output line buffer.
// (text). Callers elsewhere call it the script manager's output.
KIT_GUEST_FUNCTION(ScriptDebugPrint, 0x8233F020);
struct ScriptOutput {
  static constexpr uint32_t kLineAddress = 0x82642638;
  static constexpr kit::GuestGlobal<uint32_t> kLength{0x8264283C};
  static constexpr uint32_t kLineSize = 512;
};

}  // namespace veskara::guest
