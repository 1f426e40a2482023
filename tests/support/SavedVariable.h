/*
 * On destruction, puts back the environment variable's value read at construction, or removes the
 * variable if it was unset.
 */
#pragma once
#include <windows.h>

#include <string>

// Keeps an environment variable of this process as it was.
class SavedVariable {
public:
    explicit SavedVariable(const wchar_t* name) : name_(name) {
        DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
        had_ = n > 0;
        if (had_) {
            value_.resize(n);
            // Here n counts the terminating null, and this call returns the length without it.
            value_.resize(GetEnvironmentVariableW(name, value_.data(), n));
        }
    }
    ~SavedVariable() { SetEnvironmentVariableW(name_, had_ ? value_.c_str() : nullptr); }
    const std::wstring& value() const { return value_; }

private:
    const wchar_t* name_;
    bool had_ = false;
    std::wstring value_;
};
