#pragma once
// Configuration variables ("flags"): named, typed settings that the command line, the
// environment, configuration files and code can change, read by name.
//
// Each flag's value lives in a variable of the file that defines it; the registry reaches it only
// through the flag's setter and getter. Flags register themselves during static initialisation
// through a FlagRegistrar kept in a static variable, so they exist before the command line is read.
//
// Layers, later over earlier: registered default, configuration files in the order they are
// loaded, then the command line and the environment, which no file overrides.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::cvar {

enum class ValueType : uint8_t { kBool = 0, kInt32 = 1, kDouble = 5, kText = 6 };

// When a change takes effect: kStartup flags are read once at start-up (the settings overlay
// says so); kLive flags are read while the program runs.
enum class Lifecycle : uint8_t { kStartup = 0, kLive = 1 };

struct FlagEntry {
  std::string name;  // lower case with underscores
  ValueType type = ValueType::kText;
  std::string category;  // group shown by the settings overlay
  std::string description;
  std::function<bool(std::string_view)> setter;  // parses and stores; false keeps the old value
  std::function<std::string()> getter;
  Lifecycle lifecycle = Lifecycle::kLive;
  std::vector<std::string> allowed;  // empty: any value
  std::string default_value;
};

// Where a flag's current value came from.
enum class Source : uint8_t { kDefault, kFile, kCode, kCommandLine };

// Adds a flag. Refused (nullopt) when the name is empty or taken, or an accessor is missing.
// A value given for this name before it was registered (command line, environment, or a file
// loaded earlier) is applied now.
std::optional<std::string> RegisterFlag(FlagEntry entry);
// Removes a flag; its change callbacks stay registered and fire again if it comes back.
void UnregisterFlag(std::string_view name);

// Keeps one flag registered for the life of a static variable.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  FlagRegistrar& operator=(FlagRegistrar&&) = delete;
  FlagRegistrar(const FlagRegistrar&) = delete;
  ~FlagRegistrar();

  FlagRegistrar& lifecycle(Lifecycle value);
  FlagRegistrar& allowed(std::vector<std::string> values);
  // Empty when the registry refused the definition.
  const std::string& name() const { return name_; }

 private:
  void apply_(const std::function<void(FlagEntry&)>& change);
  std::string name_;
};

// Accessor conventions shared by every flag definition.
// Booleans: exactly "true", "yes" or "1" are true, anything else false.
bool ParseBoolText(std::string_view text);
// Optional "-" then decimal digits, stopping at the first other character; nullopt when no digit
// was read or the value leaves the 32-bit signed range.
std::optional<int32_t> ParseInt32Text(std::string_view text);

// Entries over a storage variable of the defining file, default taken from its current value.
FlagEntry BoolFlag(std::string name, std::string category, std::string description, bool& storage);
FlagEntry Int32Flag(std::string name, std::string category, std::string description, int32_t& storage);
// Text storage is reached through a function (created on first use).
FlagEntry TextFlag(std::string name, std::string category, std::string description,
                   std::string& (*storage)());

// Sets every flag given as --name=value; returns the other arguments after the program path.
// A --name=value for a flag not registered yet is kept and applied when it registers.
std::vector<std::string> Init(int argc, const char* const* argv);
// Environment variables KIT_<NAME> (the flag's name in upper case) for flags the command line
// did not set; they count as the command line.
void ApplyEnvironment();
// Applies a TOML file's top-level keys (tables are left to their readers). A flag that the command
// line set is left alone; a later file overrides an earlier one. Keys of flags not registered yet
// are kept for when they register. False when the file cannot be read or parsed (nothing applied).
bool LoadConfig(const std::string& path);

// The value as text, or nullopt for an unknown flag.
std::optional<std::string> Query(std::string_view name);
// The value as text, empty for an unknown flag.
inline std::string GetFlagByName(std::string_view name) { return Query(name).value_or(std::string()); }
bool QueryBool(std::string_view name, bool fallback = false);
int32_t QueryInt32(std::string_view name, int32_t fallback = 0);
std::string QueryText(std::string_view name);
std::optional<Source> QuerySource(std::string_view name);
// A copy of a registered flag's definition (accessors included), or nullopt.
std::optional<FlagEntry> Describe(std::string_view name);

// Sets a registered flag from code. False for an unknown flag, a value outside its allowed values
// or text its setter refuses.
bool SetFlagByName(std::string_view name, std::string_view value);

// Called after the flag's value is set (from whatever thread set it), outside the registry's lock.
using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
void UnregisterChangeCallback(uint64_t id);

// Turns a flag's text into a number for change callbacks: an optional leading "-", "0x" or a
// trailing "h" for hexadecimal, then digits; 0 when nothing parses or the value does not fit.
int32_t ParseIntText(std::string_view text, bool force_hex = false);

}  // namespace kit::cvar
