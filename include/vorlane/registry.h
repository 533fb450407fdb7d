// The registry and activation of the automation platform stand-in.
//
// Registry: the keys under HKEY_CLASSES_ROOT with their default values and
// named string values (REG_SZ), kept in one text file in the regedit format.
// Every call that changes the registry reads the file, changes it and writes
// it back atomically (a temporary file renamed over the old one) while holding
// an exclusive lock on "<file>.lock", so that processes registering at the
// same time lose nothing and a crash mid-write leaves the old file whole.
//
// The file is $VORLANE_REGISTRY when that is set and not empty, otherwise
// $XDG_CONFIG_HOME/vorlane/registry.reg (by default ~/.config/vorlane/...).
// A file that does not exist is an empty registry.  A file that cannot be read
// gives ERROR_CANTREAD and one that is not in the expected format gives
// ERROR_BADDB; nothing is ever dropped silently, and a call that fails leaves
// the file as it was.  RegistryDescribeProblem says what is wrong and where.
//
// Key names are compared without regard to ASCII case and keep the case they
// were created with; "\" separates the parts of a path.  Strings are UTF-8.
//
// Type libraries are registered in the usual layout,
// TypeLib\{LIBID}\<major>.<minor>\<lcid>\<win32|win64> naming the file
// (version and locale in hex), with FLAGS and HELPDIR beside the locales.
//
// Activation: CLSIDFromProgID reads "<ProgID>\CLSID"; CoCreateInstance reads
// "CLSID\{class}\InprocServer32", loads that module with dlopen (it stays
// loaded for the life of the process), asks its DllGetClassObject for the class
// object and creates the object with it.
#pragma once

#include "vorlane/automation.h"
#include "vorlane/typelib.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The one predefined root this registry holds.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));

// Registry results (operating-system error codes; HRESULT_FROM_WIN32 makes
// HRESULTs of them).
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_PATH_NOT_FOUND = 3;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
constexpr LSTATUS ERROR_BADDB = 1009;       // the registry file is not in the expected format
constexpr LSTATUS ERROR_BADKEY = 1010;      // a key name that cannot be stored
constexpr LSTATUS ERROR_CANTREAD = 1012;    // the registry file cannot be read
constexpr LSTATUS ERROR_CANTWRITE = 1013;   // the registry file cannot be written
constexpr LSTATUS ERROR_KEY_DELETED = 1018; // the key behind the handle was deleted

// Value types: only strings are stored.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;

// Access rights and options are accepted and not enforced.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Activation.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);

extern "C" {

// Creates the key (and any missing parents) or opens it when it exists.
VORLANE_API LSTATUS RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass,
                                   DWORD dwOptions, REGSAM samDesired, void* lpSecurityAttributes,
                                   PHKEY phkResult, DWORD* lpdwDisposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when there is none.  A null or
// empty lpSubKey opens hKey itself again.
VORLANE_API LSTATUS RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD ulOptions,
                                 REGSAM samDesired, PHKEY phkResult);
// Sets a string value: lpValueName null or "" is the key's default value.
// cbData counts bytes and may include the terminating null.
VORLANE_API LSTATUS RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD Reserved,
                                  DWORD dwType, const BYTE* lpData, DWORD cbData);
// Reads a value.  lpcbData holds the buffer size in bytes and receives the
// size of the string with its terminating null; a short buffer gives
// ERROR_MORE_DATA, and lpData null asks only for the size.
VORLANE_API LSTATUS RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved,
                                    DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
// Deletes a key that has no subkeys.
VORLANE_API LSTATUS RegDeleteKey(HKEY hKey, const char* lpSubKey);
// Deletes a key with all its subkeys and values; a null lpSubKey empties hKey
// (its values and subkeys go, the key stays).
VORLANE_API LSTATUS RegDeleteTree(HKEY hKey, const char* lpSubKey);
// The name of the dwIndex-th subkey (in the file's order); lpcchName holds the
// buffer size in characters and receives the name's length without the null.
VORLANE_API LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName,
                                 DWORD* lpReserved, char* lpClass, DWORD* lpcchClass,
                                 void* lpftLastWriteTime);
// The dwIndex-th value of the key (in the file's order, the default value
// first, with the name ""): lpcchValueName as for RegEnumKeyEx, lpcbData as
// for RegQueryValueEx.
VORLANE_API LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                                 DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
VORLANE_API LSTATUS RegCloseKey(HKEY hKey);

// Not a platform call: checks the registry file and writes one line into
// buffer: the file's path, followed for a file that cannot be used by what is
// wrong and on which line ("<path>:<line>: <problem>").  Returns what a
// registry call would return for the file: ERROR_SUCCESS, ERROR_CANTREAD or
// ERROR_BADDB.
VORLANE_API LSTATUS RegistryDescribeProblem(char* buffer, DWORD size);

// Registers the library as stored in szFullPath; szHelpDir null means the
// file's own folder.
VORLANE_API HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes that registration, and the version and library keys once nothing
// else is registered under them.  Removing what is not registered is no error.
VORLANE_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                      SYSKIND syskind);
// Loads a registered library: the wanted major version with the highest minor
// version not below the wanted one; the locale, its primary language or the
// neutral locale; this process's system kind first.  TYPE_E_LIBNOTREGISTERED
// when there is none; otherwise the result of LoadTypeLib on the file.
VORLANE_API HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                   ITypeLib** pptlib);

// GUIDs in the braced string form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// StringFromGUID2 returns the characters written including the null, or 0
// when cchMax is below 39.
VORLANE_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
VORLANE_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);

// The class identifier registered for a ProgID ("<ProgID>\CLSID");
// CO_E_CLASSSTRING when the ProgID is not registered.  Here and in
// CoCreateInstance and LoadRegTypeLib, a registry file that cannot be used
// gives HRESULT_FROM_WIN32 of the registry's error (ERROR_CANTREAD, ERROR_BADDB).
VORLANE_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// Creates an object of a registered in-process class (CLSCTX_INPROC_SERVER).
// REGDB_E_CLASSNOTREG when the class has no InprocServer32 entry,
// CO_E_DLLNOTFOUND when the module cannot be loaded, CO_E_ERRORINDLL when it
// has no DllGetClassObject; otherwise the results of the class object.
VORLANE_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                     REFIID riid, void** ppv);

}  // extern "C"
