/*
 * Carries rich text between a rich-edit box and a byte string through EM_STREAMOUT and
 * EM_STREAMIN: one callback appends what the box writes to the string, the other feeds the string
 * out from a read position. Each copy succeeds when the stream reports no error.
 */
#include "log/LogBoxRtf.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

namespace {
struct RtfReader {
    const std::string& bytes;
    size_t read = 0;
};

DWORD CALLBACK WriteRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    *done = size;
    return 0;
}

DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    auto* reader = reinterpret_cast<RtfReader*>(cookie);
    // At most what is left is handed over; a call that finds nothing left reports zero bytes,
    // which ends the stream.
    const size_t n = std::min(static_cast<size_t>(size), reader->bytes.size() - reader->read);
    std::memcpy(data, reader->bytes.data() + reader->read, n);
    reader->read += n;
    *done = static_cast<LONG>(n);
    return 0;
}
}  // namespace

bool CopyRtfOut(HWND box, std::string* rtf) {
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(rtf), 0, WriteRtf};
    // With SFF_SELECTION, only the selected text is written, so the caller selects first.
    SendMessageW(box, EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&out));
    return out.dwError == 0;
}

bool CopyRtfIn(HWND box, const std::string& rtf) {
    RtfReader reader{rtf};
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&reader), 0, ReadRtf};
    SendMessageW(box, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
    return in.dwError == 0;
}
