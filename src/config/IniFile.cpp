#include "config/IniFile.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "config/IniRetryPause.h"
#include "timing/PumpingWait.h"

namespace {

// A file another program holds (an antivirus or a sync client reading it) may refuse to be read
// or replaced for a moment: each is tried again for about a second before it counts as failed.
constexpr int kHeldAttempts = 10;
constexpr int32_t kHeldPauseMs = 100;

// Failures that pass when the other program lets the file go; none of them changes a file.
bool HeldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// True once attempt succeeds; false when it fails for another reason, or is still refused
// after the last try. attempt leaves its failure in GetLastError.
template <typename Attempt>
bool WhileHeldTryAgain(Attempt attempt) {
    for (int tries = 1;; ++tries) {
        if (attempt()) return true;
        if (!HeldByAnother(GetLastError()) || tries == kHeldAttempts) return false;
        PauseBeforeIniRetry(tries, kHeldPauseMs);
    }
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    UniqueFile file;
    if (!WhileHeldTryAgain([&] {
            file.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file.valid();
        }))
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) return false;
    bytes.assign((size_t)size.QuadPart, '\0');
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), (DWORD)bytes.size(), &got, nullptr)) return false;
    bytes.resize(got);
    return true;
}

// The replace keeps the file's identity: its ACL, creation time, named streams and attributes.
// These attributes are set again where the system's replace did not carry them over.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool ReplaceWhole(const std::wstring& path, const std::wstring& temp, DWORD attributes) {
    // With a backup name the replaced file is never left under a name of the system's choosing.
    const std::wstring backup = path + L".old";
    DeleteFileW(backup.c_str());
    const bool replaced = WhileHeldTryAgain([&] {
        if (ReplaceFileW(path.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return true;
        const DWORD error = GetLastError();
        // The old file went to the backup name and the new one could not take its place.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), path.c_str(), 0);
        SetLastError(error);
        return false;
    });
    if (!replaced) return false;
    DeleteFileW(backup.c_str());
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != (attributes & kKeptAttributes))
        SetFileAttributesW(path.c_str(), (now & ~kKeptAttributes) | (attributes & kKeptAttributes));
    return true;
}

// Written beside the file and put in its place, so a failed write never leaves half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    // The replace would go around a read-only file; the attribute is respected, never removed.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    std::wstring temp = path + L".new";
    {
        UniqueFile file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (!file) return false;
        DWORD written = 0;
        // On disk before it takes the old file's place: the replace has no write-through of its own.
        if (!WriteFile(file.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr) || written != bytes.size() ||
            !FlushFileBuffers(file.get())) {
            file.reset();
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    // A missing file has nothing to keep: the new one is moved into place.
    const bool placed = attributes == INVALID_FILE_ATTRIBUTES
                            ? MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
                            : ReplaceWhole(path, temp, attributes);
    if (!placed) DeleteFileW(temp.c_str());
    return placed;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Names compare without regard to ASCII letter case, as the private-profile calls do.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct Line {
    size_t begin;  // offset of the line in the file
    size_t end;    // offset just past its line break
    std::string_view text;  // without the line break
};

std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        size_t stop = nl == std::string::npos ? bytes.size() : nl;
        size_t textEnd = stop > pos && bytes[stop - 1] == '\r' ? stop - 1 : stop;
        lines.push_back({pos, nl == std::string::npos ? bytes.size() : nl + 1,
                         std::string_view(bytes).substr(pos, textEnd - pos)});
        pos = stop + 1;
    }
    return lines;
}

bool IsSectionLine(std::string_view trimmed, std::string_view* name) {
    if (trimmed.empty() || trimmed.front() != '[') return false;
    size_t close = trimmed.find(']');
    std::string_view inner = trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    *name = Trim(inner);
    return true;
}

bool SplitKeyLine(std::string_view trimmed, std::string_view* key, std::string_view* value) {
    if (trimmed.empty() || trimmed.front() == ';') return false;
    size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(trimmed.substr(0, eq));
    *value = Trim(trimmed.substr(eq + 1));
    return true;
}

struct Found {
    bool section = false;
    size_t sectionEnd = 0;   // where a new key of the section goes
    bool key = false;
    size_t keyBegin = 0, keyTextEnd = 0;  // the key's line without its line break
    std::string_view value;
};

