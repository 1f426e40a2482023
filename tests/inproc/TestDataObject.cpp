#include "inproc/TestDataObject.h"

#include <shlobj.h>

#include <cstring>

namespace uitest {

TestDataObject& TestDataObject::Add(CLIPFORMAT format, const void* bytes, size_t size) {
    auto* p = static_cast<const BYTE*>(bytes);
    entries_.push_back({format, std::vector<BYTE>(p, p + size)});
    return *this;
}

TestDataObject& TestDataObject::AddUnicodeText(const std::wstring& text) {
    return Add(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

TestDataObject& TestDataObject::AddAnsiText(const std::string& text) {
    return Add(CF_TEXT, text.c_str(), text.size() + 1);
}

TestDataObject& TestDataObject::AddFiles(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const auto& p : paths) list += p + L'\0';
    list += L'\0';
    std::vector<BYTE> bytes(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    memcpy(bytes.data(), &header, sizeof header);
    memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
    return Add(CF_HDROP, bytes.data(), bytes.size());
}

TestDataObject& TestDataObject::AddNamed(const wchar_t* name, const std::string& bytes) {
    return Add((CLIPFORMAT)RegisterClipboardFormatW(name), bytes.c_str(), bytes.size() + 1);
}

HRESULT TestDataObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

const TestDataObject::Entry* TestDataObject::Find(const FORMATETC* format) const {
    if (!format || !(format->tymed & TYMED_HGLOBAL) || format->dwAspect != DVASPECT_CONTENT) return nullptr;
    for (const Entry& e : entries_)
        if (e.format == format->cfFormat) return &e;
    return nullptr;
}

HRESULT TestDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    if (!medium) return E_INVALIDARG;
    const Entry* e = Find(format);
    if (!e) return DV_E_FORMATETC;
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, e->bytes.size());
    if (!global) return E_OUTOFMEMORY;
    memcpy(GlobalLock(global), e->bytes.data(), e->bytes.size());
    GlobalUnlock(global);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = global;
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT TestDataObject::QueryGetData(FORMATETC* format) { return Find(format) ? S_OK : DV_E_FORMATETC; }

HRESULT TestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT TestDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> list;
    for (const Entry& e : entries_) list.push_back({e.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
    return SHCreateStdEnumFmtEtc((UINT)list.size(), list.data(), formats);
}

}  // namespace uitest
