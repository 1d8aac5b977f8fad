#include "kit/cvar.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>

#include <toml++/toml.h>

#include "kit/logging.h"

namespace kit::cvar {

// Defined with the runtime's own flags; calling it keeps that file in every program.
void LinkRuntimeFlags();

namespace {

struct Flag {
  FlagEntry entry;
  Source source = Source::kDefault;
};

// A value given before its flag registered.
struct Pending {
  std::string value;
  Source source;
};

struct Callback {
  std::string name;
  ChangeCallback fn;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Flag, std::less<>> flags;
  std::map<std::string, Pending, std::less<>> pending;
  std::map<uint64_t, Callback> callbacks;
  uint64_t next_callback = 1;
};

Registry& GetRegistry() {
  // Never destroyed: flags unregister from static destructors in any order.
  static Registry* registry = (LinkRuntimeFlags(), new Registry());
  return *registry;
}

bool IsAllowed(const FlagEntry& entry, std::string_view value) {
  return entry.allowed.empty() ||
         std::find(entry.allowed.begin(), entry.allowed.end(), value) != entry.allowed.end();
}

// Sets a flag under the registry's lock; returns the new text for the change callbacks.
std::optional<std::string> SetLocked(Flag& flag, std::string_view value, Source source) {
  if (!IsAllowed(flag.entry, value) || !flag.entry.setter(value)) return std::nullopt;
  flag.source = source;
  return flag.entry.getter();
}

void NotifyChanged(std::string_view name, const std::string& value) {
  std::vector<ChangeCallback> to_call;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& [id, cb] : r.callbacks) {
      if (cb.name == name) to_call.push_back(cb.fn);
    }
  }
  for (auto& fn : to_call) fn(name, value);
}

// One value from outside (command line, environment, file); files never override the command
// line. Returns false when the flag refused the value.
bool ApplyExternal(std::string_view name, std::string_view value, Source source) {
  std::optional<std::string> changed;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.flags.find(name);
    if (it == r.flags.end()) {
      auto p = r.pending.find(name);
      if (p != r.pending.end() && p->second.source == Source::kCommandLine && source != Source::kCommandLine)
        return true;
      r.pending[std::string(name)] = Pending{std::string(value), source};
      return true;
    }
    if (it->second.source == Source::kCommandLine && source != Source::kCommandLine) return true;
    changed = SetLocked(it->second, value, source);
    if (!changed) return false;
  }
  NotifyChanged(name, *changed);
  return true;
}

std::string TomlValueText(const toml::node& node, bool& ok) {
  ok = true;
  if (auto v = node.as_boolean()) return v->get() ? "true" : "false";
  if (auto v = node.as_integer()) return std::to_string(v->get());
  if (auto v = node.as_floating_point()) return fmt::format("{}", v->get());
  if (auto v = node.as_string()) return v->get();
  ok = false;
  return {};
}

}  // namespace

std::optional<std::string> RegisterFlag(FlagEntry entry) {
  if (entry.name.empty() || !entry.setter || !entry.getter) return std::nullopt;
  std::string name = entry.name;
  std::optional<std::string> changed;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    if (r.flags.count(name)) return std::nullopt;
    Flag& flag = r.flags.emplace(name, Flag{std::move(entry), Source::kDefault}).first->second;
    if (auto p = r.pending.find(name); p != r.pending.end()) {
      changed = SetLocked(flag, p->second.value, p->second.source);
      r.pending.erase(p);
    }
  }
  if (changed) NotifyChanged(name, *changed);
  return name;
}

void UnregisterFlag(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.flags.find(name); it != r.flags.end()) r.flags.erase(it);
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) {
  std::string name = entry.name;
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept : name_(std::move(other.name_)) {
  other.name_.clear();
}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

FlagRegistrar& FlagRegistrar::lifecycle(Lifecycle value) {
  apply_([value](FlagEntry& e) { e.lifecycle = value; });
  return *this;
}

FlagRegistrar& FlagRegistrar::allowed(std::vector<std::string> values) {
  apply_([&values](FlagEntry& e) { e.allowed = std::move(values); });
  return *this;
}

void FlagRegistrar::apply_(const std::function<void(FlagEntry&)>& change) {
  // A refused definition has no name and changes nothing (another flag may own the name).
  if (name_.empty()) return;
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.flags.find(name_); it != r.flags.end()) change(it->second.entry);
}

bool ParseBoolText(std::string_view text) { return text == "true" || text == "yes" || text == "1"; }

