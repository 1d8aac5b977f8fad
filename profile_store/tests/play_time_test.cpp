#include "profile_store/play_time.h"

#include <gtest/gtest.h>

#include "profile_store/game_registry.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::Golden;
using testing::LocalUnix;
using testing::ReadText;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WriteText;

// Central European time, written out so that no time-zone database is needed: daylight saving
// from the last Sunday of March 02:00 to the last Sunday of October 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(PlayTime, FileIsWrittenInTheSharedForm) {
  PlayTime play;
  play.seconds = 3600;
  play.first = 1700000000;
  play.last = 1700003600;
  play.sessions = 2;
  play.days = {{"2023-11-15", 2400}, {"2023-11-14", 1200}};
  EXPECT_EQ(PlayTimeFileText(play), Golden("play_time.toml"));
  ScratchFolder scratch;
  WriteText(scratch / "p.toml", Golden("play_time.toml"));
  const PlayTime read = ReadPlayTime(scratch / "p.toml");
  EXPECT_EQ(read.seconds, 3600);
  EXPECT_EQ(read.first, 1700000000);
  EXPECT_EQ(read.last, 1700003600);
  EXPECT_EQ(read.sessions, 2);
  EXPECT_EQ(read.days, play.days);
  EXPECT_EQ(PlayTimePath("/p", kThisGameTitleId), fs::path("/p/games/5E31A0C4.toml"));
}

TEST(PlayTime, ReadingRules) {
  const struct { const char* body; int64_t seconds; int32_t sessions; std::map<std::string, int64_t> days; } cases[] = {
      {"seconds = 12.0\nsessions = true\n", 12, 1, {}},
      {"seconds = 1.5\nsessions = \"3\"\n", 0, 0, {}},
      {"sessions = 4294967297\n", 0, 1, {}},
      {"[days]\n\"2024-01-01\" = 5\n\"someday\" = 7\n\"2024-01-02\" = \"text\"\n\"2024-01-03\" = 2.0\n", 0, 0,
       {{"2024-01-01", 5}, {"someday", 7}, {"2024-01-03", 2}}},
      {"days = 5\n", 0, 0, {}},
      {"seconds = = 1", 0, 0, {}},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteText(scratch / "p.toml", c.body);
    const PlayTime play = ReadPlayTime(scratch / "p.toml");
    EXPECT_EQ(play.seconds, c.seconds) << c.body;
    EXPECT_EQ(play.sessions, c.sessions) << c.body;
    EXPECT_EQ(play.days, c.days) << c.body;
  }
}

TEST(RecordPlayTime, SplitsAtLocalMidnight) {
  ScopedEnvironment tz("TZ", kBerlin);
  const struct {
    const char* what;
    int64_t from;
    int64_t to;
    std::map<std::string, int64_t> days;
  } cases[] = {
      {"across midnight", LocalUnix(2024, 1, 9, 23, 59, 30), LocalUnix(2024, 1, 10, 0, 0, 30),
       {{"2024-01-09", 30}, {"2024-01-10", 30}}},
      {"within a day", LocalUnix(2024, 1, 9, 10, 0, 0), LocalUnix(2024, 1, 9, 11, 0, 0), {{"2024-01-09", 3600}}},
      {"ends at midnight", LocalUnix(2024, 1, 9, 23, 0, 0), LocalUnix(2024, 1, 10, 0, 0, 0), {{"2024-01-09", 3600}}},
      {"end of a month", LocalUnix(2024, 2, 29, 23, 0, 0), LocalUnix(2024, 3, 1, 1, 0, 0),
       {{"2024-02-29", 3600}, {"2024-03-01", 3600}}},
      // Clocks go forward at 02:00 on 31 March: 22:00 to 04:00 is five real hours.
      {"spring forward", LocalUnix(2024, 3, 30, 22, 0, 0), LocalUnix(2024, 3, 31, 4, 0, 0),
       {{"2024-03-30", 7200}, {"2024-03-31", 10800}}},
      // The day of the change lasts 23 hours, the day it is undone 25.
      {"several days", LocalUnix(2024, 3, 30, 12, 0, 0), LocalUnix(2024, 4, 1, 12, 0, 0),
       {{"2024-03-30", 43200}, {"2024-03-31", 82800}, {"2024-04-01", 43200}}},
      {"fall back", LocalUnix(2024, 10, 26, 12, 0, 0), LocalUnix(2024, 10, 28, 0, 0, 0),
       {{"2024-10-26", 43200}, {"2024-10-27", 90000}}},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    ASSERT_TRUE(RecordPlayTime(scratch.path(), kThisGameTitleId, c.from, c.to, true)) << c.what;
    const PlayTime play = ReadPlayTime(PlayTimePath(scratch.path(), kThisGameTitleId));
    EXPECT_EQ(play.days, c.days) << c.what;
    EXPECT_EQ(play.seconds, c.to - c.from) << c.what;
    EXPECT_EQ(play.first, c.from) << c.what;
    EXPECT_EQ(play.last, c.to) << c.what;
    EXPECT_EQ(play.sessions, 1) << c.what;
  }
}

