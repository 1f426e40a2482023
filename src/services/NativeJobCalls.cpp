/*
 * Ends a process by creating a job of its own through ntdll's native job calls, assigning the
 * process to it and ending the job, with ZwTerminateProcess as the fallback. The five calls are
 * looked up once, on first use, and shared through Native(). A job handle is closed by ZwClose
 * when its UniqueNativeHandle goes.
 */
#include "services/NativeJobCalls.h"

#include "base/UniqueHandle.h"

namespace {

// The native job calls of ntdll, declared from their documented signatures (no SDK header
// declares them) and resolved at run time.
using NtStatus = LONG;

// Laid out as the native OBJECT_ATTRIBUTES. Zeroed with only Length set, it asks for an unnamed
// job with no root directory and default security.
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

// Looked up once, on the first call: C++ runs the static's initialiser a single time even when
// threads call together. Without ntdll every entry stays null.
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

// As NT_SUCCESS: success and informational codes are non-negative, warnings and errors negative.
bool Succeeded(NtStatus status) { return status >= 0; }

// STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | the five job rights.
constexpr ACCESS_MASK JobAllAccess = 0x1F001F;

}  // namespace

bool KillProcessViaJob(HANDLE process, LONG exitStatus) {
    const NativeCalls& native = Native();
    bool done = false;
    // Close is checked too, because the job handle's traits close through it.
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
    // Any failed step falls through to ending the process directly, including an ending of the job
    // that fails after the process has joined it.
    if (!done && native.TerminateProcess) done = Succeeded(native.TerminateProcess(process, exitStatus));
    return done;
}
