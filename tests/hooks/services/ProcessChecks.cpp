// What tests ask of any process by its id, whoever it is; the program itself only ever deals
// with a service known by its id and creation time.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <vector>

#include "base/UniqueHandle.h"
#include "services/ServiceTestHooks.h"

bool IsProcessAlive(uint32_t processId) {
    if (processId == 0) return false;
    // The list is taken afresh each time. A full buffer may have cut the list short, so it is
    // asked again with twice the room: a live process past the first 1024 ids still counts.
    std::vector<DWORD> ids(1024);
    DWORD bytes = 0;
    for (;;) {
        const DWORD size = (DWORD)(ids.size() * sizeof(DWORD));
        if (!EnumProcesses(ids.data(), size, &bytes)) return false;
        if (bytes < size || ids.size() >= (1u << 20)) break;
        ids.assign(ids.size() * 2, 0);
    }
    ids.resize(bytes / sizeof(DWORD));
    return std::find(ids.begin(), ids.end(), (DWORD)processId) != ids.end();
}

bool TerminateProcessById(uint32_t processId) {
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (!process) return false;
    return TerminateProcess(process.get(), 0) != FALSE;
}
