#include "services/ServiceJob.h"

#include <cstdint>
#include <string>

#include "services/Launcher.h"

#include "services/LaunchCalls.h"

UniqueHandle CreateServiceJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // No breakaway is allowed either: a child asking to leave the job is refused its creation.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) job.reset();
    return job;
}

bool AddToJob(HANDLE job, HANDLE process) {
    return job && PutIntoJob(job, process);
}

void EndJobProcesses(HANDLE job) {
    if (job) TerminateJobObject(job, 0);
}

namespace {

// The file name of a path, after its last backslash.
std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

// Console hosts and the interpreter are the system's helpers, not the service's program.
bool IsHelper(uint32_t processId) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return true;  // gone meanwhile
    wchar_t image[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process.get(), 0, image, &size)) return false;
    const std::wstring name = FileNameOf(std::wstring(image, size));
    return SameName(name, L"conhost.exe") || SameName(name, FileNameOf(CommandInterpreterPath()));
}

}  // namespace

std::optional<bool> JobRunsAProgram(HANDLE job, uint32_t processId) {
    if (!job) return std::nullopt;
    // Room for more processes than a service starts; a list cut short still names some.
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 256;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr) &&
        GetLastError() != ERROR_MORE_DATA)
        return std::nullopt;
    const ULONG listed = ids.list.NumberOfProcessIdsInList < 256 ? ids.list.NumberOfProcessIdsInList : 256;
    const ULONG_PTR* id = ids.list.ProcessIdList;
    bool listsProcess = false;
    for (ULONG i = 0; i < listed; ++i) {
        listsProcess = listsProcess || id[i] == processId;
        if (!IsHelper(static_cast<uint32_t>(id[i]))) return true;
    }
    // A process the system kept out of the job is not in its list.
    if (processId != 0 && !listsProcess) return std::nullopt;
    return false;
}