Found Locate(const std::string& bytes, std::string_view section, std::string_view key) {
    Found f;
    bool inSection = false;
    for (const Line& line : SplitLines(bytes)) {
        std::string_view t = Trim(line.text), name, k, v;
        if (IsSectionLine(t, &name)) {
            if (f.section && inSection) return f;  // the first section of that name decides
            inSection = SameName(name, section);
            if (inSection) {
                f.section = true;
                f.sectionEnd = line.end;
            }
            continue;
        }
        if (!inSection) continue;
        if (!t.empty()) f.sectionEnd = line.end;
        if (!f.key && SplitKeyLine(t, &k, &v) && SameName(k, key)) {
            f.key = true;
            f.keyBegin = line.begin;
            f.keyTextEnd = line.begin + line.text.size();
            f.value = v;
        }
    }
    return f;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16Mark[] = "\xFF\xFE";
constexpr char kUtf16BigEndianMark[] = "\xFE\xFF";

// UTF-16 bytes in either order, as text held as UTF-8; an odd last byte is no character.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring wide(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto first = (unsigned char)bytes[2 * i], second = (unsigned char)bytes[2 * i + 1];
        wide[i] = wchar_t(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return Utf16ToUtf8(wide);
}

std::string ToUtf16(const std::string& text, bool bigEndian) {
    const std::wstring wide = Utf8ToUtf16(text);
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (wchar_t c : wide) {
        const char high = char((c >> 8) & 0xFF), low = char(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

bool HasNonAscii(std::string_view bytes) {
    for (char b : bytes)
        if ((unsigned char)b >= 0x80) return true;
    return false;
}

unsigned CodePageOf(IniEncoding encoding) { return encoding == IniEncoding::Gbk ? GbkCodePage : CP_UTF8; }

// The text's bytes in the encoding (UTF-16 held as UTF-8); none when they would not decode to it.
std::optional<std::string> Encode(IniEncoding encoding, std::wstring_view text) {
    std::string bytes = Utf16ToMultiByte(text, CodePageOf(encoding));
    if (MultiByteToUtf16(bytes, CodePageOf(encoding)) != text) return std::nullopt;
    return bytes;
}

// The line break of the file's first line; CR LF for a file of one line or none.
const char* LineEndOf(const std::string& text) {
    size_t nl = text.find('\n');
    return nl != std::string::npos && (nl == 0 || text[nl - 1] != '\r') ? "\n" : "\r\n";
}

}  // namespace

bool IniCanHold(IniEncoding encoding, std::wstring_view text) { return Encode(encoding, text).has_value(); }

bool IsUnmarkedUtf8(std::string_view bytes) {
    bool nonAscii = false;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = (unsigned char)bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Only three-byte characters: E0..EF and two continuation bytes, neither too long a form
        // (below U+0800) nor a surrogate (U+D800..U+DFFF).
        if (lead < 0xE0 || lead > 0xEF || i + 2 >= bytes.size()) return false;
        const auto second = (unsigned char)bytes[i + 1], third = (unsigned char)bytes[i + 2];
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) return false;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) return false;
        nonAscii = true;
        i += 3;
    }
    return nonAscii;
}

bool IniFile::Load(const std::wstring& path) {
    encoding_ = IniEncoding::Gbk;
    text_.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (bytes.compare(0, 3, kUtf8Mark) == 0) {
        encoding_ = IniEncoding::Utf8;
        text_ = bytes.substr(3);
    } else if (bytes.compare(0, 2, kUtf16Mark) == 0 || bytes.compare(0, 2, kUtf16BigEndianMark) == 0) {
        const bool bigEndian = bytes[0] == kUtf16BigEndianMark[0];
        encoding_ = bigEndian ? IniEncoding::Utf16BigEndian : IniEncoding::Utf16;
        text_ = FromUtf16(std::string_view(bytes).substr(2), bigEndian);
    } else {
        if (IsUnmarkedUtf8(bytes)) encoding_ = IniEncoding::Utf8WithoutMark;
        text_ = std::move(bytes);
    }
    return true;
}

std::optional<std::wstring> IniFile::Value(std::string_view section, std::string_view key, size_t maxUnits) const {
    Found f = Locate(text_, section, key);
    if (!f.key) return std::nullopt;
    std::string_view v = f.value;
    // A value in matching quotes is read without them, as the private-profile calls do.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (encoding_ == IniEncoding::Gbk) return GbkToUtf16(v.substr(0, maxUnits));
    std::wstring value = Utf8ToUtf16(v);
    if (value.size() > maxUnits) value.resize(maxUnits);
    return value;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::wstring_view value) {
    std::optional<std::string> encoded = Encode(encoding_, value);
    if (!encoded) return false;
    const std::string lineEnd = LineEndOf(text_);
    const std::string entry = std::string(key) + "=" + *encoded;
    Found f = Locate(text_, section, key);
    if (f.key) {
        text_.replace(f.keyBegin, f.keyTextEnd - f.keyBegin, entry);
    } else if (f.section) {
        std::string added = entry + lineEnd;
        if (f.sectionEnd > 0 && text_[f.sectionEnd - 1] != '\n') added.insert(0, lineEnd);
        text_.insert(f.sectionEnd, added);
    } else {
        if (!text_.empty() && text_.back() != '\n') text_ += lineEnd;
        text_ += "[" + std::string(section) + "]" + lineEnd + entry + lineEnd;
    }
    return true;
}

bool IniFile::Save(const std::wstring& path) const {
    std::string bytes;
    switch (encoding_) {
    case IniEncoding::Utf8: bytes = kUtf8Mark + text_; break;
    case IniEncoding::Utf8WithoutMark:
        // A value can make the text one that would read back as code page 936 (a character of two
        // or four bytes among them): then the mark keeps the file UTF-8.
        bytes = HasNonAscii(text_) && !IsUnmarkedUtf8(text_) ? kUtf8Mark + text_ : text_;
        break;
    case IniEncoding::Utf16: bytes = kUtf16Mark + ToUtf16(text_, false); break;
    case IniEncoding::Utf16BigEndian: bytes = kUtf16BigEndianMark + ToUtf16(text_, true); break;
    case IniEncoding::Gbk: bytes = text_; break;
    }
    return WriteWholeFile(path, bytes);
}
