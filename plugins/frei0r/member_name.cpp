// The one line that differs between the plugin files: the member each offers.
// The build compiles it once per plugin, with the member's name.
namespace vorlane::frei0r {
extern const char* const kPluginMember;
const char* const kPluginMember = VORLANE_PLUGIN_MEMBER;
}  // namespace vorlane::frei0r
