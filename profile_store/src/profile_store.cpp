#include "profile_store/profile_store.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexComment =
    "# The players' profiles of the recompilations' launchers (Quelbrin's profile_store).\n";

std::optional<Profile> ReadProfileFolder(const fs::path& folder) {
  auto table = ReadTomlFile(folder / "profile.toml");
  if (!table) return std::nullopt;
  Profile profile;
  profile.id = folder.filename().string();
  profile.name = ReadString(*table, "name", "");
  profile.motto = ReadString(*table, "motto", "");
  profile.avatar = ReadString(*table, "avatar", "fox");
  profile.color = static_cast<int32_t>(static_cast<uint32_t>(ReadInteger(*table, "color", 0)));
  profile.created = ReadInteger(*table, "created", 0);
  profile.last_used = ReadInteger(*table, "last_used", 0);
  if (const auto* showcase = table->get_as<toml::array>("showcase")) {
    for (const auto& element : *showcase) {
      if (profile.showcase.size() == kShowcaseLimit) break;
      if (const auto* text = element.as_string()) profile.showcase.push_back(text->get());
    }
  }
  profile.folder = folder;
  return profile;
}

template <typename Profiles>
auto FindIn(Profiles& profiles, std::string_view id) -> decltype(profiles.data()) {
  for (auto& profile : profiles) {
    if (profile.id == id) return &profile;
  }
  return nullptr;
}

std::string NewProfileId(std::mt19937_64& random) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(random()));
  return buffer;
}

}  // namespace

fs::path ProfileStoreRoot() {
  if (auto dir = platform::EnvironmentText("TARVOSIN_RECOMPS_DIR"); dir && !dir->empty()) return fs::path(*dir);
  if (auto config = platform::UserConfigFolder()) return *config / "TaRvosin Recomps";
  return {};
}

ProfileStore ReadProfileStore() { return ReadProfileStoreAt(ProfileStoreRoot()); }

ProfileStore ReadProfileStoreAt(const fs::path& root) {
  ProfileStore store;
  store.root = root;
  if (root.empty()) return store;

  if (auto index = ReadTomlFile(root / "store.toml")) {
    store.has_index = true;
    store.read_only = ReadInteger(*index, "schema", 1) >= 2;
    store.current = ReadString(*index, "current", "");
    store.writer = ReadString(*index, "writer", "");
  }

  std::error_code ec;
  fs::directory_iterator it(root / "profiles", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind_error;
    if (!it->is_directory(kind_error)) continue;
    if (auto profile = ReadProfileFolder(it->path())) store.profiles.push_back(std::move(*profile));
  }

  std::stable_sort(store.profiles.begin(), store.profiles.end(),
                   [](const Profile& a, const Profile& b) { return a.created < b.created; });
  if (!store.profiles.empty() && !store.FindProfile(store.current)) store.current = store.profiles.front().id;
  return store;
}

Profile* ProfileStore::CurrentProfile() { return FindIn(profiles, current); }
const Profile* ProfileStore::CurrentProfile() const { return FindIn(profiles, current); }
Profile* ProfileStore::FindProfile(std::string_view id) { return FindIn(profiles, id); }
const Profile* ProfileStore::FindProfile(std::string_view id) const { return FindIn(profiles, id); }

std::string IndexFileText(std::string_view current, std::string_view writer_text) {
  return std::string(kIndexComment) + IntegerLine("schema", 1) + StringLine("current", current) +
         StringLine("writer", writer_text);
}

std::string ProfileFileText(const Profile& profile) {
  std::string text = StringLine("name", profile.name) + StringLine("motto", profile.motto) +
                     StringLine("avatar", profile.avatar) + IntegerLine("color", profile.color) +
                     IntegerLine("created", profile.created) + IntegerLine("last_used", profile.last_used);
  text += "showcase = [";
  for (size_t i = 0; i < profile.showcase.size() && i < kShowcaseLimit; ++i) {
    if (i > 0) text += ", ";
    text += TomlEscape(profile.showcase[i]);
  }
  text += "]\n";
  return text;
}

bool ProfileStore::WriteIndex(std::string_view writer_text) const {
  if (read_only || root.empty()) return false;
  return WriteFileReplacing(root / "store.toml", IndexFileText(current, writer_text));
}

bool ProfileStore::WriteProfile(const Profile& profile) const {
  if (read_only || profile.folder.empty()) return false;
  return WriteFileReplacing(profile.folder / "profile.toml", ProfileFileText(profile));
}

Profile* ProfileStore::CreateProfile(std::string_view name, std::string_view avatar, int32_t color,
                                     std::string_view writer_text) {
  if (read_only || root.empty()) return nullptr;
  std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  const int64_t now = platform::UnixTimeNow();
  std::mt19937_64 random(((high << 32) | low) ^ static_cast<uint64_t>(now));

  const fs::path profiles_folder = root / "profiles";
  std::string id;
  for (;;) {
    id = NewProfileId(random);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(profiles_folder / id, ec))) break;
  }

  Profile profile;
  profile.id = id;
  profile.name = Utf8Prefix(TrimSpace(name), kProfileNameLimit);
  profile.avatar = std::string(avatar);
  profile.color = color;
  profile.created = now;
  profile.last_used = now;
  profile.folder = profiles_folder / id;

  std::error_code ec;
  fs::create_directories(profile.folder, ec);
  if (ec) return nullptr;
  // A folder left empty by a failed write is skipped by later reads.
  if (!WriteProfile(profile)) return nullptr;

  profiles.push_back(std::move(profile));
  current = id;
  has_index = true;
  // The profile exists even when the index cannot be written; the caller reports the failure.
  if (!WriteIndex(writer_text)) return nullptr;
  return &profiles.back();
}

bool ProfileStore::DeleteProfile(std::string_view id, std::string_view writer_text) {
  if (read_only || profiles.size() < 2) return false;
  Profile* profile = FindProfile(id);
  if (!profile) return false;
  std::string error;
  if (!platform::MoveToTrash(profile->folder, error)) return false;

  const bool was_current = profile->id == current;
  profiles.erase(profiles.begin() + (profile - profiles.data()));
  if (was_current) {
    const Profile* latest = &profiles.front();
    for (const Profile& candidate : profiles) {
      if (candidate.last_used > latest->last_used) latest = &candidate;
    }
    current = latest->id;
  }
  return WriteIndex(writer_text);
}

}  // namespace launcher
