#include "services/ServiceJob.h"

#include "services/ServiceTestHooks.h"

UniqueHandle CreateServiceJob() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // No breakaway is allowed either: a child asking to leave the job is refused its creation.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) job.reset();
    return job;
}

namespace {
JobAssignCall assignCall = nullptr;
}  // namespace

void SetJobAssignCallForTests(JobAssignCall call) { assignCall = call; }

bool AddToJob(HANDLE job, HANDLE process) {
    return job && (assignCall ? assignCall : AssignProcessToJobObject)(job, process);
}

void EndJobProcesses(HANDLE job) {
    if (job) TerminateJobObject(job, 0);
}
