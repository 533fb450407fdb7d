// Objects on many threads at once: each result equal to the one-thread
// result, objects and fonts made and released concurrently, registration
// from several threads.  Built and run under the thread sanitizer by
// scripts/test-sanitized thread, and as plain tests everywhere else.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "every_operation.h"
#include "vorlane/registry.h"

namespace vorlane::test {
namespace {

constexpr int kThreads = 8;

// How long the threads keep running: VORLANE_STRESS_SECONDS, or 3 s.
std::chrono::duration<double> StressTime() {
  const char* given = std::getenv("VORLANE_STRESS_SECONDS");
  return std::chrono::duration<double>(given != nullptr && *given != '\0' ? std::atof(given) : 3.0);
}

Picture Subject() { return RandomPictureWithMask(61, 47, 2026, 0.3); }

// The picture after `member` on `object` given the subject.
Picture OneResult(IVideoTransform* object, const automation::Member& member, bool useMask, IFontDisp* font) {
  Load(object, Subject());
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  EXPECT_EQ(CallOperation(object, member, font), S_OK) << member.name;
  return Fetch(object);
}

TEST(Threads, EightObjectsOnEightThreadsGiveTheOneThreadResults) {
  const std::vector<const automation::Member*> operations = Operations();
  ASSERT_GE(operations.size(), 44u);
  // One thread first, each operation with the mask and without.  An
  // operation whose two runs, milliseconds apart, differ draws random
  // numbers (noise, diffusion): it runs on the threads too, and only the size
  // of its result is compared.
  struct Expected {
    Picture picture;
    bool random;
  };
  std::vector<Expected> expected;
  {
    ComPtr<IFontDisp> font = StressFont();
    ComPtr<IVideoTransform> object = NewTransform();
    for (const automation::Member* m : operations)
      for (bool useMask : {false, true}) {
        Picture first = OneResult(object.get(), *m, useMask, font.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the seed is the millisecond tick
        const bool random = !(OneResult(object.get(), *m, useMask, font.get()) == first);
        expected.push_back({std::move(first), random});
      }
  }
  const Picture subject = Subject();
  const auto deadline = std::chrono::steady_clock::now() + StressTime();
  std::atomic<int> rounds{0};
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread its own object and font, and its own starting point in
      // the list, so that different families run side by side.
      ComPtr<IVideoTransform> object = NewTransform();
      ComPtr<IFontDisp> font = StressFont();
      do {
        for (size_t k = 0; k < expected.size(); ++k) {
          const size_t i = (k + static_cast<size_t>(t) * 11) % expected.size();
          const automation::Member& m = *operations[i / 2];
          Load(object.get(), subject);
          object->put_UseMask(i % 2 == 1 ? VARIANT_TRUE : VARIANT_FALSE);
          const HRESULT hr = CallOperation(object.get(), m, font.get());
          const Picture got = Fetch(object.get());
          const Expected& want = expected[i];
          if (hr != S_OK || (want.random ? got.bytes.size() != want.picture.bytes.size() : !(got == want.picture)))
            faults[t].push_back(std::string(m.name) + (i % 2 ? " with the mask: " : ": ") +
                                FirstDifference(got, want.picture));
        }
        ++rounds;
      } while (std::chrono::steady_clock::now() < deadline);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(faults[t].empty()) << "thread " << t << ": " << faults[t].size() << " results differ, first "
                                   << faults[t].front();
  }
  size_t random = 0;
  for (const Expected& e : expected) random += e.random;
  std::printf("%d rounds of %zu calls (%zu of them random) on %d threads\n", rounds.load(), expected.size(),
              random, kThreads);
}

TEST(Threads, ObjectsAndFontsAreMadeAndReleasedConcurrently) {
  std::vector<std::thread> threads;
  std::atomic<int> faults{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        ComPtr<IClassFactory> factory;
        if (DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, reinterpret_cast<void**>(factory.put())) != S_OK) {
          ++faults;
          continue;
        }
        ComPtr<IVideoTransform> object;
        ComPtr<IDispatch> dispatch;
        if (factory->CreateInstance(nullptr, IID_IVideoTransform, reinterpret_cast<void**>(object.put())) != S_OK ||
            object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())) != S_OK)
          ++faults;
        factory->LockServer(true);
        ComPtr<IFontDisp> font = StressFont();
        ComPtr<IFont> face;
        ComPtr<IFont> clone;
        HFONT handle = nullptr;
        LOGFONTA record{};
        if (!font || font->QueryInterface(IID_IFont, reinterpret_cast<void**>(face.put())) != S_OK ||
            face->get_hFont(&handle) != S_OK || GetObjectA(handle, sizeof record, &record) != sizeof record ||
            face->Clone(clone.put()) != S_OK)
          ++faults;
        if (i % 10 == t % 10 && object) {
          Load(object.get(), RandomPicture(40, 20, static_cast<uint32_t>(i)));
          BSTR text = SysAllocString(u"Aa");
          if (object->DrawTextA(1, 2, 2, text, font.get(), 0x0000FF, 255) != S_OK) ++faults;
          SysFreeString(text);
        }
        factory->LockServer(false);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "every object and lock is gone";
}

// Registration, removal and reading from several threads of one process at
// once, each thread also writing keys of its own: the file stays readable,
// no thread's key is lost, and the module's entries end registered.
TEST(Threads, ConcurrentRegistrationLosesNothing) {
  char folder[] = "/tmp/vorlane-threads-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/registry.reg";
  const char* before = std::getenv("VORLANE_REGISTRY");
  const std::string saved = before != nullptr ? before : "";
  setenv("VORLANE_REGISTRY", file.c_str(), 1);
  constexpr int kKeys = 12;
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kKeys; ++i) {
        if (((i + t) % 3 == 0 ? DllUnregisterServer() : DllRegisterServer()) != S_OK) ++faults;
        const std::string path = "Stress\\" + std::to_string(t) + "\\" + std::to_string(i);
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
          ++faults;
          continue;
        }
        const std::string writer = "thread " + std::to_string(t);
        if (RegSetValueEx(key, "Writer", 0, REG_SZ, reinterpret_cast<const BYTE*>(writer.c_str()),
                          static_cast<DWORD>(writer.size() + 1)) != ERROR_SUCCESS)
          ++faults;
        RegCloseKey(key);
        CLSID clsid;
        const HRESULT hr = CLSIDFromProgID(u"Vorlane.VideoTransform", &clsid);
        if (hr != S_OK && hr != CO_E_CLASSSTRING) ++faults;  // registered or not, never unreadable
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  ASSERT_EQ(DllRegisterServer(), S_OK);
  char problem[512];
  EXPECT_EQ(RegistryDescribeProblem(problem, sizeof problem), ERROR_SUCCESS) << problem;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeys; ++i) {
      const std::string path = "Stress\\" + std::to_string(t) + "\\" + std::to_string(i);
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << path;
      char value[32] = {};
      DWORD size = sizeof value;
      EXPECT_EQ(RegQueryValueEx(key, "Writer", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
      EXPECT_EQ(std::string(value), "thread " + std::to_string(t));
      RegCloseKey(key);
    }
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"Vorlane.VideoTransform", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_VideoTransform);
  if (saved.empty()) unsetenv("VORLANE_REGISTRY");
  else setenv("VORLANE_REGISTRY", saved.c_str(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vorlane::test
