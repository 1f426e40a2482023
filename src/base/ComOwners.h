#pragma once
// Owners of COM: the thread's OLE initialisation, one reference to an object, and memory the
// task allocator gave out (strings that shell and COM calls return).
#include <windows.h>
#include <ole2.h>

#include <utility>

#include "base/LateCalls.h"
#include "base/UniqueHandle.h"

// OleInitialize for the calling thread, balanced when the owner goes if it succeeded (S_FALSE,
// already initialised, counts too).
class [[nodiscard]] OleInitialization {
public:
    OleInitialization() : result_(Late::OleInitialize(nullptr)) {}
    ~OleInitialization() {
        if (FAILED(result_)) return;
        KeepLastError keep;
        Late::OleUninitialize();
    }
    OleInitialization(const OleInitialization&) = delete;
    OleInitialization& operator=(const OleInitialization&) = delete;

    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

// One reference to a COM object, released when the owner goes.
template <typename T>
class [[nodiscard]] ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller holds (a new object's first, an out-parameter's).
    explicit ComRef(T* object) : object_(object) {}
    // A reference of its own to an object someone else holds.
    static ComRef Share(T* object) {
        if (object) object->AddRef();
        return ComRef(object);
    }
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object_(other.release()) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset(T* object = nullptr) {
        if (T* previous = std::exchange(object_, object)) {
            KeepLastError keep;
            previous->Release();
        }
    }
    T* release() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

// Memory from the COM task allocator (CoTaskMemAlloc), such as SHGetKnownFolderPath's path.
template <typename T>
struct CoTaskMemTraits {
    static T invalid() { return nullptr; }
    static void close(T memory) { Late::CoTaskMemFree(memory); }
};
using UniqueCoTaskMemString = UniqueAny<wchar_t*, CoTaskMemTraits<wchar_t*>>;
