#pragma once
// Log categories over spdlog.
//
// A category is a named logger registered once (for example "core", "cpu"); every category
// writes to the same sinks. Code formats its messages with fmt-style placeholders.

#include <memory>
#include <string_view>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

namespace kit {

// Registers a category; registering a name twice keeps the first logger. Returns it.
spdlog::logger* RegisterLogCategory(std::string_view name);

// The logger of a registered category, or null (a null logger drops the line).
spdlog::logger* GetLoggerRaw(std::string_view name);

// Adds a sink to every category, present and future.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);

// Flushes every category.
void FlushLogging();

}  // namespace kit
