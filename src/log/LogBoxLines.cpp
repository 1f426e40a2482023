// The bounded log box. A rich edit slows down and grows with all the text it holds, so the box
// keeps the newest LogBoxMaxLines log lines and drops the oldest LogBoxTrimLines in one block
// when it passes that, a cost paid once in a thousand appends.
#include "log/LogBoxLines.h"

#include <deque>

#include "log/Log.h"

namespace {

int maxLines = LogBoxMaxLines;
int trimLines = LogBoxTrimLines;

// Where each log line in the box starts, oldest first. Kept by the appends themselves, so no
// append has to ask the control where its paragraphs are.
struct LineStarts {
    HWND box = nullptr;
    std::deque<LONG> starts;
};
LineStarts lines;

LONG TextLength(HWND box) {
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
}

// The top of a character, in pixels from the top of the whole text.
LONG TextTop(HWND box, LONG cp) {
    POINT view{};
    SendMessageW(box, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    POINTL at{};
    SendMessageW(box, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), cp);
    return at.y + view.y;
}

// The view shows the end when the last (empty) line's top lies within the box.
bool ViewAtEnd(HWND box, LONG end) {
    POINTL at{};
    SendMessageW(box, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), end);
    RECT client{};
    GetClientRect(box, &client);
    return at.y < client.bottom;
}

}  // namespace

void SetLogBoxLimits(int maxLineCount, int trimLineCount) {
    maxLines = maxLineCount > 0 ? maxLineCount : LogBoxMaxLines;
    trimLines = trimLineCount > 0 && trimLineCount <= maxLines ? trimLineCount : LogBoxTrimLines;
}

void ResetLogBoxLines() {
    lines.box = nullptr;
    lines.starts.clear();
}

void AppendToLogBox(HWND box, const std::wstring& piece, const CHARFORMAT2W& format) {
    if (lines.box != box) {
        lines.box = box;
        lines.starts.clear();
    }
    const LONG end = TextLength(box);
    const bool atEnd = ViewAtEnd(box, end);
    POINT view{};
    SendMessageW(box, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    CHARRANGE selection{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));

    // The steps below move the caret and the view; a visible box is painted once, at the end.
    const bool visible = IsWindowVisible(box) != FALSE;
    if (visible) SendMessageW(box, WM_SETREDRAW, FALSE, 0);

    CHARRANGE caret{end, end};
    SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    lines.starts.push_back(end);

    if (static_cast<int>(lines.starts.size()) > maxLines) {
        const LONG cut = lines.starts[static_cast<size_t>(trimLines)];
        // The text the user looks at moves up by the height of what goes.
        const LONG cutHeight = atEnd ? 0 : TextTop(box, cut);
        CHARRANGE oldest{0, cut};
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&oldest));
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        lines.starts.erase(lines.starts.begin(), lines.starts.begin() + trimLines);
        for (LONG& start : lines.starts) start -= cut;
        // A selection keeps what is left of its text; a view inside the dropped text goes to
        // the top, the oldest text left.
        selection.cpMin = selection.cpMin > cut ? selection.cpMin - cut : 0;
        selection.cpMax = selection.cpMax > cut ? selection.cpMax - cut : 0;
        view.y = view.y > cutHeight ? view.y - cutHeight : 0;
    }

    SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // Inserting and selecting may bring the caret into view: back to what the user looked at,
    // or to the new end.
    if (atEnd) {
        SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
    } else {
        SendMessageW(box, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    }
    if (visible) {
        SendMessageW(box, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box, nullptr, FALSE);
    }
}
