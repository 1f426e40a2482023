#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/ComOwners.h"
#include "base/DcOwners.h"
#include "base/ScopeExit.h"
#include "base/UniqueHandle.h"

namespace {
// A close that fails the way a real one may: it sets a last error of its own.
int closes = 0;
struct FailingCloseTraits {
    static int invalid() { return 0; }
    static void close(int) {
        ++closes;
        SetLastError(ERROR_INVALID_HANDLE);
    }
};
using FailingOwner = UniqueAny<int, FailingCloseTraits>;

// An object that counts its references, and sets a last error on each release.
struct Counted : IUnknown {
    ULONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        SetLastError(ERROR_INVALID_HANDLE);
        return --refs;
    }
};
}  // namespace

TEST(Owners, ResetClosesOnceAndKeepsTheCallersLastError) {
    closes = 0;
    FailingOwner owner(7);
    SetLastError(ERROR_FILE_NOT_FOUND);
    owner.reset(8);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(closes, 1);
    SetLastError(ERROR_ACCESS_DENIED);
    {
        FailingOwner taken = std::move(owner);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the owner's end keeps it too";
    EXPECT_EQ(closes, 2);
    owner.reset();
    EXPECT_EQ(closes, 2) << "nothing left to close";
}

TEST(Owners, AKernelHandleClosedByResetIsGoneAndTheErrorStays) {
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    HANDLE raw = event.get();
    SetLastError(ERROR_FILE_NOT_FOUND);
    event.reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(raw, &flags)) << "closed";
}

TEST(Owners, ComRefHoldsOneReferenceAndKeepsTheLastError) {
    Counted object;
    {
        auto shared = ComRef<IUnknown>::Share(&object);
        EXPECT_EQ(object.refs, 2u);
        ComRef<IUnknown> moved = std::move(shared);
        EXPECT_FALSE(shared);
        EXPECT_EQ(moved.get(), &object);
        EXPECT_EQ(object.refs, 2u);
        SetLastError(ERROR_FILE_NOT_FOUND);
        moved.reset();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(object.refs, 1u);
        object.AddRef();
        ComRef<IUnknown> adopted(&object);  // takes over the reference just added
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(Owners, SelectedObjectPutsThePreviousOneBack) {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    UniqueBitmap bitmap(CreateBitmap(4, 4, 1, 32, nullptr));
    ASSERT_TRUE(bitmap);
    const HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_BITMAP);
    {
        const SelectedObject selected(dc.get(), bitmap.get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), bitmap.get());
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), before);
}

TEST(Owners, WindowDcIsReleased) {
    HDC raw = nullptr;
    {
        const WindowDc screen(nullptr);
        ASSERT_TRUE(screen);
        raw = screen.get();
        EXPECT_GT(GetDeviceCaps(raw, LOGPIXELSX), 0);
    }
    // A DC once released can no longer be released.
    EXPECT_EQ(ReleaseDC(nullptr, raw), 0);
}

TEST(Owners, OleInitializationIsBalanced) {
    // A thread of its own: the test program's main thread has OLE already.
    HRESULT first = E_FAIL, second = E_FAIL, afterwards = E_FAIL;
    std::thread([&] {
        {
            const OleInitialization ole;
            first = ole.Result();
            // A second one on the same thread only counts.
            const OleInitialization again;
            second = again.Result();
        }
        // Both balanced: the next one is the first again.
        const OleInitialization fresh;
        afterwards = fresh.Result();
    }).join();
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(second, S_FALSE);
    EXPECT_EQ(afterwards, S_OK);
}

TEST(Owners, LockedGlobalHoldsOneLockAndKeepsTheLastError) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(memory, nullptr);
    const ScopeExit freeMemory([memory] { GlobalFree(memory); });
    {
        const LockedGlobal locked(memory);
        ASSERT_TRUE(locked);
        EXPECT_NE(locked.data(), nullptr);
        EXPECT_GE(locked.size(), 16u);
        EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 1u);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 0u) << "unlocked when the owner went";
    const LockedGlobal none(nullptr);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.size(), 0u);
}

namespace {
// Sees every free of the task allocator while it is registered, and lets everything through.
struct FreeSpy : IMallocSpy {
    std::vector<void*> freed;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) {
            *object = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
        freed.push_back(request);
        return request;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
        *newRequest = request;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};
}  // namespace

TEST(Owners, ATaskAllocatorStringIsFreedOnceAndTheLastErrorStays) {
    FreeSpy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    const ScopeExit revoke([] { CoRevokeMallocSpy(); });
    void* raw = CoTaskMemAlloc(16 * sizeof(wchar_t));
    ASSERT_NE(raw, nullptr);
    {
        UniqueCoTaskMemString owned(static_cast<wchar_t*>(raw));
        UniqueCoTaskMemString moved = std::move(owned);
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(spy.freed.size(), 1u);
    EXPECT_EQ(spy.freed[0], raw);
}
