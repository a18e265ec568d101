// Device, swap chain, frame operations and synchronisation of the Direct3D renderer.
#include "engine/dx12/Renderer.h"

#include "engine/dx12/Shader.h"
#include "engine/dx12/Texture.h"
#include "engine/shell/glwindow.h"

#include <cstdio>

// Runs a Direct3D 12 device with one direct queue and no overlapping frames. beginFrame reopens
// the frame's command list, the state and clear calls record into it, endFrame submits and
// presents it, and swapBuffers blocks until the GPU is done and reads the next back buffer index.
// That wait is what lets beginFrame reset the single command allocator. Uploads go through a
// second list, which flushUploads runs to completion ahead of the frame's list. viewPort resizes
// the swap chain at once but leaves the new views and depth buffer to the next beginFrame through
// viewportSet, except while no fence exists.
Renderer Renderer::renderer;

// Takes the pointer by reference and nulls it, so releasing the same member twice does nothing the
// second time.
template <class T> static void release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// The states apply to all subresources at once, and before must be the state the resource is in
// when the list executes, not when the barrier is recorded.
D3D12_RESOURCE_BARRIER transitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                         D3D12_RESOURCE_STATES after, D3D12_RESOURCE_BARRIER_FLAGS flags) {
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = flags;
    barrier.Transition = {resource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, before, after};
    return barrier;
}

Renderer::Renderer() {
    constantPools.resize(constantPoolCount);
    // Pool k serves slots of (k + 1) * 256 bytes, since constant buffer views must be 256-byte
    // aligned and sized: pool 0 has 256, pool 2 has 768.
    for (int k = 0; k < constantPoolCount; ++k)
        constantPools[k].slotSize = uint64_t(k + 1) * 256;
    freeTextureSlots.push_back({0, textureSlotCount - 1});
    fillSamplerDescs();
}

