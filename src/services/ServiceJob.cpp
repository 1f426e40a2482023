#include "services/ServiceJob.h"

UniqueHandle CreateServiceJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // No breakaway is allowed either: a child asking to leave the job is refused its creation.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) job.reset();
    return job;
}

bool RunInJob(HANDLE job, HANDLE process, HANDLE thread) {
    const bool joined = job && AssignProcessToJobObject(job, process);
    ResumeThread(thread);
    return joined;
}

void EndJobProcesses(HANDLE job) {
    if (job) TerminateJobObject(job, 0);
}
