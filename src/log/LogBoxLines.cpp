// The bounded log box. A rich edit slows down and grows with all the text it holds, so the box
// keeps the newest LogBoxMaxLines log lines and drops the oldest LogBoxTrimLines in one block
// when it passes that, a cost paid once in a thousand appends.
#include "log/LogBoxLines.h"

#include <deque>

#include "log/Log.h"
#include "log/LogTestHooks.h"

namespace {

int maxLines = LogBoxMaxLines;
int trimLines = LogBoxTrimLines;

// Where each log line in the box starts, oldest first, and the view the last append left.
// Kept by the appends themselves, so an append asks the control little.
struct LineStarts {
    HWND box = nullptr;
    std::deque<LONG> starts;
    bool left = false;  // an append left the view below
    POINT leftView{};
    bool leftAtEnd = false;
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

void ResetLogBoxLines() { lines = LineStarts(); }

void AppendToLogBox(HWND box, const std::wstring& piece, const CHARFORMAT2W& format) {
    if (lines.box != box) {
        lines = LineStarts();
        lines.box = box;
    }
    const LONG end = TextLength(box);
    POINT view{};
    SendMessageW(box, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    // A view nobody moved since the last append is where that append left it.
    const bool unmoved = lines.left && view.x == lines.leftView.x && view.y == lines.leftView.y;
    const bool atEnd = unmoved ? lines.leftAtEnd : ViewAtEnd(box, end);
    CHARRANGE selection{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // A bare caret at the end stays at the end, where the insertion leaves it.
    const bool caretAtEnd = selection.cpMin == end && selection.cpMax == end;

    // The steps below move the caret and the view; a visible box is painted once, at the end.
    const bool visible = IsWindowVisible(box) != FALSE;
    if (visible) SendMessageW(box, WM_SETREDRAW, FALSE, 0);

    if (!caretAtEnd) {
        CHARRANGE caret{end, end};
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    }
    SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    lines.starts.push_back(end);

    const bool trim = static_cast<int>(lines.starts.size()) > maxLines;
    RenewedLogBox renewed;
    if (trim) {
        const LONG cut = lines.starts[static_cast<size_t>(trimLines)];
        // The text the user looks at moves up by the height of what goes.
        const LONG cutHeight = atEnd ? 0 : TextTop(box, cut);
        // Wine's rich edit pays for every line removed at the front with a walk over all the
        // lines after it (2.6 s for 1,000 of 5,000 log lines); a new box filled with the kept
        // lines takes a sixth of that. A box the mouse holds (a selection being dragged) stays.
        if (GetCapture() != box) renewed = RenewLogBox(box, cut);
        if (renewed.box) {
            box = lines.box = renewed.box;
        } else {
            CHARRANGE oldest{0, cut};
            SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&oldest));
            SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        }
        lines.starts.erase(lines.starts.begin(), lines.starts.begin() + trimLines);
        for (LONG& start : lines.starts) start -= cut;
        // A selection keeps what is left of its text; a view inside the dropped text goes to
        // the top, the oldest text left.
        selection.cpMin = selection.cpMin > cut ? selection.cpMin - cut : 0;
        selection.cpMax = selection.cpMax > cut ? selection.cpMax - cut : 0;
        view.y = view.y > cutHeight ? view.y - cutHeight : 0;
    }

    if (!caretAtEnd) {
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    } else if (trim) {
        const LONG newEnd = TextLength(box);
        CHARRANGE caret{newEnd, newEnd};
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    }
    // Inserting and selecting may bring the caret into view: back to what the user looked at,
    // or to the new end.
    if (atEnd) {
        SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
    } else {
        SendMessageW(box, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
    }
    if (renewed.box) ShowRenewedLogBox(renewed);
    lines.left = true;
    lines.leftAtEnd = atEnd;
    SendMessageW(box, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&lines.leftView));
    if (visible) {
        SendMessageW(box, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(box, nullptr, FALSE);
    }
}
