#include "config/IniFile.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "config/WholeFile.h"

namespace {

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