// Hands back the first hardware adapter that supports feature level 11_0, or null when the list
// runs out. The caller owns the reference and must release it. The null device argument makes
// D3D12CreateDevice test for support without creating anything.
void Renderer::getHardwareAdapter(IDXGIFactory1* factory, IDXGIAdapter1** adapter) {
    *adapter = nullptr;
    for (UINT index = 0;; ++index) {
        IDXGIAdapter1* candidate = nullptr;
        if (factory->EnumAdapters1(index, &candidate) == DXGI_ERROR_NOT_FOUND)
            return;
        DXGI_ADAPTER_DESC1 desc;
        candidate->GetDesc1(&desc);
        // Software adapters are skipped; without a hardware one the default adapter is used.
        if (!(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) &&
            SUCCEEDED(D3D12CreateDevice(candidate, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            *adapter = candidate;
            // Returns without releasing the candidate: its reference passes to the caller.
            return;
        }
        candidate->Release();
    }
}

// False when there is no factory, device or swap chain. The viewport must be recorded beforehand
// with viewPort, because the swap chain and depth buffer take their size from it. On success the
// frame's list is left open with the back buffer as render target, the state endFrame expects.
bool Renderer::init() {
    maxTextureSize = 16384;
    frameSwapped = false;
    IDXGIFactory4* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&factory)))) {
        std::fprintf(stderr, "Direct3D 12: no DXGI factory\n");
        return false;
    }
    IDXGIAdapter1* adapter = nullptr;
    getHardwareAdapter(factory, &adapter);
    HRESULT created = D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device));
    release(adapter);
    if (FAILED(created)) {
        std::fprintf(stderr, "Direct3D 12: no device\n");
        release(factory);
        return false;
    }

    D3D12_COMMAND_QUEUE_DESC queueDesc = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                          D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
    device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&commandQueue));

    DXGI_SWAP_CHAIN_DESC1 chainDesc = {};
    chainDesc.Width = UINT(int(viewport.Width));
    chainDesc.Height = UINT(int(viewport.Height));
    chainDesc.Format = backBufferFormat;
    // Flip-model swap chains do not accept multisampled buffers, so the sample count has to stay
    // 1.
    chainDesc.SampleDesc = {1, 0};
    chainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chainDesc.BufferCount = backBufferCount;
    chainDesc.Scaling = DXGI_SCALING_STRETCH;
    chainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    chainDesc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    IDXGISwapChain1* chain = nullptr;
    // In Direct3D 12 the swap chain is created on the command queue rather than the device,
    // because presents are queued there.
    factory->CreateSwapChainForHwnd(commandQueue, window ? window->windowHandle : nullptr, &chainDesc, nullptr, nullptr,
                                    &chain);
    if (!chain) {
        std::fprintf(stderr, "Direct3D 12: no swap chain on the window\n");
        release(factory);
        return false;
    }
    // GetCurrentBackBufferIndex is not part of IDXGISwapChain1, hence the query for the newer
    // interface. It adds a reference of its own, so chain can be released at the end.
    chain->QueryInterface(IID_PPV_ARGS(&swapChain));
    frameIndex = swapChain->GetCurrentBackBufferIndex();

    D3D12_DESCRIPTOR_HEAP_DESC rtvDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, backBufferCount,
                                          D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    device->CreateDescriptorHeap(&rtvDesc, IID_PPV_ARGS(&rtvHeap));
    // Descriptor sizes differ between devices, so the strides are asked for here;
    // createRenderTargetViews needs this one and must come after it.
    rtvDescriptorSize = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    D3D12_DESCRIPTOR_HEAP_DESC dsvDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    device->CreateDescriptorHeap(&dsvDesc, IID_PPV_ARGS(&dsvHeap));
    descriptorIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    createRenderTargetViews();
    device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&commandAllocator));
    createRootSignature();
    createDepthBuffer(int(viewport.Width), int(viewport.Height));
    createSamplers();

    constantBytesThisFrame = 0;
    createConstantBuffer(initialConstantBytes);

    releaseStagingBuffers();
    freeVertexInputCount = 0;
    freeIndexCount = 0;

    device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, commandAllocator, nullptr, IID_PPV_ARGS(&commandList));
    // The upload list needs its own allocator, as two lists that are open together cannot record
    // into the same one.
    device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&uploadCommandAllocator));
    device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, uploadCommandAllocator, nullptr,
                              IID_PPV_ARGS(&uploadCommandList));
    // Lists are created open, and an allocator can only be reset while no list is recording into
    // it, so the close comes first. The upload list stays open, ready to record before the first
    // frame.
    commandList->Close();
    commandAllocator->Reset();
    commandList->Reset(commandAllocator, nullptr);
    transitionBackBuffer(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);

    release(chain);
    release(factory);
    return true;
}

// Rewrites the descriptors in place from the start of the heap, one per back buffer in index
// order; beginFrame relies on that order. GetBuffer adds a reference to each buffer, which
// viewPort has to drop before it can resize.
void Renderer::createRenderTargetViews() {
    D3D12_CPU_DESCRIPTOR_HANDLE handle = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    for (int i = 0; i < backBufferCount; ++i) {
        release(renderTargets[i]);
        swapChain->GetBuffer(UINT(i), IID_PPV_ARGS(&renderTargets[i]));
        device->CreateRenderTargetView(renderTargets[i], nullptr, handle);
        handle.ptr += rtvDescriptorSize;
    }
}

// Replaces the depth buffer and its only view. The GPU must be done with the old one, which holds
// when beginFrame calls this after the waits in swapBuffers and viewPort. The texture is created
// in the depth-write state, so no barrier is needed before drawing.
void Renderer::createDepthBuffer(int width, int height) {
    release(depthBuffer);
    D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                  1, 1};
    D3D12_RESOURCE_DESC desc = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                0,
                                UINT64(width),
                                UINT(height),
                                1,
                                0,
                                depthFormat,
                                {1, 0},
                                D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL};
    // Same depth as clearDepth uses; clears with another value than the one given at creation lose
    // the fast path.
    D3D12_CLEAR_VALUE clearValue = {};
    clearValue.Format = depthFormat;
    clearValue.DepthStencil = {1.0f, 0};
    device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_DEPTH_WRITE, &clearValue,
                                    IID_PPV_ARGS(&depthBuffer));
    D3D12_DEPTH_STENCIL_VIEW_DESC view = {};
    view.Format = depthFormat;
    view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    view.Flags = D3D12_DSV_FLAG_NONE;
    view.Texture2D.MipSlice = 0;
    device->CreateDepthStencilView(depthBuffer, &view, dsvHeap->GetCPUDescriptorHandleForHeapStart());
}

