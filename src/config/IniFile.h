#pragma once
// A private-profile (INI) file in memory, following the file rules of the Windows private-profile
// calls (names without regard to ASCII letter case, the first section of a name decides, a value in
// matching quotes read without them) but never their decoding: those calls decode an ANSI file with
// the system's ANSI code page, so on a non-Chinese Windows the code-page-936 bytes that earlier
// versions wrote would not come back unchanged. A file keeps the encoding it was found in, any that
// Notepad saves: UTF-8 with or without a byte-order mark, UTF-16 little- or big-endian with their
// mark, and otherwise code page 936 (every byte that is not rewritten stays as it was).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class IniEncoding { Gbk, Utf8, Utf8WithoutMark, Utf16, Utf16BigEndian };

// Whether a file without a byte-order mark is UTF-8 rather than code page 936: valid UTF-8 with at
// least one character beyond ASCII, each of them written in three bytes (U+0800 to U+FFFF, where
// Chinese lies). Short runs of code-page-936 characters are often valid UTF-8 as well (学习, 图片,
// 系统, 一), but they decode to two-byte characters, and a run that starts with one of the common
// characters can never pass; code page 936 keeps every other file.
bool IsUnmarkedUtf8(std::string_view bytes);

class IniFile {
public:
    // Reads the file at path. A missing file reads as an empty one in code page 936; false when the
    // file is there but cannot be read (a directory, or held by another program).
    bool Load(const std::wstring& path);
    IniEncoding Encoding() const { return encoding_; }
    // The value of key in section, cut after maxUnits units of the file's text (bytes in code page
    // 936, UTF-16 units otherwise); none when the section or the key is missing.
    std::optional<std::wstring> Value(std::string_view section, std::string_view key, size_t maxUnits) const;
    // Replaces the line of key in section, keeping its line break, or adds key=value at the end of
    // section, or the section with it at the end of the file; added lines end as the file's first
    // line does. False, with nothing changed, when the file's encoding cannot hold value exactly.
    bool Set(std::string_view section, std::string_view key, std::wstring_view value);
    // Writes the file beside path and puts it in the old one's place, so a failed write never
    // leaves half a file; the old file's ACL, attributes and streams stay. A file another program
    // holds is tried again for about a second. False when nothing could be written, also when the
    // file is read-only.
    bool Save(const std::wstring& path) const;

private:
    IniEncoding encoding_ = IniEncoding::Gbk;
    // The text after the byte-order mark. UTF-16 is held as UTF-8, so one set of line rules, which
    // look only at ASCII bytes, serves every encoding.
    std::string text_;
};

// True when text comes back unchanged from a file in that encoding.
bool IniCanHold(IniEncoding encoding, std::wstring_view text);
