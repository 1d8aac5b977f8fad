// The store's index, store.toml, with one profile beside it.
#include "kit/fuzz/fuzz_input.h"
#include "profile_store/profile_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto root = kit::fuzz::ScratchFolder() / "store";
  kit::fuzz::WriteInput(root / "store.toml", data, size);
  static const bool profile = [&] {
    const std::string text = "name = \"Ann\"\ncreated = 5\n";
    kit::fuzz::WriteInput(root / "profiles" / "A" / "profile.toml", reinterpret_cast<const uint8_t*>(text.data()),
                          text.size());
    return true;
  }();
  (void)profile;
  launcher::ProfileStore store = launcher::ReadProfileStoreAt(root);
  store.CurrentProfile();
  launcher::IndexFileText(store.current, store.writer);
  return 0;
}
