/*
 * Reads process creation times and walks the process list's parent links breadth-first from a
 * service's root process, opening each descendant it accepts. Creation times tie the walk
 * together: each queued parent carries its own, and a child is kept only when it is not older than
 * that parent.
 */
#include "services/ProcessTree.h"

#include <tlhelp32.h>

#include <deque>
#include <set>
#include <utility>

std::optional<uint64_t> ProcessCreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::optional<uint64_t> ProcessCreationTime(uint32_t processId) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::nullopt;
    return ProcessCreationTime(process.get());
}

std::vector<OpenedProcess> OpenDescendants(uint32_t rootId, uint64_t rootCreated,
                                           std::optional<uint64_t> rootReusedAt) {
    std::vector<std::pair<uint32_t, uint32_t>> links;  // (process, parent)
    {
        UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return {};
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
            links.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    }

    const uint32_t self = GetCurrentProcessId();
    std::vector<OpenedProcess> found;
    // The root and this process start as seen, so neither appears in the result or is walked into.
    std::set<uint32_t> seen{rootId, self};
    std::deque<std::pair<uint32_t, uint64_t>> parents{{rootId, rootCreated}};
    while (!parents.empty()) {
        auto [parentId, parentCreated] = parents.front();
        parents.pop_front();
        for (auto [childId, childParent] : links) {
            if (childParent != parentId || childId == 0 || seen.count(childId)) continue;
            UniqueHandle child(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                           childId));
            if (!child) continue;
            std::optional<uint64_t> created = ProcessCreationTime(child.get());
            // With a parent created at 1000, a process naming it but created at 900 had an earlier
            // holder of that id as its parent, so it is skipped.
            if (!created || *created < parentCreated) continue;
            // When the root's id was reused at 5000, a process naming it that was created at 6000
            // belongs to the new holder.
            if (parentId == rootId && rootReusedAt && *created >= *rootReusedAt) continue;
            seen.insert(childId);
            parents.emplace_back(childId, *created);
            found.push_back({childId, std::move(child)});
        }
    }
    return found;
}
