// The registry stand-in: keys and values, the file they are kept in, its
// errors and its safety under concurrent writers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "registry_fixture.h"

namespace vorlane::test {
namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

HKEY Create(HKEY parent, const char* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
            ERROR_SUCCESS)
      << path;
  return key;
}

LSTATUS Set(HKEY key, const char* name, const std::string& value) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
}

LSTATUS Open(const char* path) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyEx(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status;
}

TEST_F(RegistryTest, KeysAndValuesAreKeptInTheRegeditFormat) {
  DWORD disposition = 0;
  HKEY inner = Create(HKEY_CLASSES_ROOT, "Zeta\\Inner", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(Set(inner, "Quote", "say \"hi\" to C:\\dir\\file"), ERROR_SUCCESS);
  ASSERT_EQ(Set(inner, nullptr, "plain"), ERROR_SUCCESS);
  ASSERT_EQ(Set(inner, "Lines", "one\ntwo\r"), ERROR_SUCCESS);
  ASSERT_EQ(Set(inner, "Unicode", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"), ERROR_SUCCESS);
  RegCloseKey(inner);
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "alpha"));
  RegCloseKey(Create(HKEY_CLASSES_ROOT, "ZETA\\inner", &disposition));
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  // Sections in order of key names without regard to case, the default value
  // first, every key written (also one without values).
  EXPECT_EQ(ReadText(), std::string(kHeader) +
                            "[HKEY_CLASSES_ROOT\\alpha]\n\n"
                            "[HKEY_CLASSES_ROOT\\Zeta]\n\n"
                            "[HKEY_CLASSES_ROOT\\Zeta\\Inner]\n"
                            "@=\"plain\"\n"
                            "\"Quote\"=\"say \\\"hi\\\" to C:\\\\dir\\\\file\"\n"
                            "\"Lines\"=\"one\\ntwo\\r\"\n"
                            "\"Unicode\"=\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\"\n\n");
  const Snapshot expected = {
      {"alpha", {}},
      {"Zeta", {}},
      {"Zeta\\Inner",
       {{"", "plain"}, {"Quote", "say \"hi\" to C:\\dir\\file"}, {"Lines", "one\ntwo\r"},
        {"Unicode", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"}}},
  };
  EXPECT_EQ(ReadRegistry(), expected);
}

TEST_F(RegistryTest, ValuesAreReadWithTheBufferRules) {
  HKEY key = Create(HKEY_CLASSES_ROOT, "K");
  ASSERT_EQ(Set(key, "Name", "abcdef"), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "k", 0, KEY_READ, &key), ERROR_SUCCESS);

  DWORD type = REG_NONE, size = 0;
  EXPECT_EQ(RegQueryValueEx(key, "NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 7u);
  char data[16] = "xxxxxxxxxxxxxxx";
  size = 6;
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(data[0], 'x');
  size = 7;
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  EXPECT_STREQ(data, "abcdef");
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(data), nullptr),
            ERROR_INVALID_PARAMETER);

  // A string ends at its first null, whether cbData counts one or not; "" and
  // a null name are both the default value.
  const char raw[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(raw), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 2), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(key, "Number", 0, 4 /* REG_DWORD */, reinterpret_cast<const BYTE*>("abcd"), 4),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, "Missing", 0, REG_SZ, nullptr, 3), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  EXPECT_EQ(ReadRegistry(), (Snapshot{{"K", {{"", "ab"}, {"Name", "xy"}, {"Empty", ""}}}}));
}

TEST_F(RegistryTest, KeysAreEnumeratedAndDeleted) {
  for (const char* path : {"A\\B\\C", "A\\D", "E\\F"}) RegCloseKey(Create(HKEY_CLASSES_ROOT, path));
  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &a), ERROR_SUCCESS);
  char name[8];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(a, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "D");
  EXPECT_EQ(length, 1u);
  length = 1;  // no room for the null
  EXPECT_EQ(RegEnumKeyEx(a, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(a, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "A\\B"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKey(a, "B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(a, "B\\C"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);      // the root stays
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "a"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "A"), ERROR_FILE_NOT_FOUND);

  // A handle to a deleted key stays valid and says so.
  EXPECT_EQ(Set(a, "V", "x"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueEx(a, "V", nullptr, nullptr, nullptr, &length), ERROR_KEY_DELETED);
  HKEY below = nullptr;
  EXPECT_EQ(RegCreateKeyEx(a, "Sub", 0, nullptr, 0, KEY_WRITE, nullptr, &below, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);

  // A null subkey empties the key itself.
  HKEY e = Create(HKEY_CLASSES_ROOT, "E");
  ASSERT_EQ(Set(e, nullptr, "value"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTree(e, nullptr), ERROR_SUCCESS);
  RegCloseKey(e);
  EXPECT_EQ(ReadRegistry(), (Snapshot{{"E", {}}}));
}

TEST_F(RegistryTest, BadHandlesAndNamesAreRefused) {
  HKEY key = nullptr;
  const auto currentUser = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
  EXPECT_EQ(RegOpenKeyEx(nullptr, "A", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyEx(currentUser, "A", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(currentUser), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_WRITE, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);

  const std::string tooLong(256, 'n');
  std::string tooDeep = "d";
  for (int i = 0; i < 512; ++i) tooDeep += "\\d";
  for (const std::string& name : {std::string("a\\\\b"), std::string("\\a"), std::string("a\\"),
                                  std::string("a\nb"), std::string("tab\there"), tooLong, tooDeep}) {
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_BADKEY)
        << name.substr(0, 20);
    EXPECT_EQ(Open(name.c_str()), ERROR_FILE_NOT_FOUND);
  }
  EXPECT_FALSE(std::filesystem::exists(file_));

  // 64-bit hosts may write the root sign-extended.
  const auto signExtended = reinterpret_cast<HKEY>(~uintptr_t{0x7FFFFFFF});
  ASSERT_EQ(RegCreateKeyEx(signExtended, "Wide", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Open("wide"), ERROR_SUCCESS);
}

// Files the registry cannot use, each with the line its problem is on.
struct BadFile {
  const char* text;
  int line;
};
const BadFile kBadFiles[] = {
    {"REGEDIT4\n", 1},
    {"[HKEY_CLASSES_ROOT\\X]\n", 1},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n", 3},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOTX]\n", 3},
    {"Windows Registry Editor Version 5.00\n\n[-HKEY_CLASSES_ROOT\\X]\n", 3},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\n", 3},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X\\\\Y]\n", 3},
    {"Windows Registry Editor Version 5.00\n\n@=\"before any key\"\n", 3},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n\"N\"=dword:00000001\n", 4},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n@=\"open\n", 4},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n@=\"bad \\q escape\"\n", 4},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n@=\"a\" trailing\n", 4},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n\"N\"\n", 4},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\n\"N\"=\"1\"\n\"n\"=\"2\"\n", 5},
    {"Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\X]\nstray words\n", 4},
};

