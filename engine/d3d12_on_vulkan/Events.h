#pragma once
// The kernel's event objects, which a Direct3D 12 program waits on for fences
// (ID3D12Fence::SetEventOnCompletion): auto- or manual-reset, set by SetEvent or by a fence reaching
// a value. Windows has them in its kernel; this layer keeps them itself, with the same calls.
#include <wsl/winadapter.h>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

extern "C" {
HANDLE WINAPI CreateEvent(SECURITY_ATTRIBUTES* lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI CloseHandle(HANDLE hObject);
}
