// The INI file read whole and replaced whole, each tried again while another program holds it.
#include "config/WholeFile.h"

#include "base/UniqueHandle.h"
#include "config/IniRetryPause.h"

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
}  // namespace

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
