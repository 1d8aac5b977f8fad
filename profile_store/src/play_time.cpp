#include "profile_store/play_time.h"

#include <cmath>
#include <cstdio>

#include "profile_store/game_registry.h"
#include "profile_store/saves_migration.h"
#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kMinutePiece = 60 * kTicksPerSecond;
constexpr int64_t kShortestRun = 10 * kTicksPerSecond;

std::string DateKey(const std::tm& local) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return buffer;
}

}  // namespace

fs::path PlayTimePath(const fs::path& profile_folder, uint32_t title_id) {
  return profile_folder / "games" / (TitleIdText(title_id) + ".toml");
}

PlayTime ReadPlayTime(const fs::path& path) {
  PlayTime play;
  auto table = ReadTomlFile(path);
  if (!table) return play;
  play.seconds = ReadInteger(*table, "seconds", 0);
  play.first = ReadInteger(*table, "first", 0);
  play.last = ReadInteger(*table, "last", 0);
  play.sessions = static_cast<int32_t>(static_cast<uint32_t>(ReadInteger(*table, "sessions", 0)));
  if (const auto* days = table->get_as<toml::table>("days")) {
    for (const auto& [key, value] : *days) {
      if (auto seconds = TomlInteger(&value)) play.days[std::string(key.str())] = *seconds;
    }
  }
  return play;
}

std::string PlayTimeFileText(const PlayTime& play) {
  std::string text = "# The time played in this game with this profile, counted by its launcher.\n";
  text += IntegerLine("seconds", play.seconds);
  text += IntegerLine("first", play.first);
  text += IntegerLine("last", play.last);
  text += IntegerLine("sessions", play.sessions);
  text += "\n[days]\n";
  for (const auto& [day, seconds] : play.days) text += TomlEscape(day) + " = " + std::to_string(seconds) + "\n";
  return text;
}

bool RecordPlayTime(const fs::path& profile_folder, uint32_t title_id, int64_t from, int64_t to, bool new_session) {
  if (to <= from || profile_folder.empty()) return false;
  const fs::path path = PlayTimePath(profile_folder, title_id);
  PlayTime play = ReadPlayTime(path);

  for (int64_t begin = from; begin < to;) {
    const auto local = platform::LocalCalendarTime(begin);
    if (!local) break;  // no calendar date to file it under; the total still counts
    std::tm next = *local;
    next.tm_mday += 1;
    next.tm_hour = next.tm_min = next.tm_sec = 0;
    next.tm_isdst = -1;
    const auto midnight = platform::LocalCalendarToUnix(next);
    const int64_t end = (midnight && *midnight > begin && *midnight < to) ? *midnight : to;
    int64_t& day = play.days[DateKey(*local)];
    day = SaturatingAdd(day, end - begin);
    begin = end;
  }

  play.seconds = SaturatingAdd(play.seconds, to - from);
  if (play.first == 0) play.first = from;
  if (to > play.last) play.last = to;
  if (new_session) play.sessions = SaturatingAdd(play.sessions, int32_t{1});
  return WriteFileReplacing(path, PlayTimeFileText(play));
}

PlaySession::PlaySession() : PlaySession(Clocks{platform::MonotonicTicks, platform::UnixTimeNow}) {}

PlaySession::PlaySession(Clocks clocks) : clocks_(std::move(clocks)) {}

void PlaySession::Begin(const ProfileStore& store, const fs::path& user_data_folder) {
  session_folder_.clear();
  if (store.read_only) return;
  const auto data = ProfileDataFolder(user_data_folder);
  BeginInto(data ? data->folder : fs::path());
}

void PlaySession::BeginInto(const fs::path& profile_folder) {
  session_folder_ = profile_folder;
  accounted_until_ = clocks_.ticks();
  counted_ = false;
}

void PlaySession::Account(bool final) {
  if (session_folder_.empty()) return;
  const int64_t elapsed = clocks_.ticks() - accounted_until_;
  if (!final && elapsed < kMinutePiece) return;
  if ((!final || elapsed >= kShortestRun || counted_) && elapsed >= kTicksPerSecond) {
    const int64_t seconds = elapsed / kTicksPerSecond;
    const int64_t now = clocks_.unix_now();
    if (RecordPlayTime(session_folder_, kThisGameTitleId, now - seconds, now, !counted_)) {
      counted_ = true;
      accounted_until_ += seconds * kTicksPerSecond;  // the fraction stays for the next piece
    }
  }
  if (final) session_folder_.clear();
}

std::string PlayTimeText(int64_t seconds, const ProfileTexts& texts) {
  if (seconds <= 0) return "0 h";
  if (seconds < 3600) return std::to_string(std::max<int64_t>(1, seconds / 60)) + " min";
  const double hours = static_cast<double>(seconds) / 3600.0;
  if (hours >= 9.95) return std::to_string(std::llround(hours)) + " h";
  const long long tenths = std::llround(hours * 10.0);
  if (tenths % 10 == 0) return std::to_string(tenths / 10) + " h";
  return std::to_string(tenths / 10) + texts.decimal_separator + std::to_string(tenths % 10) + " h";
}

std::string DaysCountText(uint32_t count, const ProfileTexts& texts) {
  if (count == 1) return texts.one_day;
  return FillNumber(texts.days, count);
}

}  // namespace launcher
