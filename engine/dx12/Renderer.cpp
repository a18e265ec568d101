// Device, swap chain, frame operations and synchronisation of the Direct3D renderer.
#include "engine/dx12/Renderer.h"

#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/d3d12_on_vulkan/Events.h"
#include "engine/shell/glwindow.h"

#include <cstdio>

using Microsoft::WRL::ComPtr;

Renderer& Renderer::renderer = *new Renderer();
// Every window of this program, made before main or after, is one Vulkan presents to.
[[maybe_unused]] static const bool windowSurfaceChosen = (programWindowSurface = Renderer::windowSurface, true);

Renderer::Renderer() {
    constantPools.resize(constantPoolCount);
    // Pool k serves slots of (k + 1) * 256 bytes, since constant buffer views must be 256-byte
    // aligned and sized: pool 0 has 256, pool 2 has 768.
    for (int k = 0; k < constantPoolCount; ++k)
        constantPools[k].slotSize = uint64_t(k + 1) * 256;
    freeTextureSlots.push_back({0, textureSlotCount - 1});
    fillSamplerDescs();
}

bool Renderer::succeeded(HRESULT result, const char* call) {
    if (SUCCEEDED(result))
        return true;
    // Later failures of the same loss follow from the first: only that one is said.
    if (!deviceLost)
        std::fprintf(stderr, "Direct3D 12: %s: error 0x%08X\n", call, unsigned(result));
    deviceLost = true;
    return false;
}

void Renderer::getHardwareAdapter(IDXGIFactory1* factory, IDXGIAdapter1** adapter) {
    *adapter = nullptr;
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> candidate;
        // DXGI_ERROR_NOT_FOUND past the last adapter; any other failure ends the search too.
        if (FAILED(factory->EnumAdapters1(index, &candidate)))
            return;
        DXGI_ADAPTER_DESC1 desc;
        // Software adapters are skipped; without a hardware one the default adapter is used.
        if (SUCCEEDED(candidate->GetDesc1(&desc)) && !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) &&
            SUCCEEDED(D3D12CreateDevice(candidate.Get(), D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            *adapter = candidate.Detach();
            return;
        }
    }
}

bool Renderer::init() {
    if (createDeviceObjects())
        return true;
    shutdown(); // nothing half-made stays behind: canDraw() is false
    return false;
}

// A step that fails says which call failed (succeeded) and ends the start-up.
bool Renderer::createDeviceObjects() {
    maxTextureSize = 16384;
    frameSwapped = false;
    ComPtr<IDXGIFactory4> factory;
    if (!succeeded(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), "no DXGI factory: CreateDXGIFactory1"))
        return false;
    ComPtr<IDXGIAdapter1> adapter;
    getHardwareAdapter(factory.Get(), &adapter);
    if (!succeeded(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)),
                   "no device: D3D12CreateDevice"))
        return false;

    const D3D12_COMMAND_QUEUE_DESC queueDesc = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                                D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
    if (!succeeded(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&commandQueue)), "CreateCommandQueue") ||
        !createSwapChain(factory.Get()))
        return false;

    const D3D12_DESCRIPTOR_HEAP_DESC rtvDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, backBufferCount,
                                                D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    const D3D12_DESCRIPTOR_HEAP_DESC dsvDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    if (!succeeded(device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap)), "CreateDescriptorHeap (RTV)") ||
        !succeeded(device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap)), "CreateDescriptorHeap (DSV)"))
        return false;
    rtvDescriptorSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    descriptorIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    if (!createRenderTargetViews() ||
        !succeeded(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&commandAllocator)),
                   "CreateCommandAllocator") ||
        !createRootSignature() || !createDepthBuffer(int(viewport.Width), int(viewport.Height)) || !createSamplers())
        return false;

    constantBytesThisFrame = 0;
    if (!createConstantBuffer(initialConstantBytes))
        return false;

    releaseStagingBuffers();
    freeVertexInputCount = 0;
    freeIndexCount = 0;
    return createCommandLists();
}