std::optional<int32_t> ParseInt32Text(std::string_view text) {
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

namespace {

// An entry over the given accessors, its default being the storage's current value.
FlagEntry MakeEntry(std::string name, ValueType type, std::string category, std::string description,
                    std::function<bool(std::string_view)> setter, std::function<std::string()> getter) {
  FlagEntry e;
  e.name = std::move(name);
  e.type = type;
  e.category = std::move(category);
  e.description = std::move(description);
  e.setter = std::move(setter);
  e.getter = std::move(getter);
  e.default_value = e.getter();
  return e;
}

}  // namespace

FlagEntry BoolFlag(std::string name, std::string category, std::string description, bool& storage) {
  return MakeEntry(
      std::move(name), ValueType::kBool, std::move(category), std::move(description),
      [&storage](std::string_view t) {
        storage = ParseBoolText(t);
        return true;
      },
      [&storage] { return std::string(storage ? "true" : "false"); });
}

FlagEntry Int32Flag(std::string name, std::string category, std::string description, int32_t& storage) {
  return MakeEntry(
      std::move(name), ValueType::kInt32, std::move(category), std::move(description),
      [&storage](std::string_view t) {
        auto v = ParseInt32Text(t);
        if (v) storage = *v;
        return v.has_value();
      },
      [&storage] { return std::to_string(storage); });
}

FlagEntry TextFlag(std::string name, std::string category, std::string description,
                   std::string& (*storage)()) {
  return MakeEntry(
      std::move(name), ValueType::kText, std::move(category), std::move(description),
      [storage](std::string_view t) {
        storage().assign(t);
        return true;
      },
      [storage] { return storage(); });
}

std::vector<std::string> Init(int argc, const char* const* argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    const size_t eq = arg.find('=');
    if (arg.size() > 2 && arg.substr(0, 2) == "--" && eq != std::string_view::npos && eq > 2) {
      std::string_view name = arg.substr(2, eq - 2);
      std::string_view value = arg.substr(eq + 1);
      if (!ApplyExternal(name, value, Source::kCommandLine)) {
        std::fprintf(stderr, "Invalid value for --%.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                     static_cast<int>(value.size()), value.data());
      }
    } else {
      positional.emplace_back(arg);
    }
  }
  return positional;
}

void ApplyEnvironment() {
  std::vector<std::string> names;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& [name, flag] : r.flags) {
      if (flag.source != Source::kCommandLine) names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    std::string var = "KIT_" + name;
    std::transform(var.begin(), var.end(), var.begin(), [](unsigned char c) { return std::toupper(c); });
    if (const char* value = std::getenv(var.c_str())) ApplyExternal(name, value, Source::kCommandLine);
  }
}

bool LoadConfig(const std::string& path) {
  toml::table parsed;
  try {
    parsed = toml::parse_file(path);
  } catch (const toml::parse_error& err) {
    KIT_LOG_CORE(spdlog::level::err, "Could not load config {} (line {}): {}", path, err.source().begin.line,
                 err.description());
    return false;
  }
  for (auto&& [key, node] : parsed) {
    if (node.is_table() || node.is_array()) continue;
    bool ok = false;
    std::string value = TomlValueText(node, ok);
    if (!ok) continue;
    if (!ApplyExternal(key.str(), value, Source::kFile)) {
      KIT_LOG_CORE(spdlog::level::warn, "Config {}: invalid value for {}: {}", path, key.str(), value);
    }
  }
  return true;
}

std::optional<std::string> Query(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.entry.getter();
}

bool QueryBool(std::string_view name, bool fallback) {
  auto v = Query(name);
  return v ? ParseBoolText(*v) : fallback;
}

int32_t QueryInt32(std::string_view name, int32_t fallback) {
  auto v = Query(name);
  if (!v) return fallback;
  return ParseInt32Text(*v).value_or(fallback);
}

std::string QueryText(std::string_view name) { return Query(name).value_or(std::string()); }

std::optional<Source> QuerySource(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.source;
}

std::optional<FlagEntry> Describe(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.flags.find(name);
  if (it == r.flags.end()) return std::nullopt;
  return it->second.entry;
}

bool SetFlagByName(std::string_view name, std::string_view value) {
  std::optional<std::string> changed;
  {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.flags.find(name);
    if (it == r.flags.end()) return false;
    const Source keep = it->second.source == Source::kCommandLine ? Source::kCommandLine : Source::kCode;
    changed = SetLocked(it->second, value, keep);
    if (!changed) return false;
  }
  NotifyChanged(name, *changed);
  return true;
}

uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  const uint64_t id = r.next_callback++;
  r.callbacks.emplace(id, Callback{std::string(name), std::move(callback)});
  return id;
}

void UnregisterChangeCallback(uint64_t id) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.callbacks.erase(id);
}

int32_t ParseIntText(std::string_view text, bool force_hex) {
  bool negate = false;
  if (!text.empty() && text.front() == '-') {
    negate = true;
    text.remove_prefix(1);
  }
  if (text.size() >= 2 && text.substr(0, 2) == "0x") {
    text.remove_prefix(2);
    force_hex = true;
  }
  int base = force_hex ? 16 : 10;
  if (!text.empty() && text.back() == 'h') {
    text.remove_suffix(1);
    base = 16;
  }
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  int64_t value = 0;
  size_t digits = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    else break;
    if (d >= base) break;
    value = value * base + d;
    ++digits;
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return 0;
  }
  if (digits == 0) return 0;
  if (value > (negative ? int64_t{std::numeric_limits<int32_t>::max()} + 1
                        : int64_t{std::numeric_limits<int32_t>::max()}))
    return 0;
  int64_t result = negative ? -value : value;
  if (negate) result = -result;
  if (result > std::numeric_limits<int32_t>::max()) return 0;  // -(-2147483648) does not fit
  return static_cast<int32_t>(result);
}

}  // namespace kit::cvar
