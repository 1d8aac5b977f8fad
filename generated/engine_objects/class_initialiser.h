#pragma once
// The static initialiser of a script-registered engine class: while its members are registered
// the heap's allocation tag names the class (the previous tag is kept in the class record), and
// its binding table is the current one; an exit-time stub deletes the table's records.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ClassInitialiser {
  uint32_t class_info;     // also the allocation tag while the members register
  uint32_t binding_table;  // the class record's +20
  uint32_t saved_tag;      // the class record's +36
  uint32_t register_members;
  uint32_t exit_stub;
};

void RunClassInitialiser(kit::PPCContext& ctx, uint8_t* base, const ClassInitialiser& init);
// The exit-time stub's body: every record of the table deleted.
void RunClassExitStub(kit::PPCContext& ctx, uint8_t* base, uint32_t binding_table);

}  // namespace veskara::guest
