#pragma once
// What the engine object and the scene object show to the scripts and the reflection layer,
// and the adapters through which engine script methods call a member function of their self.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// Lua C functions (state) -> 1: call the companion slot's member function with self and push
// its result as a string, an unsigned number, a boolean or an object.
struct ScriptMemberAdapters {
  KIT_GUEST_METHOD(PushString, 0x823391B0);  // ScriptCallMemberPushString
  KIT_GUEST_METHOD(PushUInt, 0x823391F8);    // ScriptCallMemberPushUInt
  // ScriptCallMemberPushBool; called elsewhere the scene object's boolean call thunk.
  KIT_GUEST_METHOD(PushBool, 0x82339240);
  // ScriptCallMemberPushObject; called elsewhere the scene object's object call thunk.
  KIT_GUEST_METHOD(PushObject, 0x82339288);
};

// What EngineObject::RegisterClassBindings registers.
struct EngineObjectBindings {
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200F9EC;
  static constexpr uint32_t kFlagsDescriptorAddress = 0x8200F040;
  static constexpr uint32_t kFlagsTextAddress = 0x8200FBF8;
  static constexpr uint32_t kGetFlagsAddress = 0x823F33E8;  // the word at +8 of its object
  static constexpr uint32_t kGetNameAddress = 0x82142400;   // the word at +12
  static constexpr uint32_t kGetIdAddress = 0x82090F90;     // the word at +16
  static constexpr uint32_t kNameMethodAddress = 0x8200FBEC;
  static constexpr uint32_t kIdMethodAddress = 0x8200FBE4;
};

// What RegisterSceneObjectScriptClass registers, and the class text.
struct SceneObjectScriptClass {
  static constexpr uint32_t kStateNameAddress = 0x8200FC64;
  static constexpr uint32_t kGetStateAddress = 0x8208EF68;   // SceneObject::GetState
  static constexpr uint32_t kGetParentAddress = 0x820A80B8;  // SceneObject::GetParent
  static constexpr uint32_t kAdapterAddress = 0x8200FA0C;
  static constexpr uint32_t kUnderSceneNodeNameAddress = 0x8200FC50;
  static constexpr uint32_t kParentNameAddress = 0x8200FC44;
  static constexpr uint32_t kClassTextAddress = 0x8200FA28;
  static constexpr uint32_t kTextBufferAddress = 0x8263FCD8;
  static constexpr uint32_t kTextBufferSize = 256;
};

}  // namespace veskara::guest
