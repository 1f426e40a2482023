#include "base/Trace.h"

#include <string>

#include "base/UniqueHandle.h"

namespace {
// The file's name without its folders: the build's paths say nothing to a reader of the trace.
const char* BaseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

// Source text and file names are ASCII.
void AppendAscii(std::wstring& out, const char* text) {
    for (; *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
}
}  // namespace

void TraceWin32Failure(const char* file, int line, const char* call, DWORD error) {
    KeepLastError keep;
    std::wstring text = L"VelmoBotRun: ";
    AppendAscii(text, BaseName(file ? file : "?"));
    text += L"(" + std::to_wstring(line) + L"): ";
    AppendAscii(text, call ? call : "?");
    text += L" failed, last error " + std::to_wstring(error) + L"\n";
    OutputDebugStringW(text.c_str());
}
