#include "arguments.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(ArgumentFilter, DropsEveryArgumentWithAPrefix) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> prefixes;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {{"--launcher_first_run", "--fullscreen=false"}, {"--launcher_"}, {"--fullscreen=false"}},
      {{"--launcher_update_url=http://a b/c", "x"}, {"--launcher_"}, {"x"}},
      {{"\"--launcher_x=1\"", "--game_data_root=/g"}, {"--launcher_"}, {"\"--launcher_x=1\"", "--game_data_root=/g"}},
      {{"--LAUNCHER_first_run"}, {"--launcher_"}, {"--LAUNCHER_first_run"}},
      {{"--launcher_updated_from=0.3.0", "--launcher_first_run", "--launcher_update_url=u"},
       {"--launcher_updated_from", "--launcher_first_run"},
       {"--launcher_update_url=u"}},
      {{}, {"--launcher_"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterLauncherArguments(c.args, c.prefixes), c.kept);
}

TEST(ArgumentFilter, LogTextHasABlankBeforeEachArgument) {
  EXPECT_EQ(ArgumentsText({}), "");
  EXPECT_EQ(ArgumentsText({"a", "b c"}), " a b c");
}

TEST(ArgumentValue, TakesTheValueOfTheFirstMatchingArgumentOnly) {
  const std::vector<std::string> args = {"--x=--launcher_update_url=no", "--launcher_update_url=https://h/p q",
                                         "--launcher_update_url=second"};
  EXPECT_EQ(LauncherArgumentValue(args, "--launcher_update_url="), "https://h/p q");
  EXPECT_EQ(LauncherArgumentValue(args, "--launcher_updated_from="), "");
}

TEST(ArgumentValue, HasArgumentMatchesWholeArgumentsNotSubstrings) {
  EXPECT_TRUE(HasArgument({"--launcher_first_run"}, "--launcher_first_run"));
  EXPECT_TRUE(HasArgument({"--game_data_root=/g"}, "--game_data_root"));
  EXPECT_FALSE(HasArgument({"--path=/x/--launcher_first_run"}, "--launcher_first_run"));
  EXPECT_FALSE(HasArgument({"--launcher_first_run_not"}, "--launcher_first_run"));
}

}  // namespace
}  // namespace launcher
