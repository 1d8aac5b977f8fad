#pragma once
// A counted reference to the interface manager taken from the registry for a scope, on the
// guest stack, and released when the scope ends (also when unwinding). get() is 0 when no
// manager is registered.

#include <cstdint>

#include "engine_objects/ref_counting.h"
#include "kit/ppc/guest.h"
#include "object_model/game_managers.h"

namespace veskara::guest {

class UiManagerRef {
 public:
  UiManagerRef(kit::PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base), frame_(ctx, base, 8) {
    kit::StoreU32(base, frame_.Local(0), 0);
    kit::Call(ctx, base, GetGameUiManager_address, frame_.Local(0), Registry::kAddress);
  }
  ~UiManagerRef() { ReleaseSlot(ctx_, base_, frame_.Local(0)); }
  UiManagerRef(const UiManagerRef&) = delete;
  UiManagerRef& operator=(const UiManagerRef&) = delete;

  uint32_t get() const { return kit::LoadU32(base_, frame_.Local(0)); }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  kit::GuestFrame frame_;
};

}  // namespace veskara::guest
