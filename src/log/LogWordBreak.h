#pragma once
// Where a log line may wrap in the log box: between phrases, not inside one.
#include <windows.h>

#include <cstddef>
#include <string_view>

// True when a wrapped line may begin at position (0 < position < text.size()): after an
// ideographic space or a Chinese punctuation mark, and at a blank where Chinese text is followed by
// a Latin word or a number ("中选择 Mirai"). A blank between two Chinese words ("请在 设置") or after
// a Latin word ("Mirai mcl 运行文件") keeps its phrase together.
bool LogLineMayBreakAt(std::wstring_view text, size_t position);

// The log box's word-break procedure (EM_SETWORDBREAKPROC), built on LogLineMayBreakAt. A phrase
// longer than the box is still broken where the box must.
int CALLBACK LogWordBreak(LPWSTR text, int current, int length, int code);