bool Renderer::createSwapChain(IDXGIFactory2* factory) {
    DXGI_SWAP_CHAIN_DESC1 chainDesc = {};
    chainDesc.Width = UINT(int(viewport.Width));
    chainDesc.Height = UINT(int(viewport.Height));
    chainDesc.Format = backBufferFormat;
    chainDesc.SampleDesc = {1, 0};
    chainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chainDesc.BufferCount = backBufferCount;
    chainDesc.Scaling = DXGI_SCALING_STRETCH;
    chainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    chainDesc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    ComPtr<IDXGISwapChain1> chain;
    if (!succeeded(factory->CreateSwapChainForHwnd(commandQueue.Get(), window ? window->windowHandle : nullptr,
                                                   &chainDesc, nullptr, nullptr, &chain),
                   "no swap chain on the window: CreateSwapChainForHwnd") ||
        !succeeded(chain.As(&swapChain), "QueryInterface (IDXGISwapChain3)"))
        return false;
    frameIndex = swapChain->GetCurrentBackBufferIndex();
    return true;
}

// Both lists are made open; the frame's list is closed and opened again on its reset allocator, and
// records the back buffer's way to the render-target state. The upload list collects the start-up
// uploads.
bool Renderer::createCommandLists() {
    if (!succeeded(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, commandAllocator.Get(), nullptr,
                                             IID_PPV_ARGS(&commandList)),
                   "CreateCommandList") ||
        !succeeded(
            device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&uploadCommandAllocator)),
            "CreateCommandAllocator (uploads)") ||
        !succeeded(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, uploadCommandAllocator.Get(), nullptr,
                                             IID_PPV_ARGS(&uploadCommandList)),
                   "CreateCommandList (uploads)") ||
        !succeeded(commandList->Close(), "Close") ||
        !succeeded(commandAllocator->Reset(), "Reset (command allocator)") ||
        !succeeded(commandList->Reset(commandAllocator.Get(), nullptr), "Reset (command list)"))
        return false;
    commandListOpen = true;
    transitionBackBuffer(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    return true;
}

bool Renderer::createRenderTargetViews() {
    D3D12_CPU_DESCRIPTOR_HANDLE handle = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    for (int i = 0; i < backBufferCount; ++i) {
        if (!succeeded(swapChain->GetBuffer(UINT(i), IID_PPV_ARGS(&renderTargets[i])), "GetBuffer"))
            return false;
        device->CreateRenderTargetView(renderTargets[i].Get(), nullptr, handle);
        handle.ptr += rtvDescriptorSize;
    }
    return true;
}

bool Renderer::createDepthBuffer(int width, int height) {
    depthBuffer.Reset();
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    // Mip levels 0: the runtime's default, one level here.
    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(depthFormat, UINT64(width), UINT(height), 1, 0, 1,
                                                                    0, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    const CD3DX12_CLEAR_VALUE clearValue(depthFormat, 1.0f, 0);
    if (!succeeded(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_DEPTH_WRITE,
                                                   &clearValue, IID_PPV_ARGS(&depthBuffer)),
                   "CreateCommittedResource (depth buffer)"))
        return false;
    D3D12_DEPTH_STENCIL_VIEW_DESC view = {};
    view.Format = depthFormat;
    view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    view.Flags = D3D12_DSV_FLAG_NONE;
    view.Texture2D.MipSlice = 0;
    device->CreateDepthStencilView(depthBuffer.Get(), &view, dsvHeap->GetCPUDescriptorHandleForHeapStart());
    return true;
}

// Root parameter 0: the constant buffer b0 (all stages); 2u + 1 and 2u + 2: texture tu and sampler su
// of unit u (pixel shader). Every parameter is a table of one descriptor.
bool Renderer::createRootSignature() {
    static constexpr int parameterCount = 1 + 2 * unitCount;
    CD3DX12_DESCRIPTOR_RANGE ranges[parameterCount];
    CD3DX12_ROOT_PARAMETER parameters[parameterCount];
    for (int p = 0; p < parameterCount; ++p) {
        D3D12_DESCRIPTOR_RANGE_TYPE type = p == 0       ? D3D12_DESCRIPTOR_RANGE_TYPE_CBV
                                           : p % 2 == 1 ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV
                                                        : D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
        ranges[p].Init(type, 1, p == 0 ? 0 : UINT(p - 1) / 2);
        parameters[p].InitAsDescriptorTable(1, &ranges[p],
                                            p == 0 ? D3D12_SHADER_VISIBILITY_ALL : D3D12_SHADER_VISIBILITY_PIXEL);
    }
    const CD3DX12_ROOT_SIGNATURE_DESC desc(parameterCount, parameters, 0, nullptr,
                                           D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
    ComPtr<ID3DBlob> blob, error;
    return succeeded(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error),
                     "D3D12SerializeRootSignature") &&
           succeeded(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                 IID_PPV_ARGS(&rootSignature)),
                     "CreateRootSignature");
}

