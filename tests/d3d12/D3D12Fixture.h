#pragma once
// A device with its direct queue, one allocator and list, and a fence, on the default adapter
// (lavapipe here), with the Vulkan validation layer on: every test ends with no new message.
#include "engine/d3d12_on_vulkan/Dxgi.h"
#include "engine/d3d12_on_vulkan/D3DCompiler.h"
#include "engine/d3d12_on_vulkan/Events.h"
#include "engine/d3d12_on_vulkan/VulkanValidation.h"
#include "tests/support/D3D12Readback.h"

#include <SDL.h>
#include <directx/d3dx12.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

class D3D12Test : public ::testing::Test {
public:
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12Fence* fence = nullptr;
    HANDLE event = nullptr;
    UINT64 fenceValue = 1;
    uint32_t messagesBefore = 0;

    void SetUp() override {
        messagesBefore = vulkanValidationMessageCount();
        ASSERT_TRUE(SUCCEEDED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))));
        ASSERT_TRUE(vulkanValidationEnabled()) << "install vulkan-validationlayers";
        D3D12_COMMAND_QUEUE_DESC queueDesc = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                              D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), S_OK);
        ASSERT_EQ(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)), S_OK);
        ASSERT_EQ(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, IID_PPV_ARGS(&list)),
                  S_OK);
        ASSERT_EQ(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), S_OK);
        event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    }

    void TearDown() override {
        if (queue && fence)
            waitForGpu();
        for (IUnknown* object : std::vector<IUnknown*>{fence, list, allocator, queue, device})
            if (object)
                object->Release();
        if (event)
            CloseHandle(event);
        EXPECT_EQ(vulkanValidationMessageCount(), messagesBefore) << "the validation layer reported problems";
    }

    void waitForGpu() {
        UINT64 value = fenceValue++;
        ASSERT_EQ(queue->Signal(fence, value), S_OK);
        if (fence->GetCompletedValue() < value) {
            ASSERT_EQ(fence->SetEventOnCompletion(value, event), S_OK);
            ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        }
    }

    // Closes the list, runs it, waits for it and opens the list again.
    void execute() {
        ASSERT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list};
        queue->ExecuteCommandLists(1, lists);
        waitForGpu();
        ASSERT_EQ(allocator->Reset(), S_OK);
        ASSERT_EQ(list->Reset(allocator, nullptr), S_OK);
    }

    ID3D12Resource* buffer(D3D12_HEAP_TYPE heap, UINT64 bytes, D3D12_RESOURCE_STATES state) {
        const CD3DX12_HEAP_PROPERTIES properties(heap);
        const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Buffer(bytes);
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                  IID_PPV_ARGS(&resource)),
                  S_OK);
        return resource;
    }

    ID3D12Resource* texture(UINT width, UINT height, UINT16 mips, DXGI_FORMAT format, D3D12_RESOURCE_FLAGS flags,
                            D3D12_RESOURCE_STATES state) {
        const CD3DX12_HEAP_PROPERTIES properties(D3D12_HEAP_TYPE_DEFAULT);
        const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(format, width, height, 1, mips, 1, 0, flags);
        ID3D12Resource* resource = nullptr;
        EXPECT_EQ(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                  IID_PPV_ARGS(&resource)),
                  S_OK);
        return resource;
    }

    void barrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after) {
        const CD3DX12_RESOURCE_BARRIER b = CD3DX12_RESOURCE_BARRIER::Transition(resource, before, after);
        list->ResourceBarrier(1, &b);
    }

    // Runs what was recorded, then copies mip 0 of an RGBA8 texture (in the copy-source state) to memory.
    std::vector<uint8_t> readPixels(ID3D12Resource* source) {
        execute();
        return readD3D12Pixels(device, queue, source, D3D12_RESOURCE_STATE_COPY_SOURCE).bytes;
    }
};

// An SDL window with a two-buffer flip-discard swap chain presenting from queue.
struct TestWindow {
    SDL_Window* window = nullptr;
    IDXGIFactory4* factory = nullptr;
    IDXGISwapChain3* swapChain = nullptr;

    void open(ID3D12CommandQueue* queue, int width, int height) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Test programs run side by side on one 1920 by 1080 virtual screen, and game windows open
        // at its top left: each process takes one of 22 cells of the strip below y = 740, so that
        // what the screen shows there is this window.
        int cell = int(getpid() % 22);
        window = SDL_CreateWindow("Cendrak Direct3D 12 test", (cell % 11) * 174, 740 + (cell / 11) * 170, width, height,
                                  SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
        DXGI_SWAP_CHAIN_DESC1 desc = {UINT(width),
                                      UINT(height),
                                      DXGI_FORMAT_R8G8B8A8_UNORM,
                                      FALSE,
                                      {1, 0},
                                      DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                      2,
                                      DXGI_SCALING_STRETCH,
                                      DXGI_SWAP_EFFECT_FLIP_DISCARD,
                                      DXGI_ALPHA_MODE_UNSPECIFIED,
                                      0};
        IDXGISwapChain1* first = nullptr;
        ASSERT_EQ(factory->CreateSwapChainForHwnd(queue, window, &desc, nullptr, nullptr, &first), S_OK);
        ASSERT_EQ(first->QueryInterface(IID_PPV_ARGS(&swapChain)), S_OK);
        first->Release();
    }

    // Call once the GPU is idle.
    void close() {
        for (IUnknown* o : std::vector<IUnknown*>{swapChain, factory})
            if (o)
                o->Release();
        swapChain = nullptr;
        factory = nullptr;
        if (window)
            SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Whether xwd and ImageMagick, which read the screen, are installed.
    static bool canReadScreen() {
        return std::system("command -v xwd >/dev/null && command -v convert >/dev/null") == 0;
    }

    // The screen's pixel at (x, y) of the window, read through the X server with xwd and ImageMagick
    // until it is `expected` or ten seconds pass: the presentation engine puts a frame on the screen
    // on its own schedule, after Present returns. The last pixel read; empty, and the test failed,
    // when the screen cannot be read. The test's X server takes connections from its start.
    std::vector<uint8_t> waitUntilShown(int x, int y, const std::vector<uint8_t>& expected) {
        int left = 0, top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        const std::string command = "xwd -root -silent | convert xwd:- -crop 1x1+" + std::to_string(left + x) + "+" +
                                    std::to_string(top + y) + " -depth 8 rgb:-";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<uint8_t> rgb;
        do {
            rgb = readPixel(command);
            if (rgb.empty() || rgb == expected)
                break;
            SDL_Delay(50);
        } while (std::chrono::steady_clock::now() < end);
        return rgb;
    }

    // Runs the command once; its three bytes of output, or empty after a failure reported to the test.
    static std::vector<uint8_t> readPixel(const std::string& command) {
        FILE* pipe = popen(("bash -o pipefail -c '" + command + "'").c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "cannot run " << command;
            return {};
        }
        std::vector<uint8_t> rgb(3);
        const size_t read = std::fread(rgb.data(), 1, 3, pipe);
        const int status = pclose(pipe);
        if (read != 3 || status != 0) {
            ADD_FAILURE() << command << " gave " << read << " bytes, status " << status << " (its messages precede)";
            return {};
        }
        return rgb;
    }
};

// Turns validation on before the first Vulkan object of the process is made.
inline const bool validationRequested = [] {
    setenv("CENDRAK_VULKAN_VALIDATION", "1", 0);
    return true;
}();
