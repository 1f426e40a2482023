#include "config/IniFile.h"

#include <windows.h>

#include <vector>

#include "base/UniqueHandle.h"

namespace {

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 64 * 1024 * 1024) return false;
    bytes.assign((size_t)size.QuadPart, '\0');
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), (DWORD)bytes.size(), &got, nullptr)) return false;
    bytes.resize(got);
    return true;
}

// Written beside the file and moved over it, so a failed write never leaves half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    std::wstring temp = path + L".new";
    {
        UniqueFile file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr) || written != bytes.size()) {
            file.reset();
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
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
    size_t keyBegin = 0, keyEnd = 0;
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
            f.keyEnd = line.end;
            f.value = v;
        }
    }
    return f;
}

}  // namespace

bool ReadIniValue(const std::wstring& path, std::string_view section, std::string_view key, std::string& value) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    Found f = Locate(bytes, section, key);
    if (!f.key) return false;
    std::string_view v = f.value;
    // A value in matching quotes is read without them, as the private-profile calls do.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
}

bool WriteIniValue(const std::wstring& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    std::string bytes;
    bool exists = ReadWholeFile(path, bytes);
    if (!exists && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;  // unreadable
    std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    Found f = Locate(bytes, section, key);
    if (f.key) {
        bytes.replace(f.keyBegin, f.keyEnd - f.keyBegin, entry);
    } else if (f.section) {
        if (f.sectionEnd > 0 && bytes[f.sectionEnd - 1] != '\n') entry.insert(0, "\r\n");
        bytes.insert(f.sectionEnd, entry);
    } else {
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
        bytes += "[" + std::string(section) + "]\r\n" + entry;
    }
    return WriteWholeFile(path, bytes);
}