// Root parameter 0: the constant buffer b0 (all stages); 2u + 1 and 2u + 2: texture tu and sampler su
// of unit u (pixel shader). Every parameter is a table of one descriptor.
void Renderer::createRootSignature() {
    static constexpr int parameterCount = 1 + 2 * unitCount;
    // The parameters point into this array, so it must outlive the serialisation below.
    D3D12_DESCRIPTOR_RANGE ranges[parameterCount];
    D3D12_ROOT_PARAMETER parameters[parameterCount];
    for (int p = 0; p < parameterCount; ++p) {
        D3D12_DESCRIPTOR_RANGE_TYPE type = p == 0       ? D3D12_DESCRIPTOR_RANGE_TYPE_CBV
                                           : p % 2 == 1 ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV
                                                        : D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
        // Integer division gives the texture and sampler of a unit the same register: p = 3 is
        // odd, so texture t1, and p = 4 is a sampler at (4 - 1) / 2 = 1, so s1.
        UINT reg = p == 0 ? 0 : UINT(p - 1) / 2;
        ranges[p] = {type, 1, reg, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND};
        parameters[p].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[p].DescriptorTable = {1, &ranges[p]};
        parameters[p].ShaderVisibility = p == 0 ? D3D12_SHADER_VISIBILITY_ALL : D3D12_SHADER_VISIBILITY_PIXEL;
    }
    D3D12_ROOT_SIGNATURE_DESC desc = {parameterCount, parameters, 0, nullptr,
                                      D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ID3DBlob* blob = nullptr;
    ID3DBlob* error = nullptr;
    D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error);
    if (blob)
        device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&rootSignature));
    release(blob);
    release(error);
}

// Only records the barrier, for the buffer at frameIndex, so frameIndex must be current when this
// is called.
void Renderer::transitionBackBuffer(D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER barrier = transitionBarrier(renderTargets[frameIndex], before, after);
    commandList->ResourceBarrier(1, &barrier);
}

// Sprites queued so far belong to the old viewport and are flushed first. The scissor rectangle is
// reset to the new size as well.
void Renderer::viewPort(int x, int y, int width, int height) {
    flushSprites();
    viewport = {float(x), float(y), float(width), float(height), 0.0f, 1.0f};
    scissorRect = {0, 0, width, height};
    if (!swapChain)
        return; // before init: recorded only
    // ResizeBuffers fails while the GPU uses a back buffer or any reference to one is held, hence
    // this wait and the releases below. fenceValue is the next unused value: it is signalled,
    // waited for, then advanced.
    if (fence) {
        commandQueue->Signal(fence, fenceValue);
        fence->SetEventOnCompletion(fenceValue, fenceEvent);
        WaitForSingleObject(fenceEvent, INFINITE);
        ++fenceValue;
    }
    for (ID3D12Resource*& target : renderTargets)
        release(target);
    swapChain->ResizeBuffers(backBufferCount, UINT(width), UINT(height), backBufferFormat, 0);
    // endFrame makes a fence before it submits its first frame, so without one no frame is in
    // flight and the views are made right away.
    if (!fence) {
        createRenderTargetViews();
        return;
    }
    // Resizing can change which buffer is current, so the index is read again.
    frameIndex = swapChain->GetCurrentBackBufferIndex();
    viewportSet = true;
}

