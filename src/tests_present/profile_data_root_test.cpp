// The profile data root: the runtime's profile flags follow the profile store's rule.

#include <gtest/gtest.h>

#include "achievements/profile_data_root.h"
#include "kit/cvar.h"

namespace {

struct Case {
  const char* what;
  const char* given_root;  // on the command line, or null
  const char* given_name;
  bool store_has_profile;
  const char* root;  // the flags afterwards
  const char* name;
  bool store_asked;
};

TEST(ProfileDataRoot, FlagsFollowTheStoreUnlessGiven) {
  const Case cases[] = {
      {"no store", nullptr, nullptr, false, "", "", true},
      {"store has the profile", nullptr, nullptr, true, "/store/profiles/ana", "Ana", true},
      {"name given", nullptr, "Bea", true, "/store/profiles/ana", "Bea", true},
      {"root given", "/mine", nullptr, true, "/mine", "", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"VeskaraRecomp", "--profile_root=", "--profile_name="};
    if (c.given_root) args[1] += c.given_root;
    if (c.given_name) args[2] += c.given_name;
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    kit::cvar::Init(int(argv.size()), argv.data());
    bool asked = false;
    veskara::ResolveProfileDataRoot("/games/veskara/userdata", [&](const std::filesystem::path& user) {
      asked = true;
      EXPECT_EQ(user, "/games/veskara/userdata");
      return c.store_has_profile
                 ? std::optional(launcher::ProfileDataLocation{"/store/profiles/ana", "Ana"})
                 : std::nullopt;
    });
    EXPECT_EQ(asked, c.store_asked) << c.what;
    EXPECT_EQ(kit::cvar::QueryText("profile_root"), c.root) << c.what;
    EXPECT_EQ(kit::cvar::QueryText("profile_name"), c.name) << c.what;
  }
}

}  // namespace
