#include "ui/TextControls.h"

#include <richedit.h>

HBRUSH Label::OnCtlColor(HDC dc) {
    SetTextColor(dc, design_.colors.text);
    // The form clips its children, so nothing paints under a label but the label itself: it
    // fills itself with the form's colour, which on the plain background is transparent.
    SetBkMode(dc, TRANSPARENT);
    return host_.BackgroundBrush();
}

void Label::OnCaptionChanged() {
    // A transparent label has no background of its own to paint the old text away.
    RECT r;
    GetWindowRect(Handle(), &r);
    MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(GetParent(Handle()), &r, TRUE);
}

bool EditBox::OnCreated() {
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);  // no length limit
    brush_.reset(CreateSolidBrush(design_.colors.back));
    return true;
}

HBRUSH EditBox::OnCtlColor(HDC dc) {
    SetTextColor(dc, design_.colors.text);
    SetBkColor(dc, design_.colors.back);
    return brush_.get();
}

bool RichEditBox::OnNotify(const NMHDR& header, LRESULT* result) {
    if (header.code != EN_MSGFILTER || reinterpret_cast<const MSGFILTER&>(header).msg != WM_RBUTTONUP ||
        !onRightButtonUp)
        return false;
    onRightButtonUp();
    *result = 0;
    return true;
}

const wchar_t* RichEditBox::WindowClass() const {
    static HMODULE richEdit = LoadLibraryW(L"msftedit.dll");
    (void)richEdit;
    return MSFTEDIT_CLASS;
}
