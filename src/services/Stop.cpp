#include "services/Stop.h"

#include "base/UniqueHandle.h"
#include "services/ConsoleControl.h"
#include "services/NativeJobCalls.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceJob.h"
#include "services/ServiceTimings.h"
#include "timing/PumpingWait.h"

namespace {

// Terminates a process through a handle known to name it, falling back to a job kill.
void EndProcess(uint32_t processId, HANDLE process) {
    if (TerminateProcess(process, 0)) return;
    UniqueHandle withJobRights(OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId));
    if (withJobRights) KillProcessViaJob(withJobRights.get(), 0);
}

void EndDescendants(uint32_t processId, uint64_t created) {
    // When the id already names another process, that one's children are not ours.
    std::optional<uint64_t> now = ProcessCreationTime(processId);
    if (now && *now == created) now.reset();
    std::vector<OpenedProcess> descendants = OpenDescendants(processId, created, now);
    // Children before their parents, so no parent that is still running sees a child end.
    for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) EndProcess(it->ProcessId, it->Handle.get());
}

}  // namespace

void EndProcessTree(uint32_t processId, uint64_t created, HANDLE process) {
    if (processId == 0 || !process) return;
    // A run file (.cmd) ends only the interpreter when it is terminated; the program it started
    // would run on unseen and a later start would launch a second one beside it.
    EndDescendants(processId, created);
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) EndProcess(processId, process);
    // What the service started between the first sweep and its own end.
    PumpingWaitFor(process, 500);
    EndDescendants(processId, created);
}

StopInProgress AskServiceToStop(ServiceSlot& slot) {
    // The service ends now by the stop's will, not by a fault.
    slot.Watch.Stop();
    StopInProgress stop;
    stop.ProcessId = slot.ProcessId;
    stop.CreationTime = slot.CreationTime;
    // Held for the whole stop, so the id cannot pass to another program meanwhile; never opened
    // when it already names another one, which then gets neither keys nor termination.
    stop.Process = OpenServiceProcess(slot, PROCESS_TERMINATE | PROCESS_SET_QUOTA);
    if (!stop.Process) stop.Process = OpenServiceProcess(slot);
    if (stop.Process) SendStopKeys(stop.ProcessId);
    return stop;
}

bool WaitForStops(const StopInProgress* stops, size_t count, int32_t limitMs) {
    return PumpingWaitUntil(
        [stops, count] {
            for (const StopInProgress* stop = stops; stop != stops + count; ++stop)
                if (stop->Process && WaitForSingleObject(stop->Process.get(), 0) == WAIT_TIMEOUT) return false;
            return true;
        },
        limitMs, 10);
}

bool FinishServiceStop(ServiceSlot& slot, StopInProgress& stop) {
    // Whatever of the service still runs now is ended without having had its say: the service's
    // own program, or one its run file started, whether the keys reached it or not. Without a job
    // to ask, the service's own process tells.
    const bool processLeft = stop.Process && WaitForSingleObject(stop.Process.get(), 0) == WAIT_TIMEOUT;
    const bool forced = JobRunsAProgram(slot.Job.get(), processLeft ? stop.ProcessId : 0).value_or(processLeft);
    if (stop.Process) {
        EndProcessTree(stop.ProcessId, stop.CreationTime, stop.Process.get());
        stop.Process.reset();
    }
    // What the service started and left running, also when the service itself had ended (a run
    // file that started its program with "start" and returned).
    EndJobProcesses(slot.Job.get());
    slot.ProcessId = 0;
    slot.CreationTime = 0;
    slot.ConsoleWindow = nullptr;
    return forced;
}

bool StopOneService(ServiceSlot& slot) {
    StopInProgress stop = AskServiceToStop(slot);
    // The full time, even when the service ends sooner.
    if (stop.Process) PumpingWait(Timings().StopGraceMs);
    return FinishServiceStop(slot, stop);
}
