#pragma once
// Counted test objects whose release slot (2) is a fake logged under a name of the test's.

#include <cstdint>
#include <string>

#include "kit/testing/guest_test.h"

namespace veskara::guest::testing {

template <typename Fixture>
class WithCountedObjects : public Fixture {
 protected:
  uint32_t Counted(const std::string& name, uint32_t count) {
    const uint32_t vtable = this->Allocate(16);
    const uint32_t release = 0x82600000 + 16 * next_release_++;
    this->WriteVtable(vtable, {0, 0, release});
    this->Fake(release, name);
    const uint32_t object = this->Allocate(16);
    this->WriteWords(object, {vtable, count});
    return object;
  }

 private:
  uint32_t next_release_ = 0;
};

}  // namespace veskara::guest::testing
