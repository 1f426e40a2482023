// Links in place of src/log/LogBoxRtf.cpp: the copies a renewal of the log box makes, as the
// program makes them or broken in the ways the test asks for.
#include <richedit.h>

#include <algorithm>
#include <cstring>

#include "log/LogBox.h"
#include "log/LogBoxRtf.h"
#include "log/LogTestHooks.h"

namespace {
LogBoxCopyForTests copy = LogBoxCopyForTests::Normal;
// The box the last copy went into. Where the copy fell short, the renewal replaces it with a fresh
// box that gets the kept lines appended again: by the next renewal, or when asked, the log is no
// longer in it.
HWND copiedInto = nullptr;
int redone = 0;

void Settle(HWND logBox) {
    if (copiedInto && copiedInto != logBox) ++redone;
    copiedInto = nullptr;
}

struct RtfReader {
    const std::string& bytes;
    size_t read = 0;
    size_t end;
    bool failAtEnd;
};

DWORD CALLBACK WriteRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    *done = size;
    return 0;
}

DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    auto* reader = reinterpret_cast<RtfReader*>(cookie);
    if (reader->failAtEnd && reader->read >= reader->end) {
        *done = 0;
        return 1;
    }
    const size_t n = std::min(static_cast<size_t>(size), reader->end - reader->read);
    std::memcpy(data, reader->bytes.data() + reader->read, n);
    reader->read += n;
    *done = static_cast<LONG>(n);
    return 0;
}

// A copy that ends half way without an error: the rich text closed after a paragraph.
std::string EndedHalfWay(const std::string& rtf) {
    for (size_t at = rtf.find("\\par", rtf.size() / 2); at != std::string::npos; at = rtf.find("\\par", at + 1)) {
        const char next = at + 4 < rtf.size() ? rtf[at + 4] : ' ';
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) continue;  // \pard and the like
        return rtf.substr(0, at + 4) + "}";
    }
    return rtf;
}
}  // namespace

void SetLogBoxCopyForTests(LogBoxCopyForTests newCopy) {
    copy = newCopy;
    copiedInto = nullptr;
    redone = 0;
}

int LogBoxCopiesRedoneForTests() {
    Settle(LogBox());
    return redone;
}

bool CopyRtfOut(HWND box, std::string* rtf) {
    Settle(box);
    // A failed copy out leaves the old box in place: the trim is made in it.
    if (copy == LogBoxCopyForTests::InPlace) return false;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(rtf), 0, WriteRtf};
    SendMessageW(box, EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&out));
    return out.dwError == 0;
}

bool CopyRtfIn(HWND box, const std::string& rtf) {
    copiedInto = box;
    const std::string text = copy == LogBoxCopyForTests::StreamEndsEarly ? EndedHalfWay(rtf) : rtf;
    const bool error = copy == LogBoxCopyForTests::StreamError;
    RtfReader reader{text, 0, error ? text.size() / 2 : text.size(), error};
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&reader), 0, ReadRtf};
    SendMessageW(box, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
    return in.dwError == 0;
}
