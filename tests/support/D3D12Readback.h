#pragma once
// What a Direct3D test reads back: level 0 of a texture or back buffer, copied through a readback
// buffer on the given queue and waited for. Rows come tightly packed, in the resource's own row order,
// with its own bytes per pixel (1 for R8_UNORM, else 4). The resource goes from `state` to copy-source
// and back; no barrier when it is in the copy-source state already.
#include "engine/d3d12_on_vulkan/Dxgi.h"

#include <directx/d3dx12.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <vector>

struct D3D12Pixels {
    int width = 0, height = 0;
    uint32_t bytesPerPixel = 4;
    std::vector<uint8_t> bytes;
};

inline D3D12_RESOURCE_BARRIER readbackBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                              D3D12_RESOURCE_STATES after) {
    return CD3DX12_RESOURCE_BARRIER::Transition(resource, before, after);
}

inline D3D12Pixels readD3D12Pixels(ID3D12Device* device, ID3D12CommandQueue* queue, ID3D12Resource* source,
                                   D3D12_RESOURCE_STATES state) {
    using Microsoft::WRL::ComPtr;
    D3D12Pixels pixels;
    const D3D12_RESOURCE_DESC desc = source->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
    UINT64 total = 0;
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_READBACK);
    const CD3DX12_RESOURCE_DESC bufferDesc = CD3DX12_RESOURCE_DESC::Buffer(total);
    ComPtr<ID3D12Resource> readback;
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> list;
    ComPtr<ID3D12Fence> done;
    if (device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &bufferDesc, D3D12_RESOURCE_STATE_COPY_DEST,
                                        nullptr, IID_PPV_ARGS(&readback)) != S_OK ||
        device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&allocator)) != S_OK ||
        device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr, IID_PPV_ARGS(&list)) !=
            S_OK ||
        device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&done)) != S_OK)
        return pixels;
    pixels.width = int(desc.Width);
    pixels.height = int(desc.Height);
    pixels.bytesPerPixel = desc.Format == DXGI_FORMAT_R8_UNORM ? 1 : 4;
    const bool moves = state != D3D12_RESOURCE_STATE_COPY_SOURCE;
    if (moves) {
        const D3D12_RESOURCE_BARRIER toCopy = readbackBarrier(source, state, D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->ResourceBarrier(1, &toCopy);
    }
    const CD3DX12_TEXTURE_COPY_LOCATION to(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION from(source, 0);
    list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    if (moves) {
        const D3D12_RESOURCE_BARRIER back = readbackBarrier(source, D3D12_RESOURCE_STATE_COPY_SOURCE, state);
        list->ResourceBarrier(1, &back);
    }
    list->Close();
    ID3D12CommandList* lists[] = {list.Get()};
    queue->ExecuteCommandLists(1, lists);
    queue->Signal(done.Get(), 1);
    done->SetEventOnCompletion(1, nullptr); // a null event blocks until the value is reached

    const size_t rowBytes = size_t(pixels.width) * pixels.bytesPerPixel;
    pixels.bytes.resize(rowBytes * size_t(pixels.height));
    uint8_t* mapped = nullptr;
    if (readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) == S_OK && mapped) {
        for (int y = 0; y < pixels.height; ++y) {
            const uint8_t* row = mapped + size_t(y) * footprint.Footprint.RowPitch;
            std::copy(row, row + rowBytes, pixels.bytes.begin() + ptrdiff_t(size_t(y) * rowBytes));
        }
        const D3D12_RANGE nothing = {0, 0};
        readback->Unmap(0, &nothing);
    }
    return pixels;
}
