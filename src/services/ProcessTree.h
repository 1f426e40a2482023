#pragma once
// The processes a service started, found through the parent links of the process list.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/UniqueHandle.h"

// The creation time of the process with this id (100 ns units), none when it cannot be read.
std::optional<uint64_t> ProcessCreationTime(uint32_t processId);
// The same through a handle with query access.
std::optional<uint64_t> ProcessCreationTime(HANDLE process);

struct OpenedProcess {
    uint32_t ProcessId;
    UniqueHandle Handle;  // may terminate, query and wait
};

// Every live descendant of the process rootId created at rootCreated, parents before their
// children. A parent link alone does not prove descent: ids are reused, and a process whose
// parent ended may list an id that now names an unrelated process. A child is never created
// before its parent, so a process counts as a child only when it was created no earlier than
// the parent it names. When the root has ended and its id already names a process created at
// rootReusedAt, the root's own children are those created before that. Each process is checked
// through the handle returned for it.
std::vector<OpenedProcess> OpenDescendants(uint32_t rootId, uint64_t rootCreated,
                                           std::optional<uint64_t> rootReusedAt = std::nullopt);
