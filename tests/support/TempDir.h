#pragma once
// A fresh folder under %TEMP% for one test, removed with everything in it afterwards.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/Text.h"
#include "base/UniqueHandle.h"

// %TEMP%, ending in a backslash, in its long form: Windows may give it in 8.3 form (a CI runner's
// C:\Users\RUNNER~1\...), while the image paths of processes started from it come back long.
inline std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1];
    std::wstring path(temp, GetTempPathW(MAX_PATH + 1, temp));
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetLongPathNameW(path.c_str(), full, MAX_PATH * 4);
    if (n > 0 && n < MAX_PATH * 4) path.assign(full, n);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path;
}

class TempDir {
public:
    explicit TempDir(const std::wstring& name) {
        static LONG counter = 0;
        wchar_t unique[96];
        wsprintfW(unique, L"velmo-%s-%lu-%ld", name.c_str(), GetCurrentProcessId(), InterlockedIncrement(&counter));
        path_ = TempFolder() + unique;
        // Process ids come round again: a folder a run that was killed left behind under the
        // same name goes first, so no test reads another run's files.
        if (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS) {
            Remove();
            CreateDirectoryW(path_.c_str(), nullptr);
        }
    }
    ~TempDir() { Remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
    void Remove() const {
        std::wstring from = path_ + L'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }

    std::wstring path_;
};

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return f && WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
}

inline std::string ReadFileBytes(const std::wstring& path) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    if (!f) return {};
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
}

// Both run files in dir (mcl.cmd for Mirai, velmo.exe for Velmo) and an INI beside them that names
// them, nothing else set: the main window as a user meets it after choosing them.
inline bool WriteRunFilesAndIni(const TempDir& dir) {
    return WriteFileBytes(dir / L"mcl.cmd", "@echo off\r\n") && WriteFileBytes(dir / L"velmo.exe", "MZ") &&
           WriteFileBytes(dir / L"VelmoBotRun.ini", "[VelmoBotRun]\r\nMiraiPath=" + Utf16ToGbk(dir / L"mcl.cmd") +
                                                       "\r\nVelmoPath=" + Utf16ToGbk(dir / L"velmo.exe") +
                                                       "\r\nCloudUrl=\r\nAutoVelmo=0\r\n");
}
