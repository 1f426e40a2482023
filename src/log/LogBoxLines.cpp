// The bounded log box. A rich edit slows down and grows with all the text it holds, so the box
// keeps the newest LogBoxMaxLines log lines and drops the oldest LogBoxTrimLines in one block
// when it passes that, a cost paid once in a thousand appends.
#include "log/LogBoxLines.h"

#include <cstring>
#include <deque>
#include <vector>

#include "log/Log.h"
#include "log/LogBox.h"
#include "log/LogBoxRenewal.h"
#include "log/LogBoxLimits.h"

namespace {

// Where each log line in the box starts and its format, oldest first, and the view the last
// append left. Kept by the appends themselves, so an append asks the control little.
struct LineStarts {
    HWND box = nullptr;
    std::deque<LONG> starts;
    std::deque<unsigned char> formatOf;  // an index into formats, for each line
    std::vector<CHARFORMAT2W> formats;   // the few formats the lines have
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

unsigned char FormatIndex(const CHARFORMAT2W& format) {
    for (size_t i = 0; i < lines.formats.size(); ++i)
        if (std::memcmp(&lines.formats[i], &format, sizeof format) == 0) return static_cast<unsigned char>(i);
    // Log lines come in a handful of formats; should there ever be more, the last is shared.
    if (lines.formats.size() < 255) lines.formats.push_back(format);
    return static_cast<unsigned char>(lines.formats.size() - 1);
}

std::wstring TextRange(HWND box, LONG from, LONG to) {
    std::wstring text(static_cast<size_t>(to - from) + 1, L'\0');
    TEXTRANGEW range{{from, to}, &text[0]};
    text.resize(static_cast<size_t>(SendMessageW(box, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
    return text;
}

// Appends the lines from `first` on, whose text is `kept` (from the start of that line on), to
// an empty box, each in its own format: consecutive lines of one format in one piece.
void AppendLines(HWND box, size_t first, const std::wstring& kept) {
    const LONG base = lines.starts[first];
    for (size_t i = first; i < lines.starts.size();) {
        size_t next = i + 1;
        while (next < lines.starts.size() && lines.formatOf[next] == lines.formatOf[i]) ++next;
        const LONG end = next < lines.starts.size() ? lines.starts[next] - base : static_cast<LONG>(kept.size());
        const std::wstring piece = kept.substr(static_cast<size_t>(lines.starts[i] - base),
                                               static_cast<size_t>(end - (lines.starts[i] - base)));
        const LONG at = TextLength(box);
        CHARRANGE caret{at, at};
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&lines.formats[lines.formatOf[i]]));
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
        i = next;
    }
}

// Where the box's lines start, read from its text: for a box whose text is not what the lines
// remembered, so the next trim cuts at a line's start all the same.
void ReadLineStarts(HWND box) {
    const std::wstring text = TextRange(box, 0, TextLength(box));
    std::deque<LONG> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(static_cast<LONG>(at));
        const size_t cr = text.find(L'\r', at);
        at = cr == std::wstring::npos ? text.size() : cr + 1;
    }
    const unsigned char last = lines.formatOf.empty() ? 0 : lines.formatOf.back();
    lines.starts = std::move(starts);
    lines.formatOf.assign(lines.starts.size(), last);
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
    lines.formatOf.push_back(FormatIndex(format));

    const int trimLines = LogBoxTrimLineCount();
    const bool trim = static_cast<int>(lines.starts.size()) > LogBoxMaxLineCount();
    RenewedLogBox renewed;
    if (trim) {
        const LONG cut = lines.starts[static_cast<size_t>(trimLines)];
        // The text the user looks at moves up by the height of what goes.
        const LONG cutHeight = atEnd ? 0 : TextTop(box, cut);
        // Wine's rich edit pays for every line removed at the front with a walk over all the
        // lines after it (2.6 s for 1,000 of 5,000 log lines); a new box filled with the kept
        // lines takes a sixth of that. A box the mouse holds (a selection being dragged) stays.
        if (GetCapture() != box) {
            // The kept lines' text, should the copy into the new box fall short.
            const std::wstring kept = TextRange(box, cut, TextLength(box));
            const size_t first = static_cast<size_t>(trimLines);
            renewed = RenewLogBox(box, cut, [&](HWND empty) { AppendLines(empty, first, kept); });
        }
        if (renewed.box) {
            box = lines.box = renewed.box;
        } else {
            CHARRANGE oldest{0, cut};
            SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&oldest));
            SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        }
        lines.starts.erase(lines.starts.begin(), lines.starts.begin() + trimLines);
        lines.formatOf.erase(lines.formatOf.begin(), lines.formatOf.begin() + trimLines);
        for (LONG& start : lines.starts) start -= cut;
        if (!renewed.exact) ReadLineStarts(box);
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
