/*
 * Lets a window accept text or files dropped on it through OLE drag and drop. RegisterDropTarget
 * wraps the two handlers in a reference-counted DropTarget, registers it with the system, and
 * keeps a reference in a module-wide list keyed by window. RevokeDropTarget removes that entry and
 * revokes the registration. On DragEnter and on Drop, the target reads the offered data through
 * ReadDropContent, which puts a file list ahead of text and refuses text that also comes as HTML.
 * It answers with a copy effect only when it found a kind it has a handler for.
 */
#include "ui/DropTarget.h"

#include <shellapi.h>

#include <atomic>
#include <utility>
#include <vector>

#include "base/ComOwners.h"
#include "base/LateCalls.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

enum class DropKind { None, Text, Files };

struct DropContent {
    DropKind kind = DropKind::None;
    std::wstring text;
};

// Owns a medium that IDataObject::GetData filled.
class Medium {
public:
    // Only a medium that GetData filled is released, because a failed Get leaves nothing to free.
    ~Medium() {
        if (got_) Late::ReleaseStgMedium(&medium_);
    }
    bool Get(IDataObject* data, CLIPFORMAT format) {
        FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        got_ = SUCCEEDED(data->GetData(&fe, &medium_));
        // A filled medium of another type still sets got_, so the destructor releases it even
        // though Get reports failure.
        if (got_ && (medium_.tymed != TYMED_HGLOBAL || !medium_.hGlobal)) return false;
        return got_;
    }
    HGLOBAL Global() const { return medium_.hGlobal; }

private:
    STGMEDIUM medium_{};
    bool got_ = false;
};

bool Offers(IDataObject* data, CLIPFORMAT format) {
    FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Comparing with S_OK, not SUCCEEDED, keeps any other success code from counting as an offer.
    return data->QueryGetData(&fe) == S_OK;
}

CLIPFORMAT HtmlFormat() {
    // Registered on first use and kept. The system returns the same id each time for the same
    // name.
    static CLIPFORMAT format = (CLIPFORMAT)RegisterClipboardFormatW(L"HTML Format");
    return format;
}

bool ReadUnicodeText(IDataObject* data, std::wstring& text) {
    Medium m;
    if (!m.Get(data, CF_UNICODETEXT)) return false;
    const LockedGlobal locked(m.Global());
    if (!locked) return false;
    // The block may be larger than the text, so reading stops at the first null or at the block's
    // end. Example: a 10-byte block holds at most 5 units.
    const size_t units = locked.size() / sizeof(wchar_t);
    const auto* p = static_cast<const wchar_t*>(locked.data());
    size_t n = 0;
    while (n < units && p[n]) ++n;
    text.assign(p, n);
    return true;
}

// CF_TEXT is in the system's ANSI code page.
bool ReadAnsiText(IDataObject* data, std::wstring& text) {
    Medium m;
    if (!m.Get(data, CF_TEXT)) return false;
    const LockedGlobal locked(m.Global());
    if (!locked) return false;
    const size_t bytes = locked.size();
    const auto* p = static_cast<const char*>(locked.data());
    size_t n = 0;
    while (n < bytes && p[n]) ++n;
    text = AnsiToUtf16(std::string_view(p, n));
    return true;
}

bool ReadFiles(IDataObject* data, std::wstring& text) {
    Medium m;
    if (!m.Get(data, CF_HDROP)) return false;
    auto drop = static_cast<HDROP>(m.Global());
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    UINT count = Late::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0) return false;
    text.clear();
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the path's length and the second fills it. The count copied leaves
        // out the null, so the resize drops the spare unit.
        UINT length = Late::DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path((size_t)length + 1, L'\0');
        length = Late::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        text += path;
        // With several files every path ends in CRLF (two files a and b give a, CRLF, b, CRLF); a
        // single file gives just its path.
        if (count > 1) text += L"\r\n";
    }
    return true;
}

