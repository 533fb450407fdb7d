// What the registry tests share: a registry file of each test's own, a
// snapshot of the whole registry read through the registry calls, and the
// host process that uses the real shared module.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "vorlane/vorlane.h"

namespace vorlane::test {

// Points VORLANE_REGISTRY at a file in a fresh temporary folder for the test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string ReadText() const;
  void WriteText(const std::string& text) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

// Every key under HKEY_CLASSES_ROOT ("A\B", case as stored) with its values
// by name ("" for the default value).
using Values = std::map<std::string, std::string>;
using Snapshot = std::map<std::string, Values>;
Snapshot ReadRegistry();

// The default value of HKEY_CLASSES_ROOT\path, or "<missing>".
std::string DefaultValue(const std::string& path);
// Creates the key if needed and sets its default value.
void SetDefaultValue(const std::string& path, const std::string& value);

// Starts registry_host with the arguments and the test's environment.
pid_t StartHost(const std::vector<std::string>& args);
// Waits for it: its exit status, or -1 when it did not exit normally.
int WaitHost(pid_t pid);
inline int RunHost(const std::vector<std::string>& args) { return WaitHost(StartHost(args)); }

}  // namespace vorlane::test
