#pragma once
// The DXGI subset our Direct3D renderer calls: the factory, adapters (one per Vulkan physical device;
// a CPU implementation such as lavapipe carries DXGI_ADAPTER_FLAG_SOFTWARE) and a flip-model swap
// chain on an SDL window. A window handle is the SDL_Window; it must have been created with
// SDL_WINDOW_VULKAN. No outputs, full-screen states or frame statistics.
#include "engine/platform/d3d12/ComBase.h"
#include "engine/platform/d3d12/DxgiFormat.h"

struct SDL_Window;
using HWND = SDL_Window*;

constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005u);
constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = static_cast<HRESULT>(0x887A0006u);
constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001u);

using DXGI_USAGE = UINT;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum DXGI_SCALING { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1 };
enum DXGI_SWAP_EFFECT { DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3, DXGI_SWAP_EFFECT_FLIP_DISCARD = 4 };
enum DXGI_ALPHA_MODE { DXGI_ALPHA_MODE_UNSPECIFIED = 0 };
enum DXGI_ADAPTER_FLAG { DXGI_ADAPTER_FLAG_NONE = 0, DXGI_ADAPTER_FLAG_SOFTWARE = 2 };

struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory; // bytes
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    uint64_t AdapterLuid;
    UINT Flags; // DXGI_ADAPTER_FLAG
};

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;  // 0: the window's drawable width
    UINT Height; // 0: the window's drawable height
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC; // only null is accepted
struct IDXGIOutput;                     // only null is accepted

struct IDXGIAdapter1 : IUnknown {
    static constexpr IID iid{0x0201};
    using Base = IUnknown;
    virtual HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

struct IDXGISwapChain1 : IUnknown {
    static constexpr IID iid{0x0202};
    using Base = IUnknown;
    // Copies the current back buffer to the window, scaled to its size, and moves to the next one.
    // Sync interval 0 presents at once where the driver can, 1 to 4 waits for vertical blanks.
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    virtual HRESULT GetBuffer(UINT buffer, REFIID riid, void** surface) = 0;
    // Every reference to the old buffers must have been released. A count of 0 and
    // DXGI_FORMAT_UNKNOWN keep what the chain had; a size of 0 takes the window's.
    virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
};

struct IDXGISwapChain3 : IDXGISwapChain1 {
    static constexpr IID iid{0x0203};
    using Base = IDXGISwapChain1;
    virtual UINT GetCurrentBackBufferIndex() = 0;
};

struct IDXGIFactory1 : IUnknown {
    static constexpr IID iid{0x0204};
    using Base = IUnknown;
    virtual HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;
};

struct IDXGIFactory2 : IDXGIFactory1 {
    static constexpr IID iid{0x0205};
    using Base = IDXGIFactory1;
    // device: the ID3D12CommandQueue that presents.
    virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                           const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                           IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) = 0;
};

struct IDXGIFactory4 : IDXGIFactory2 {
    static constexpr IID iid{0x0206};
    using Base = IDXGIFactory2;
};

HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
