#include "log/DayFileWrite.h"

BOOL WriteDayFile(HANDLE file, const char* bytes, DWORD size, DWORD* written) {
    return WriteFile(file, bytes, size, written, nullptr);
}
