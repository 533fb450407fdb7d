// Run by the build at configure time: prints the names of the members that
// are plugins, separated by ';', so that the build makes one plugin file per
// member without a list of its own.
#include <cstdio>

#include "plugin_model.h"

int main() {
  const char* separator = "";
  for (const vorlane::automation::Member& m : vorlane::automation::kMembers) {
    if (vorlane::frei0r::KindOfPlugin(m) == vorlane::frei0r::PluginKind::None) continue;
    std::printf("%s%.*s", separator, static_cast<int>(m.name.size()), m.name.data());
    separator = ";";
  }
  return 0;
}
