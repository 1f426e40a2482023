#pragma once
// A data object as a drag source hands it to a drop target: a few formats, each an HGLOBAL.
#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace uitest {

class TestDataObject final : public IDataObject {
public:
    TestDataObject() = default;
    // Adds a format whose data is these bytes.
    TestDataObject& Add(CLIPFORMAT format, const void* bytes, size_t size);
    TestDataObject& AddUnicodeText(const std::wstring& text);
    TestDataObject& AddAnsiText(const std::string& text);
    // CF_HDROP with wide paths, in this order.
    TestDataObject& AddFiles(const std::vector<std::wstring>& paths);
    // A registered clipboard format, such as "HTML Format".
    TestDataObject& AddNamed(const wchar_t* name, const std::string& bytes);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    ULONG References() const { return refs_; }

private:
    struct Entry {
        CLIPFORMAT format;
        std::vector<BYTE> bytes;
    };
    const Entry* Find(const FORMATETC* format) const;

    std::vector<Entry> entries_;
    ULONG refs_ = 1;
};

}  // namespace uitest
