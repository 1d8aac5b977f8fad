// An installation's migration record, profile_migration.toml, which names the profile its saves
// moved to.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/profile_store.h"
#include "profile_store/saves_migration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto folder = kit::fuzz::ScratchFolder() / "installation";
  kit::fuzz::WriteInput(folder / "profile_migration.toml", data, size);
  launcher::ProfileStore store;
  launcher::Profile profile;
  profile.id = "A";
  store.profiles.push_back(profile);
  launcher::InstallationMigrated(folder, store);
  return 0;
}