TEST(RecordPlayTime, AddsToTheFileAndKeepsFirstAndLast) {
  ScopedEnvironment tz("TZ", "UTC0");
  ScratchFolder scratch;
  const fs::path path = PlayTimePath(scratch.path(), 0x1234);
  WriteText(path, "seconds = 10\n[days]\n\"someday\" = 4\n\"1970-01-02\" = \"text\"\n");
  ASSERT_TRUE(RecordPlayTime(scratch.path(), 0x1234, 100000, 100060, true));
  // The clock was set back: `last` stays, `first` never changes once set.
  ASSERT_TRUE(RecordPlayTime(scratch.path(), 0x1234, 90000, 90030, false));
  const PlayTime play = ReadPlayTime(path);
  EXPECT_EQ(play.seconds, 100);
  EXPECT_EQ(play.first, 100000);
  EXPECT_EQ(play.last, 100060);
  EXPECT_EQ(play.sessions, 1);
  EXPECT_EQ(play.days, (std::map<std::string, int64_t>{{"1970-01-02", 90}, {"someday", 4}}));

  EXPECT_FALSE(RecordPlayTime(scratch.path(), 0x1234, 5, 5, true));
  EXPECT_FALSE(RecordPlayTime({}, 0x1234, 5, 6, true));
  EXPECT_EQ(ReadPlayTime(path).seconds, 100);
}

TEST(RecordPlayTime, CountsWrittenByAnotherProgramStopAtTheirLimit) {
  ScopedEnvironment tz("TZ", "UTC0");
  ScratchFolder scratch;
  const fs::path path = PlayTimePath(scratch.path(), 0x1234);
  WriteText(path, "seconds = 9223372036854775800\nsessions = 2147483647\n"
                  "[days]\n\"1970-01-02\" = 9223372036854775800\n");
  ASSERT_TRUE(RecordPlayTime(scratch.path(), 0x1234, 100000, 100060, true));
  const PlayTime play = ReadPlayTime(path);
  EXPECT_EQ(play.seconds, INT64_MAX);
  EXPECT_EQ(play.sessions, INT32_MAX);
  EXPECT_EQ(play.days, (std::map<std::string, int64_t>{{"1970-01-02", INT64_MAX}}));
}

// A play session driven by hand-set clocks.
class PlaySessionTest : public ::testing::Test {
 protected:
  PlaySession session{PlaySession::Clocks{[this] { return ticks; }, [this] { return wall; }}};
  void Advance(int64_t seconds) {
    ticks += seconds * 10'000'000;
    wall += seconds;
  }
  PlayTime Read() const { return ReadPlayTime(PlayTimePath(scratch.path(), kThisGameTitleId)); }

  ScratchFolder scratch;
  int64_t ticks = 5'000'000'000;
  int64_t wall = 1'700'000'000;
};

TEST_F(PlaySessionTest, RunShorterThanTenSecondsCountsNothing) {
  session.BeginInto(scratch.path());
  Advance(9);
  session.Flush();
  session.Account(true);
  EXPECT_FALSE(session.Counting());
  EXPECT_FALSE(fs::exists(PlayTimePath(scratch.path(), kThisGameTitleId)));
}

TEST_F(PlaySessionTest, MinutePiecesThenTheFinalRest) {
  session.BeginInto(scratch.path());
  Advance(59);
  session.Flush();
  EXPECT_FALSE(fs::exists(PlayTimePath(scratch.path(), kThisGameTitleId)));
  Advance(2);
  ticks += 5'000'000;  // half a second stays for the next piece
  session.Flush();
  EXPECT_EQ(Read().seconds, 61);
  EXPECT_EQ(Read().last, wall);
  EXPECT_EQ(Read().first, wall - 61);
  Advance(9);
  session.Account(true);
  const PlayTime play = Read();
  EXPECT_EQ(play.seconds, 70);
  EXPECT_EQ(play.sessions, 1);
  EXPECT_FALSE(session.Counting());
  // A second run counts as a second session.
  session.BeginInto(scratch.path());
  Advance(10);
  session.Account(true);
  EXPECT_EQ(Read().seconds, 80);
  EXPECT_EQ(Read().sessions, 2);
}

TEST_F(PlaySessionTest, AFailedWriteOffersTheSameTimeAgain) {
  session.BeginInto(scratch.path());
  WriteText(scratch / "games", "a file where the folder belongs");
  Advance(70);
  session.Flush();
  fs::remove(scratch / "games");
  Advance(30);
  session.Account(true);
  EXPECT_EQ(Read().seconds, 100);
  EXPECT_EQ(Read().sessions, 1);
}

TEST_F(PlaySessionTest, NothingIsCountedForAReadOnlyStoreOrWithoutProfile) {
  ProfileStore read_only;
  read_only.read_only = true;
  session.Begin(read_only, scratch / "userdata");
  EXPECT_FALSE(session.Counting());
  ScopedEnvironment root("TARVOSIN_RECOMPS_DIR", (scratch / "empty_store").string());
  session.Begin(ProfileStore{}, scratch / "userdata");
  EXPECT_FALSE(session.Counting());
  Advance(100);
  session.Account(true);
  EXPECT_FALSE(fs::exists(scratch / "empty_store"));
}

TEST(PlayTimeText, ShortDurations) {
  const struct { int64_t seconds; const char* text; } cases[] = {
      {0, "0 h"},        {-5, "0 h"},       {1, "1 min"},      {59, "1 min"},     {3599, "59 min"},
      {3600, "1 h"},     {5400, "1.5 h"},   {35819, "9.9 h"},  {35820, "10 h"},   {37800, "11 h"},
      {7200, "2 h"},     {3780, "1.1 h"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayTimeText(c.seconds), c.text) << c.seconds;
  ProfileTexts german;
  german.decimal_separator = ",";
  EXPECT_EQ(PlayTimeText(5400, german), "1,5 h");
}

TEST(PlayTimeText, DayCounts) {
  EXPECT_EQ(DaysCountText(1), "1 day");
  EXPECT_EQ(DaysCountText(0), "0 days");
  EXPECT_EQ(DaysCountText(12), "12 days");
  ProfileTexts texts;
  texts.days = "%s %n %d Tage";  // printf conversions in a translation are not interpreted
  EXPECT_EQ(DaysCountText(3, texts), "%s %n 3 Tage");
}

}  // namespace
}  // namespace launcher
