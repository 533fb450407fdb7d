// A way to make one frame fail, for the tests of the command-line host's
// error handling: no argument value makes an operation fail, so this module,
// preloaded into `vorlane`, changes the objects the real component makes in a
// single way.  Their Invoke returns E_OUTOFMEMORY when the call's first
// argument (Completeness) is the double given in VORLANE_TEST_FAIL_AT, and
// otherwise does what it always does.  With `@` as Completeness that is the
// frame whose progress it is, and only that frame.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "vorlane/vorlane.h"

namespace {

using InvokeFunction = HRESULT (*)(IDispatch*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*);
using ClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

// IUnknown's three functions and GetTypeInfoCount, GetTypeInfo and
// GetIDsOfNames come before Invoke in every dispatch interface's table.
constexpr size_t kInvokeSlot = 6;

InvokeFunction realInvoke = nullptr;
std::once_flag patched;

HRESULT FailingInvoke(IDispatch* self, DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  const char* failAt = std::getenv("VORLANE_TEST_FAIL_AT");
  if (failAt != nullptr && params != nullptr && params->cArgs > 0) {
    const VARIANT& completeness = params->rgvarg[params->cArgs - 1];
    if (completeness.vt == VT_R8 && completeness.dblVal == std::strtod(failAt, nullptr)) return E_OUTOFMEMORY;
  }
  return realInvoke(self, member, iid, locale, flags, params, result, exception, argumentError);
}

// Puts FailingInvoke in the table of the objects `factory` makes.  The table
// is shared by every object of the class and lives in memory made read-only
// after loading, so its page is made writable for the one store.
void PatchInvoke(IClassFactory* factory) {
  IDispatch* object = nullptr;
  if (FAILED(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)))) std::abort();
  void** table = *reinterpret_cast<void***>(object);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&table[kInvokeSlot]) & ~(page - 1));
  if (mprotect(start, page, PROT_READ | PROT_WRITE) != 0) std::abort();
  realInvoke = reinterpret_cast<InvokeFunction>(table[kInvokeSlot]);
  table[kInvokeSlot] = reinterpret_cast<void*>(&FailingInvoke);
  mprotect(start, page, PROT_READ);
  object->Release();
}

}  // namespace

extern "C" VORLANE_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  static const auto real = reinterpret_cast<ClassObjectFunction>(dlsym(RTLD_NEXT, "DllGetClassObject"));
  if (real == nullptr) std::abort();
  const HRESULT hr = real(clsid, iid, out);
  if (SUCCEEDED(hr) && IsEqualGUID(iid, IID_IClassFactory))
    std::call_once(patched, [&] { PatchInvoke(static_cast<IClassFactory*>(*out)); });
  return hr;
}
