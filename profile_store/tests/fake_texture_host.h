// A texture host for tests: hands out distinct handles and remembers what is still alive.
#pragma once

#include <cstdint>
#include <set>

#include "profile_store/profile_games.h"

namespace launcher::testing {

class FakeTextureHost : public TextureHost {
 public:
  TextureHandle CreateTexture(const uint8_t* rgba, uint32_t width, uint32_t height) override {
    if (!rgba || width == 0 || height == 0) return nullptr;
    ++created;
    auto* handle = reinterpret_cast<TextureHandle>(static_cast<uintptr_t>(next_++ * 16));
    alive.insert(handle);
    return handle;
  }
  void ReleaseTexture(TextureHandle texture) override { alive.erase(texture); }

  int created = 0;
  std::set<TextureHandle> alive;

 private:
  uintptr_t next_ = 1;
};

}  // namespace launcher::testing
