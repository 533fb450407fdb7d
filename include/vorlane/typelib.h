// Type libraries and type information for Vorlane on Linux.
//
// A type library describes the component to hosts that introspect it: the
// library's identity and version, the class VideoTransform and the dual
// interface IVideoTransform with every member, DISPID, invoke kind, parameter
// names and types, and help strings.  The component keeps its library inside
// the module file (the ELF section ".vorlane_typelib") and the build writes the
// same bytes beside the module as Vorlane.tlb; LoadTypeLib reads either file.
//
// The interfaces and structures below have the platform's names, member order
// and field layout, so host code written for the platform reads as expected.
// Shared rules (only exceptions are explained at the declarations):
//   * Structures handed out (TYPEATTR, FUNCDESC, TLIBATTR) belong to the
//     library and stay valid until the matching Release... call and while the
//     caller holds a reference; callers must not write to them.
//   * Strings handed out are BSTRs that the caller frees with SysFreeString.
//   * A type information object keeps its library alive.
//   * A dual interface is listed as its dispatch view (TKIND_DISPATCH, the
//     interface's own members only, a retval parameter shown as the result);
//     GetRefTypeOfImplType(-1) gives its vtable view (TKIND_INTERFACE).
//   * Not offered: GetTypeComp, AddressOfMember and variable descriptions
//     (E_NOTIMPL or TYPE_E_ELEMENTNOTFOUND); ITypeInfo::CreateInstance on a
//     class goes through CoCreateInstance.
//   * Every type information object also answers ITypeInfo2, whose custom
//     data carry the member table's hints (vorlane/members.h names the
//     GUIDs); the GetAll...CustData forms are not offered (E_NOTIMPL).
#pragma once

#include "vorlane/automation.h"

using HREFTYPE = DWORD;
struct ITypeComp;
struct VARDESC;
struct ARRAYDESC;

enum TYPEKIND : int32_t {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
  TKIND_MAX = 8,
};

enum FUNCKIND : int32_t {
  FUNC_VIRTUAL = 0,
  FUNC_PUREVIRTUAL = 1,
  FUNC_NONVIRTUAL = 2,
  FUNC_STATIC = 3,
  FUNC_DISPATCH = 4,
};

enum INVOKEKIND : int32_t {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

enum CALLCONV : int32_t {
  CC_FASTCALL = 0,
  CC_CDECL = 1,
  CC_MSCPASCAL = 2,
  CC_PASCAL = 2,
  CC_MACPASCAL = 3,
  CC_STDCALL = 4,
  CC_SYSCALL = 6,
};

enum SYSKIND : int32_t {
  SYS_WIN16 = 0,
  SYS_WIN32 = 1,
  SYS_MAC = 2,
  SYS_WIN64 = 3,
};

constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

constexpr HRESULT TYPE_E_WRONGTYPEKIND = MakeHresult(0x8002802Au);

// TYPEATTR::wTypeFlags
constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FLICENSED = 0x4;
constexpr WORD TYPEFLAG_FPREDECLID = 0x8;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FCONTROL = 0x20;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
constexpr WORD TYPEFLAG_FAGGREGATABLE = 0x400;
constexpr WORD TYPEFLAG_FREPLACEABLE = 0x800;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// Implemented-interface flags (GetImplTypeFlags)
constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;
constexpr INT IMPLTYPEFLAG_FRESTRICTED = 0x4;

// FUNCDESC::wFuncFlags
constexpr WORD FUNCFLAG_FRESTRICTED = 0x1;
constexpr WORD FUNCFLAG_FSOURCE = 0x2;
constexpr WORD FUNCFLAG_FBINDABLE = 0x4;
constexpr WORD FUNCFLAG_FHIDDEN = 0x40;

// PARAMDESC::wParamFlags
constexpr USHORT PARAMFLAG_NONE = 0x0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FLCID = 0x4;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// TLIBATTR::wLibFlags
constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
constexpr WORD LIBFLAG_FCONTROL = 0x2;
constexpr WORD LIBFLAG_FHIDDEN = 0x4;
constexpr WORD LIBFLAG_FHASDISKIMAGE = 0x8;

// A type: a VARTYPE, with the pointed-to type for VT_PTR and VT_SAFEARRAY
// and the referenced type (GetRefTypeInfo) for VT_USERDEFINED.
struct TYPEDESC {
  union {
    TYPEDESC* lptdesc;
    ARRAYDESC* lpadesc;
    HREFTYPE hreftype;
  };
  VARTYPE vt;
};

struct IDLDESC {
  uintptr_t dwReserved;
  USHORT wIDLFlags;
};

struct PARAMDESCEX {
  ULONG cBytes;
  VARIANTARG varDefaultValue;
};

struct PARAMDESC {
  PARAMDESCEX* pparamdescex;
  USHORT wParamFlags;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  union {
    IDLDESC idldesc;
    PARAMDESC paramdesc;
  };
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
  IDLDESC idldescType;
};

struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;  // cParams entries
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;  // the return type
  WORD wFuncFlags;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** ppTComp) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
  virtual HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) = 0;
  // The member's name followed by its parameters' names.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
  // index -1 on a dual interface's dispatch view gives its interface view.
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) = 0;
  // The first name is a member, the later ones that member's parameters.
  virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  // Calls the member on pvInstance, an IDispatch of an object of this type.
  virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
  // MEMBERID_NIL documents the type itself.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName,
                              BSTR* pBstrName, WORD* pwOrdinal) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT AddressOfMember(MEMBERID memid, INVOKEKIND invKind, void** ppv) = 0;
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) = 0;
  virtual HRESULT GetMops(MEMBERID memid, BSTR* pBstrMops) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
  virtual void ReleaseVarDesc(VARDESC* pVarDesc) = 0;
};