void Renderer::beginFrame() {
    if (!commandList)
        return;
    // Allowed only because swapBuffers has waited for the previous frame; resetting the allocator
    // earlier would overwrite commands the GPU is still reading.
    commandAllocator->Reset();
    commandList->Reset(commandAllocator, nullptr);
    if (viewportSet) {
        createRenderTargetViews();
        int width = int(viewport.Width), height = int(viewport.Height);
        // A texture cannot have a zero extent, so for an empty viewport the old depth buffer is
        // kept.
        if (width != 0 && height != 0)
            createDepthBuffer(width, height);
        viewportSet = false;
        // The count is read again after each call: a callback may register another.
        for (size_t i = 0; i < frameCallbacks.size(); ++i)
            frameCallbacks[i].function(frameCallbacks[i].userData);
    }
    prepareConstantsForFrame();
    depthUntouched = false; // the last frame's depth, until the game clears it
    sprites.clear();
    spriteRuns.beginFrame();
    spriteArrays.releaseRetired();
    transitionBackBuffer(D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // A reset list carries no state over, so the heap, root signature, viewport, scissor, targets
    // and topology are all set again each frame. The callbacks above run before any of this is in
    // place.
    commandList->SetDescriptorHeaps(1, &cbvSrvHeap);
    // The sampler tables went with the old list state, so the record of what is bound is emptied
    // too.
    for (int& sampler : boundSamplers)
        sampler = -1;
    commandList->SetGraphicsRootSignature(rootSignature);
    commandList->RSSetViewports(1, &viewport);
    D3D12_RECT rect = {scissorRect.left, scissorRect.top, scissorRect.right, scissorRect.bottom};
    commandList->RSSetScissorRects(1, &rect);
    rtvHandle = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    // With a descriptor size of 32 and frameIndex 1, the handle lies 32 bytes past the heap start,
    // where createRenderTargetViews put buffer 1.
    rtvHandle.ptr += SIZE_T(rtvDescriptorSize) * frameIndex;
    dsvHandle = dsvHeap->GetCPUDescriptorHandleForHeapStart();
    commandList->OMSetRenderTargets(1, &rtvHandle, FALSE, &dsvHandle);
    commandList->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    opening.begin();
}

void Renderer::clear() {
    if (!commandList)
        return;
    // Sprites queued before the clear must be drawn before it, or they would appear on top of the
    // cleared picture.
    flushSprites();
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f}; // alpha 0, unlike the OpenGL program's 1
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

// The rectangle is also kept in scissorRect, from which beginFrame sets it on the next list;
// before init that is all that happens.
void Renderer::scissor(int left, int top, int right, int bottom) {
    flushSprites();
    scissorRect = {left, top, right, bottom};
    if (!commandList)
        return;
    D3D12_RECT rect = {left, top, right, bottom};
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
    // Has to be the last command of the list, as a back buffer must be in the present state when
    // Present is called.
    transitionBackBuffer(D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    commandList->Close();
    // The uploads finish before the frame's drawing starts. The first flush also makes the fence,
    // which every later frame waits on: a program without uploads gets it at its first endFrame.
    if (uploadsPending || !fence) {
        uploadsPending = false;
        flushUploads();
    }
    ID3D12CommandList* lists[] = {commandList};
    commandQueue->ExecuteCommandLists(1, lists);
    if (swapChain->Present(1, 0) == DXGI_ERROR_DEVICE_REMOVED)
        deviceLost = true;
}

// Returns at once when the value has been reached. Otherwise the CPU sleeps on the auto-reset
// event, which rearms itself for the next wait.
void Renderer::waitForFence(uint64_t value) {
    if (fence->GetCompletedValue() < value) {
        fence->SetEventOnCompletion(value, fenceEvent);
        WaitForSingleObject(fenceEvent, INFINITE);
    }
}

// Submits the recorded uploads, blocks until the GPU has finished them and reopens the list. The
// fence is replaced and its numbering restarts, so no fence value may be kept across a call.
void Renderer::flushUploads() {
    if (!uploadCommandList)
        return;
    uploadCommandList->Close();
    ID3D12CommandList* lists[] = {uploadCommandList};
    commandQueue->ExecuteCommandLists(1, lists);
    release(fence);
    if (fenceEvent)
        CloseHandle(fenceEvent);
    device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence));
    // The new fence starts at 0, so the first signal must be higher or the wait would return
    // immediately: 1 is used here, and the next swapBuffers signals 2.
    fenceValue = 1;
    fenceEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    uint64_t value = fenceValue++;
    commandQueue->Signal(fence, value);
    waitForFence(value);
    // Only after the wait: until then the GPU may still read the upload commands and the staging
    // buffers they copy from.
    uploadCommandAllocator->Reset();
    uploadCommandList->Reset(uploadCommandAllocator, nullptr);
    releaseStagingBuffers();
}