// Data that carries files is a file drop, whether or not files are wanted; otherwise text.
DropContent ReadDropContent(IDataObject* data, bool wantText, bool wantFiles) {
    DropContent c;
    if (!data) return c;
    if (Offers(data, CF_HDROP)) {
        // When files are not wanted, kind stays None, so a file drop is refused instead of being
        // read as text.
        if (wantFiles && ReadFiles(data, c.text)) c.kind = DropKind::Files;
        return c;
    }
    // Text dragged from a web page comes with its markup; only plain text is taken.
    if (!wantText || Offers(data, HtmlFormat())) return c;
    // Unicode text is tried before the ANSI form. An empty text still counts as text.
    if (ReadUnicodeText(data, c.text) || ReadAnsiText(data, c.text)) c.kind = DropKind::Text;
    return c;
}

class DropTarget final : public IDropTarget {
public:
    DropTarget(DropHandler onText, DropHandler onFiles) : onText_(std::move(onText)), onFiles_(std::move(onFiles)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            // Each interface handed out carries its own reference, which the caller releases.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        // The destructor is private, so the object is freed only here, when the count reaches
        // zero.
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        // The content is read in full only to decide. DragOver gets no data, so it reuses the
        // answer kept in accepts_.
        accepts_ = ReadDropContent(data, bool(onText_), bool(onFiles_)).kind != DropKind::None;
        *effect = Effect(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        *effect = Effect(*effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        accepts_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        // The data is read again at drop time instead of relying on what DragEnter saw.
        DropContent c = ReadDropContent(data, bool(onText_), bool(onFiles_));
        accepts_ = c.kind != DropKind::None;
        *effect = Effect(*effect);
        // Cleared before the handlers run, so the next drag starts from a refusal.
        accepts_ = false;
        // Either nothing wanted was found or the source did not allow copying, so no handler is
        // called.
        if (*effect == DROPEFFECT_NONE) return S_OK;
        // The handlers may change the window; the target stays alive until they return.
        const auto alive = ComRef<IDropTarget>::Share(this);
        // A None kind has already returned, so any other kind is Text, which is read only when
        // onText_ is set.
        if (c.kind == DropKind::Files) onFiles_(c.text);
        else onText_(c.text);
        return S_OK;
    }

private:
    ~DropTarget() = default;
    // The dropped data is copied, never moved away from its source.
    DWORD Effect(DWORD allowed) const { return accepts_ && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE; }

    // Starts at one for the creator's reference.
    std::atomic<ULONG> refs_{1};
    DropHandler onText_, onFiles_;
    bool accepts_ = false;
};

struct Registration {
    HWND hwnd;
    ComRef<IDropTarget> target;  // the registry's own reference
};
std::vector<Registration> registrations;

}  // namespace

bool RegisterDropTarget(HWND hwnd, DropHandler onText, DropHandler onFiles) {
    // A window gets at most one target. A second registration is refused instead of replacing the
    // first.
    if (!hwnd || RegisteredDropTarget(hwnd)) return false;
    ComRef<IDropTarget> target(new DropTarget(std::move(onText), std::move(onFiles)));
    if (FAILED(Late::RegisterDragDrop(hwnd, target.get()))) return false;
    registrations.push_back({hwnd, std::move(target)});
    return true;
}

void RevokeDropTarget(HWND hwnd) {
    // A window not in the list is ignored, so RevokeDragDrop is called only for windows registered
    // here.
    for (auto it = registrations.begin(); it != registrations.end(); ++it) {
        if (it->hwnd != hwnd) continue;
        // Released once revoked, after the registry has let go of it.
        const ComRef<IDropTarget> target = std::move(it->target);
        registrations.erase(it);
        Late::RevokeDragDrop(hwnd);
        return;
    }
}

IDropTarget* RegisteredDropTarget(HWND hwnd) {
    // A borrowed pointer: no reference is added, so it is valid only while the registration lasts.
    for (const Registration& r : registrations)
        if (r.hwnd == hwnd) return r.target.get();
    return nullptr;
}