struct CUSTDATAITEM {
  GUID guid;
  VARIANTARG varValue;
};

struct CUSTDATA {
  DWORD cCustData;
  CUSTDATAITEM* prgCustData;
};

// Custom data: the item of GUID `guid`, copied into a variant the caller
// clears with VariantClear; an item that is not there is VT_EMPTY with S_OK.
// A function or parameter index out of range is TYPE_E_ELEMENTNOTFOUND.
struct ITypeInfo2 : ITypeInfo {
  virtual HRESULT GetTypeKind(TYPEKIND* pTypeKind) = 0;
  virtual HRESULT GetTypeFlags(ULONG* pTypeFlags) = 0;
  virtual HRESULT GetFuncIndexOfMemId(MEMBERID memid, INVOKEKIND invKind, UINT* pFuncIndex) = 0;
  virtual HRESULT GetVarIndexOfMemId(MEMBERID memid, UINT* pVarIndex) = 0;
  virtual HRESULT GetCustData(REFGUID guid, VARIANT* pVarVal) = 0;
  virtual HRESULT GetFuncCustData(UINT index, REFGUID guid, VARIANT* pVarVal) = 0;
  virtual HRESULT GetParamCustData(UINT indexFunc, UINT indexParam, REFGUID guid, VARIANT* pVarVal) = 0;
  virtual HRESULT GetVarCustData(UINT index, REFGUID guid, VARIANT* pVarVal) = 0;
  virtual HRESULT GetImplTypeCustData(UINT index, REFGUID guid, VARIANT* pVarVal) = 0;
  virtual HRESULT GetDocumentation2(MEMBERID memid, LCID lcid, BSTR* pbstrHelpString,
                                    DWORD* pdwHelpStringContext, BSTR* pbstrHelpStringDll) = 0;
  virtual HRESULT GetAllCustData(CUSTDATA* pCustData) = 0;
  virtual HRESULT GetAllFuncCustData(UINT index, CUSTDATA* pCustData) = 0;
  virtual HRESULT GetAllParamCustData(UINT indexFunc, UINT indexParam, CUSTDATA* pCustData) = 0;
  virtual HRESULT GetAllVarCustData(UINT index, CUSTDATA* pCustData) = 0;
  virtual HRESULT GetAllImplTypeCustData(UINT index, CUSTDATA* pCustData) = 0;
};

struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** ppTComp) = 0;
  // index -1 documents the library itself.
  virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  // Whether a type or member of that name (any case) exists; on a match the
  // name is rewritten in the library's own spelling.
  virtual HRESULT IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) = 0;
  virtual HRESULT FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo,
                           MEMBERID* rgMemId, USHORT* pcFound) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;
};

// The identifier of the standard OLE type library that holds the font type.
constexpr GUID LIBID_StdOle = {
    0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

extern "C" {

// Loads the type library stored in a file: a module (shared library or
// executable) that carries one, or a .tlb file.  Nothing is registered.
// TYPE_E_CANTLOADLIBRARY when the file cannot be read or holds no valid
// library; E_INVALIDARG for a null path, E_POINTER for a null out pointer.
VORLANE_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);

}  // extern "C"