TEST_F(RegistryTest, MalformedFileIsAnErrorAndStaysAsItWas) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.text);
    WriteText(bad.text);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "X", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "New", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "X"), ERROR_BADDB);
    EXPECT_EQ(DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(ReadText(), bad.text);
    char message[512];
    EXPECT_EQ(RegistryDescribeProblem(message, sizeof message), ERROR_BADDB);
    EXPECT_NE(std::string(message).find(file_.string() + ":" + std::to_string(bad.line) + ": "),
              std::string::npos)
        << message;
  }
}

TEST_F(RegistryTest, ReadsWhatPeopleWriteByHand) {
  WriteText(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "; a comment\r\n"
      "\r\n"
      "  [HKEY_CLASSES_ROOT\\One]  \r\n"
      "@ = \"first\"\r\n"
      "[hkey_classes_root\\Two\\Deep]\r\n"
      "\"Name\"=\"x\"\r\n"
      "[HKEY_CLASSES_ROOT\\one]\r\n"
      "\"More\"=\"y\"\r\n");
  EXPECT_EQ(ReadRegistry(), (Snapshot{{"One", {{"", "first"}, {"More", "y"}}}, {"Two", {}}, {"Two\\Deep", {{"Name", "x"}}}}));
  char message[512];
  EXPECT_EQ(RegistryDescribeProblem(message, sizeof message), ERROR_SUCCESS);
  EXPECT_EQ(std::string(message), file_.string());

  for (const char* empty : {"", "\n\n  \n", "Windows Registry Editor Version 5.00\n"}) {
    WriteText(empty);
    EXPECT_EQ(ReadRegistry(), Snapshot{});
    EXPECT_EQ(Open("One"), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(RegistryTest, UnreadableFileOrMissingFolderIsAnError) {
  std::filesystem::create_directory(file_);  // a folder where the file should be
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "X", 0, KEY_READ, &key), ERROR_CANTREAD);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "X", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_CANTREAD);
  char message[512];
  EXPECT_EQ(RegistryDescribeProblem(message, sizeof message), ERROR_CANTREAD);
  EXPECT_NE(std::string(message).find("cannot be read"), std::string::npos) << message;

  // A file named by VORLANE_REGISTRY in a folder that does not exist: an empty
  // registry to read, and an error to write (the folder is not made).
  const std::filesystem::path elsewhere = folder_ / "missing" / "registry.reg";
  setenv("VORLANE_REGISTRY", elsewhere.c_str(), 1);
  EXPECT_EQ(Open("X"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "X", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST_F(RegistryTest, DefaultFileIsInTheUsersConfigFolder) {
  const std::filesystem::path config = folder_ / "config";
  const std::filesystem::path home = folder_ / "home";
  ScopedEnv noChoice("VORLANE_REGISTRY", "");
  ScopedEnv homeVar("HOME", home.c_str());
  struct Case {
    const char* xdg;
    std::filesystem::path file;
  } cases[] = {
      {config.c_str(), config / "vorlane" / "registry.reg"},
      {nullptr, home / ".config" / "vorlane" / "registry.reg"},
      {"relative/ignored", home / ".config" / "vorlane" / "registry.reg"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    std::filesystem::remove_all(home, ignored);
    RegCloseKey(Create(HKEY_CLASSES_ROOT, "Here"));
    EXPECT_TRUE(std::filesystem::exists(c.file)) << c.file;
    EXPECT_EQ(Open("Here"), ERROR_SUCCESS);
  }
}

TEST_F(RegistryTest, WritesLeaveOnlyTheFileAndItsLock) {
  for (int i = 0; i < 5; ++i) {
    HKEY key = Create(HKEY_CLASSES_ROOT, ("Key" + std::to_string(i)).c_str());
    EXPECT_EQ(Set(key, "V", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryTest, ConcurrentRegistrationsLoseNothing) {
  constexpr int kKeys = 30;
  const pid_t first = StartHost({"write", "first", std::to_string(kKeys)});
  const pid_t second = StartHost({"write", "second", std::to_string(kKeys)});
  const int firstStatus = WaitHost(first);
  const int secondStatus = WaitHost(second);
  ASSERT_EQ(firstStatus, 0);
  ASSERT_EQ(secondStatus, 0);
  const Snapshot registry = ReadRegistry();
  for (const std::string tag : {"first", "second"}) {
    for (int i = 0; i < kKeys; ++i) {
      const auto key = registry.find("Stress\\" + tag + "\\" + std::to_string(i));
      ASSERT_NE(key, registry.end()) << tag << " " << i;
      EXPECT_EQ(key->second, (Values{{"Writer", tag}}));
    }
  }
  EXPECT_EQ(DefaultValue("Vorlane.VideoTransform\\CLSID"), "{857BF8AF-401B-4DE6-A096-E14F82131A1F}");
  EXPECT_EQ(std::filesystem::canonical(DefaultValue("CLSID\\{857BF8AF-401B-4DE6-A096-E14F82131A1F}\\InprocServer32")),
            std::filesystem::canonical(VORLANE_MODULE_FILE));
}

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

// Random names and values through the file and back: names of any printable
// or UTF-8 bytes (quotes, brackets and backslashes within values included),
// values of any bytes but the null.
TEST_F(RegistryTest, RandomKeysAndValuesSurviveTheFile) {
  std::mt19937 rng(20261222);
  auto randomText = [&](size_t maxLength, bool anyByte) {
    static const std::string kAwkward = "\"\\[]=@;% \t\xC3\xA9\xE2\x9C\x93";
    std::string text;
    const size_t length = rng() % (maxLength + 1);
    for (size_t i = 0; i < length; ++i) {
      const uint32_t pick = rng() % 4;
      char c = pick == 0 ? kAwkward[rng() % kAwkward.size()] : static_cast<char>(0x21 + rng() % 0x5E);
      if (anyByte && pick == 3) c = static_cast<char>(1 + rng() % 255);
      text += c;
    }
    return text;
  };
  Snapshot model;
  for (int round = 0; round < 40; ++round) {
    std::string path;
    const int depth = 1 + static_cast<int>(rng() % 3);
    for (int d = 0; d < depth; ++d) {
      std::string name = randomText(12, false);
      std::erase_if(name, [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; });
      if (name.empty()) name = "n";
      path += (d ? "\\" : "") + name;
      model[path];
    }
    HKEY key = Create(HKEY_CLASSES_ROOT, path.c_str());
    const std::string valueName = rng() % 3 == 0 ? std::string() : randomText(10, true);
    const std::string value = randomText(40, true);
    ASSERT_EQ(Set(key, valueName.c_str(), value), ERROR_SUCCESS);
    RegCloseKey(key);
    model[path][valueName] = value;
  }
  const Snapshot registry = ReadRegistry();
  ASSERT_EQ(registry.size(), model.size()) << "keys differing only in case";
  EXPECT_EQ(registry, model);
}

// Whatever bytes the file holds, reading it gives either a registry or
// ERROR_BADDB, and never a crash.
TEST_F(RegistryTest, RandomFilesAreReadOrRefused) {
  std::mt19937 rng(7);
  const std::string pieces[] = {"Windows Registry Editor Version 5.00\n", "[HKEY_CLASSES_ROOT\\", "]\n", "@=", "\"",
                                "\\", "=", "\n", "\r\n", "x", "\xC3", ";", "[", "-", "dword:"};
  for (int round = 0; round < 150; ++round) {
    std::string text = round % 2 ? std::string(pieces[0]) : std::string();
    const int count = static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    WriteText(text);
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyEx(HKEY_CLASSES_ROOT, "x", 0, KEY_READ, &key);
    EXPECT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_BADDB) << status;
    if (status == ERROR_SUCCESS) RegCloseKey(key);
  }
}

}  // namespace
}  // namespace vorlane::test
