// Random precompiled chunks against the conversion to the host's layout, and the library's own
// loader on what the conversion accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "xlib/lua/console_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veskara::guest::console_chunk;
  if (!IsBinary(data, size)) return 0;
  std::string why;
  const auto host = ToHostLayout(data, size, &why);
  if (!host) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  // Whatever converts goes back to the console's layout and returns unchanged.
  const auto console = Convert(reinterpret_cast<const uint8_t*>(host->data()), host->size(), kConsoleLayout, &why);
  if (!console) __builtin_trap();
  const auto again = ToHostLayout(reinterpret_cast<const uint8_t*>(console->data()), console->size(), &why);
  if (!again || *again != *host) __builtin_trap();
  lua_State* L = luaL_newstate();
  luaL_loadbuffer(L, host->data(), host->size(), "=fuzz");  // loaded, never run
  lua_close(L);
  return 0;
}
