#pragma once
// Windows-style basic types, HRESULT results, reference-counted interfaces and the kernel's event
// objects, as far as our Direct3D 12 layer and a renderer written against it need them. Interfaces
// are abstract classes reached through pointers and kept alive by AddRef/Release, so that code
// written for Direct3D 12 reads the same here; the objects behind them live in this folder's .cpp
// files and run on Vulkan.
#include <cstddef>
#include <cstdint>
#include <type_traits>

using BYTE = uint8_t;
using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT = uint32_t;
using UINT64 = uint64_t;
using INT = int32_t;
using LONG = int32_t; // 32 bits, as on the platform this interface comes from
using ULONG = uint32_t;
using DWORD = uint32_t;
using BOOL = int;
using FLOAT = float;
using SIZE_T = size_t;
using LONG_PTR = intptr_t;
using WCHAR = wchar_t;
using LPCSTR = const char*;
using LPCVOID = const void*;
using HANDLE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Interface identity. Each interface carries its own identifier and names its base, so that
// QueryInterface can answer for the whole chain.
struct IID {
    uint32_t value;
    constexpr bool operator==(const IID& other) const { return value == other.value; }
};
using REFIID = const IID&;

template <class T> constexpr IID uuidOf() { return T::iid; }
template <class T> constexpr IID iidOfPointer(T**) { return T::iid; }
#define IID_PPV_ARGS(pp) iidOfPointer(pp), reinterpret_cast<void**>(pp)
#ifndef __uuidof
#define __uuidof(T) uuidOf<T>()
#endif

struct IUnknown {
    static constexpr IID iid{0x0001};
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default; // objects end through Release only
};

// Kernel events: auto- or manual-reset, set by SetEvent or by a fence reaching a value
// (ID3D12Fence::SetEventOnCompletion). A wait on an event that a fence will set waits on the GPU.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

HANDLE CreateEvent(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
BOOL CloseHandle(HANDLE event);
