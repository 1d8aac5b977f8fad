// A profile's profile.toml, read and written back.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto root = kit::fuzz::ScratchFolder() / "store";
  kit::fuzz::WriteInput(root / "profiles" / "A" / "profile.toml", data, size);
  const launcher::ProfileStore store = launcher::ReadProfileStoreAt(root);
  for (const launcher::Profile& profile : store.profiles) launcher::ProfileFileText(profile);
  return 0;
}