void Renderer::transitionBackBuffer(D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after) {
    const CD3DX12_RESOURCE_BARRIER barrier =
        CD3DX12_RESOURCE_BARRIER::Transition(renderTargets[frameIndex].Get(), before, after);
    commandList->ResourceBarrier(1, &barrier);
}

void Renderer::viewPort(int x, int y, int width, int height) {
    flushSprites();
    viewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    scissorRect = {0, 0, width, height};
    if (!swapChain)
        return; // before init: recorded only
    if (fence)
        waitForQueue();
    for (ComPtr<ID3D12Resource>& target : renderTargets)
        target.Reset();
    // On failure the old buffers stay, and are taken again below or by the next frame.
    succeeded(swapChain->ResizeBuffers(backBufferCount, UINT(width), UINT(height), backBufferFormat, 0),
              "ResizeBuffers");
    if (!fence) {
        createRenderTargetViews();
        return;
    }
    frameIndex = swapChain->GetCurrentBackBufferIndex();
    viewportSet = true;
}

void Renderer::beginFrame() {
    if (!commandList)
        return;
    succeeded(commandAllocator->Reset(), "Reset (command allocator)");
    commandListOpen = succeeded(commandList->Reset(commandAllocator.Get(), nullptr), "Reset (command list)");
    if (viewportSet) {
        createRenderTargetViews();
        int width = int(viewport.Width), height = int(viewport.Height);
        if (width != 0 && height != 0)
            createDepthBuffer(width, height);
        viewportSet = false;
        // The count is read again after each call: a callback may register another.
        for (size_t i = 0; i < frameCallbacks.size(); ++i)
            frameCallbacks[i].function(frameCallbacks[i].userData);
    }
    prepareConstantsForFrame();
    frameIncomplete = false;
    depthUntouched = false; // the last frame's depth, until the game clears it
    sprites.clear();
    spriteRuns.beginFrame();
    spriteArrays.releaseRetired();
    transitionBackBuffer(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    commandList->SetDescriptorHeaps(1, cbvSrvHeap.GetAddressOf());
    for (int& sampler : boundSamplers)
        sampler = -1;
    commandList->SetGraphicsRootSignature(rootSignature.Get());
    commandList->RSSetViewports(1, &viewport);
    D3D12_RECT rect = {scissorRect.left, scissorRect.top, scissorRect.right, scissorRect.bottom};
    commandList->RSSetScissorRects(1, &rect);
    rtvHandle = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    rtvHandle.ptr += SIZE_T(rtvDescriptorSize) * frameIndex;
    dsvHandle = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    commandList->OMSetRenderTargets(1, &rtvHandle, FALSE, &dsvHandle);
    commandList->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    opening.begin();
    frameStatistics.begin(device.Get(), commandList.Get());
}

void Renderer::clear() {
    if (!commandList)
        return;
    flushSprites();
    const float white[4] = {1.0f, 1.0f, 1.0f, clearAlpha};
    commandList->ClearRenderTargetView(rtvHandle, white, 0, nullptr);
    noteOpeningClear(true, white);
    clearDepth();
}

void Renderer::clearDepth() {
    flushSprites();
    if (!commandList)
        return;
    // With no rectangles given the whole view is cleared, whatever the scissor is.
    commandList->ClearDepthStencilView(dsvHeap->GetCPUDescriptorHandleForHeapStart(), D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0,
                                       0, nullptr);
    const float farthest[4] = {1, 0, 0, 0};
    noteOpeningClear(false, farthest);
    depthUntouched = true;
}

void Renderer::scissor(int x0, int y0, int x1, int y1) {
    flushSprites();
    // The render target is the size the last viewPort gave the swap chain, its rows from the top.
    const int targetHeight = int(viewport.Height);
    scissorRect = {x0, targetHeight - y1, x1, targetHeight - y0};
    if (!commandList)
        return;
    D3D12_RECT rect = {scissorRect.left, scissorRect.top, scissorRect.right, scissorRect.bottom};
    commandList->RSSetScissorRects(1, &rect);
}

void Renderer::enableDepthTest(bool enable) {
    if (enable != depthTestEnabled)
        flushSprites(); // the run's pipeline is chosen when it is drawn
    depthTestEnabled = enable;
    if (Shader::bound)
        Shader::bound->bind(); // picks the pipeline state with or without depth test
}

// Depth writes and depth testing share one switch here: turning the mask off also turns the test
// off.
void Renderer::enableDepthMask(bool enable) { enableDepthTest(enable); }

void Renderer::endFrame() {
    if (!commandList)
        return;
    flushSprites();
    frameStatistics.end(commandList.Get());
    transitionBackBuffer(D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    const bool closed = succeeded(commandList->Close(), "Close");
    commandListOpen = false;
    // The uploads finish before the frame's drawing starts. The first flush also makes the fence,
    // which every later frame waits on: a program without uploads gets it at its first endFrame.
    if (uploadsPending || !fence) {
        uploadsPending = false;
        flushUploads();
    }
    if (closed) {
        ID3D12CommandList* lists[] = {commandList.Get()};
        commandQueue->ExecuteCommandLists(1, lists);
    }
    // DXGI_ERROR_DEVICE_REMOVED when the device was lost in the frame; DXGI_STATUS_OCCLUDED succeeds.
    succeeded(swapChain->Present(1, 0), "Present");
}

void Renderer::waitForFence(uint64_t value) {
    if (fence->GetCompletedValue() < value &&
        succeeded(fence->SetEventOnCompletion(value, fenceEvent), "SetEventOnCompletion"))
        WaitForSingleObject(fenceEvent, INFINITE);
}

void Renderer::waitForQueue() {
    const uint64_t value = fenceValue++;
    if (fence && succeeded(commandQueue->Signal(fence.Get(), value), "Signal"))
        waitForFence(value);
}

void Renderer::flushUploads() {
    if (!uploadCommandList)
        return;
    if (succeeded(uploadCommandList->Close(), "Close (uploads)")) {
        ID3D12CommandList* lists[] = {uploadCommandList.Get()};
        commandQueue->ExecuteCommandLists(1, lists);
    }
    if (fenceEvent)
        CloseHandle(fenceEvent);
    fenceEvent = nullptr;
    fenceValue = 1;
    if (succeeded(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence)), "CreateFence")) {
        // Without an event SetEventOnCompletion itself waits: a failed creation costs nothing more.
        fenceEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        waitForQueue();
    }
    succeeded(uploadCommandAllocator->Reset(), "Reset (upload allocator)");
    succeeded(uploadCommandList->Reset(uploadCommandAllocator.Get(), nullptr), "Reset (upload list)");
    releaseStagingBuffers();
}

