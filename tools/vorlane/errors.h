// How the tool reports what stops it: one line for the user, and the exit
// status it calls for (2 for a usage error, 1 for a failure).
#pragma once

#include <stdexcept>
#include <string>

namespace vorlane::cli {

// A failure the user should read: one line, and the exit status it calls for.
struct CliError : std::runtime_error {
  enum Kind { kUsage = 2, kFailure = 1 };
  CliError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
  Kind kind;
};
[[noreturn]] inline void UsageError(const std::string& message) { throw CliError(CliError::kUsage, message); }
[[noreturn]] inline void Failure(const std::string& message) { throw CliError(CliError::kFailure, message); }

}  // namespace vorlane::cli
