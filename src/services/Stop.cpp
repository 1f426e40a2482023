#include "services/Stop.h"

#include "base/UniqueHandle.h"
#include "services/ConsoleControl.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceJob.h"
#include "services/ServiceTimings.h"
#include "timing/PumpingWait.h"

namespace {

// The native job calls of ntdll, declared from their documented signatures (no SDK header
// declares them) and resolved at run time.
using NtStatus = LONG;

struct NativeObjectAttributes {
    ULONG Length;
    HANDLE RootDirectory;
    void* ObjectName;
    ULONG Attributes;
    void* SecurityDescriptor;
    void* SecurityQualityOfService;
};

using ZwCreateJobObjectCall = NtStatus(NTAPI*)(HANDLE* job, ACCESS_MASK desiredAccess,
                                                NativeObjectAttributes* attributes);
using ZwAssignProcessToJobObjectCall = NtStatus(NTAPI*)(HANDLE job, HANDLE process);
using ZwTerminateJobObjectCall = NtStatus(NTAPI*)(HANDLE job, NtStatus exitStatus);
using ZwCloseCall = NtStatus(NTAPI*)(HANDLE handle);
using ZwTerminateProcessCall = NtStatus(NTAPI*)(HANDLE process, NtStatus exitStatus);

struct NativeCalls {
    ZwCreateJobObjectCall CreateJobObject = nullptr;
    ZwAssignProcessToJobObjectCall AssignProcessToJobObject = nullptr;
    ZwTerminateJobObjectCall TerminateJobObject = nullptr;
    ZwCloseCall Close = nullptr;
    ZwTerminateProcessCall TerminateProcess = nullptr;
};

template <typename T>
T Resolve(HMODULE ntdll, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

const NativeCalls& Native() {
    static const NativeCalls calls = [] {
        NativeCalls c;
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (!ntdll) return c;
        c.CreateJobObject = Resolve<ZwCreateJobObjectCall>(ntdll, "ZwCreateJobObject");
        c.AssignProcessToJobObject = Resolve<ZwAssignProcessToJobObjectCall>(ntdll, "ZwAssignProcessToJobObject");
        c.TerminateJobObject = Resolve<ZwTerminateJobObjectCall>(ntdll, "ZwTerminateJobObject");
        c.Close = Resolve<ZwCloseCall>(ntdll, "ZwClose");
        c.TerminateProcess = Resolve<ZwTerminateProcessCall>(ntdll, "ZwTerminateProcess");
        return c;
    }();
    return calls;
}

struct NativeHandleTraits {
    static HANDLE invalid() { return nullptr; }
    static void close(HANDLE h) { Native().Close(h); }
};
using UniqueNativeHandle = UniqueAny<HANDLE, NativeHandleTraits>;

bool Succeeded(NtStatus status) { return status >= 0; }

// STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | the five job rights.
constexpr ACCESS_MASK JobAllAccess = 0x1F001F;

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

bool KillProcessViaJob(HANDLE process, LONG exitStatus) {
    const NativeCalls& native = Native();
    bool done = false;
    if (native.CreateJobObject && native.AssignProcessToJobObject && native.TerminateJobObject && native.Close) {
        NativeObjectAttributes attributes{};
        attributes.Length = sizeof(attributes);
        UniqueNativeHandle job;
        if (Succeeded(native.CreateJobObject(job.put(), JobAllAccess, &attributes))) {
            if (Succeeded(native.AssignProcessToJobObject(job.get(), process)) &&
                Succeeded(native.TerminateJobObject(job.get(), exitStatus)))
                done = true;
        }
    }
    if (!done && native.TerminateProcess) done = Succeeded(native.TerminateProcess(process, exitStatus));
    return done;
}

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

bool WaitForStops(std::initializer_list<const StopInProgress*> stops, int32_t limitMs) {
    return PumpingWaitUntil(
        [&stops] {
            for (const StopInProgress* stop : stops)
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