void Renderer::swapBuffers() {
    if (!commandList)
        return;
    // A program that never uploaded has no fence yet: the flush makes one (and waits).
    if (!fence)
        flushUploads();
    waitForQueue();
    frameIndex = swapChain->GetCurrentBackBufferIndex();
    frameSwapped = true;
    // A loss during the wait ends it (the fence then reads as complete); nothing else reports it.
    succeeded(device->GetDeviceRemovedReason(), "GetDeviceRemovedReason");
}

void Renderer::shutdown() {
    if (commandQueue && fence)
        waitForQueue();
    // The lists first: the upload list runs (so that nothing recorded for the device stays pending),
    // the frame's list is closed, since an open list still refers to the resources it recorded.
    if (uploadCommandList)
        flushUploads();
    if (commandListOpen)
        succeeded(commandList->Close(), "Close");
    if (uploadCommandList)
        succeeded(uploadCommandList->Close(), "Close (uploads)");
    commandList.Reset();
    uploadCommandList.Reset();
    releaseStagingBuffers();
    spriteRuns.destroy();
    spriteArrays.destroy();
    if (constantBuffer && constantBufferCpu)
        constantBuffer->Unmap(0, nullptr);
    if (fenceEvent)
        CloseHandle(fenceEvent);
    // The return to the state of construction releases every other device object.
    std::vector<RegisteredFunction> callbacks = std::move(frameCallbacks);
    *this = Renderer();
    frameCallbacks = std::move(callbacks);
    for (int& sampler : boundSamplers)
        sampler = -1;
    Shader::bound = nullptr;
    for (Texture*& texture : Texture::bound)
        texture = nullptr;
}