// Call after endFrame: the fence signal then lies behind the frame's commands in the queue, and
// Present has already moved the swap chain on to its next buffer.
void Renderer::swapBuffers() {
    if (!commandList)
        return;
    // A program that never uploaded has no fence yet: the flush makes one (and waits).
    if (!fence)
        flushUploads();
    uint64_t value = fenceValue++;
    commandQueue->Signal(fence, value);
    waitForFence(value);
    frameIndex = swapChain->GetCurrentBackBufferIndex();
    frameSwapped = true;
    // A loss during the wait ends it (the fence then reads as complete); nothing else reports it.
    if (device->GetDeviceRemovedReason() != S_OK)
        deviceLost = true;
}

// Waits for the GPU, releases everything and returns the object to its freshly constructed state.
// Each step checks what exists, so it also copes with an init that stopped early.
void Renderer::shutdown() {
    if (commandQueue && fence) {
        uint64_t value = fenceValue++;
        commandQueue->Signal(fence, value);
        waitForFence(value);
    }
    // The lists first: the upload list runs (so that nothing recorded for the device stays pending),
    // the frame's list is closed, since an open list still refers to the resources it recorded.
    if (uploadCommandList)
        flushUploads();
    if (commandList)
        commandList->Close();
    // flushUploads has reopened this list, so it needs closing again.
    if (uploadCommandList)
        uploadCommandList->Close();
    release(commandList);
    release(uploadCommandList);
    release(commandAllocator);
    release(uploadCommandAllocator);
    releaseStagingBuffers();
    spriteRuns.destroy();
    spriteArrays.destroy();
    // The loop releases through copies, so the stale pointers stay in the container until the
    // assignment below discards them.
    for (ID3D12Resource* resource : vertexResources)
        if (resource)
            resource->Release();
    for (ID3D12Resource* resource : indexResources)
        if (resource)
            resource->Release();
    for (TextureSlot& slot : textureSlots)
        release(slot.resource);
    for (ID3D12DescriptorHeap*& heap : samplerHeaps)
        release(heap);
    for (ID3D12Resource*& target : renderTargets)
        release(target);
    if (constantBuffer && constantBufferCpu)
        constantBuffer->Unmap(0, nullptr);
    release(constantBuffer);
    release(fence);
    if (fenceEvent)
        CloseHandle(fenceEvent);
    release(depthBuffer);
    release(openingPicture);
    release(cbvSrvHeap);
    release(rtvHeap);
    release(dsvHeap);
    release(rootSignature);
    release(swapChain);
    release(commandQueue);
    release(device);
    // The assignment wipes all members, so the registered callbacks are moved out and put back to
    // survive it.
    std::vector<RegisteredFunction> callbacks = std::move(frameCallbacks);
    *this = Renderer();
    frameCallbacks = std::move(callbacks);
    for (int& sampler : boundSamplers)
        sampler = -1;
    // These statics lie outside the object and the assignment does not reach them; left set,
    // enableDepthTest would bind a shader belonging to the released device.
    Shader::bound = nullptr;
    for (Texture*& texture : Texture::bound)
        texture = nullptr;
}
