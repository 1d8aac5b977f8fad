// Play time per profile and game: the file <profile folder>/games/<TITLEID>.toml, its reader and
// writer, the accounting of a running game in minute pieces, and the short texts of durations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "profile_store/profile_store.h"
#include "profile_store/profile_texts.h"

namespace launcher {

struct PlayTime {
  int64_t seconds = 0;
  int64_t first = 0;  // Unix time at which the first counted piece began; 0 until one is counted
  int64_t last = 0;   // Unix time at which the latest counted piece ended
  int32_t sessions = 0;
  std::map<std::string, int64_t> days;  // local date "YYYY-MM-DD" to seconds
};

std::filesystem::path PlayTimePath(const std::filesystem::path& profile_folder, uint32_t title_id);

// The file's figures; a missing or unreadable file gives zeros.
PlayTime ReadPlayTime(const std::filesystem::path& path);

// The text of a play-time file as it is written.
std::string PlayTimeFileText(const PlayTime& play);

// Adds the span [from, to) (Unix seconds) to the game's file in the profile folder, split at local
// midnights; `new_session` counts one more game run. True when the file was written.
bool RecordPlayTime(const std::filesystem::path& profile_folder, uint32_t title_id, int64_t from, int64_t to,
                    bool new_session);

// Counts one game run at a time for the launcher's main loop. Time is measured on a monotonic clock
// that stops while the computer sleeps, and each piece is placed to end at the wall-clock moment it
// is written.
class PlaySession {
 public:
  struct Clocks {
    std::function<int64_t()> ticks;  // 100-nanosecond units, monotonic
    std::function<int64_t()> unix_now;
  };
  PlaySession();
  explicit PlaySession(Clocks clocks);

  // Starts counting into the profile folder that holds this installation's data; counts nothing
  // for a read-only store or when the data does not live in a profile.
  void Begin(const ProfileStore& store, const std::filesystem::path& user_data_folder);
  // The same with the profile folder already decided (empty: nothing is counted).
  void BeginInto(const std::filesystem::path& profile_folder);
  // Writes what has not been written yet: at least a minute of it while the game runs, the rest
  // when `final` ends the session.
  void Account(bool final);
  void Flush() { Account(false); }

  bool Counting() const { return !session_folder_.empty(); }

 private:
  Clocks clocks_;
  std::filesystem::path session_folder_;
  int64_t accounted_until_ = 0;
  bool counted_ = false;
};

// The duration as a short text: "0 h", "%d min", "1.5 h", "12 h".
std::string PlayTimeText(int64_t seconds, const ProfileTexts& texts = {});

// "1 day" or "%d days".
std::string DaysCountText(uint32_t count, const ProfileTexts& texts = {});

}  // namespace launcher
