#pragma once
// Counts what a frame of the Direct3D renderer shades, for the benchmarks: the samples that passed
// (an occlusion query) and the pixel shader's invocations (pipeline statistics), both around all of
// the frame's drawing. Off unless enabled: the queries end and restart the implicit render passes
// of the frame's command list, which costs a little.
#include "engine/d3d12_on_vulkan/Dxgi.h" // first: the Windows types the others use

#include <directx/d3d12.h>
#include <wrl/client.h>

#include <cstdint>

class FrameStatistics {
public:
    struct Counts {
        uint64_t samplesPassed = 0;
        uint64_t fragmentInvocations = 0;
    };

    bool enabled = false;
    bool failed = false; // the device has no such queries: counting stays off
    Microsoft::WRL::ComPtr<ID3D12QueryHeap> occlusion, statistics;
    Microsoft::WRL::ComPtr<ID3D12Resource> results; // readback: the occlusion count, then the statistics
    bool pending = false;                           // the last frame's list resolved into `results`
    bool begun = false;                             // this frame's list has the queries begun

    // At the start of a frame's drawing, on its open list.
    void begin(ID3D12Device* device, ID3D12GraphicsCommandList* list);
    // Before the list closes.
    void end(ID3D12GraphicsCommandList* list);
    // The counts of the last frame, once the queue has run it; false when it counted nothing.
    bool read(Counts& counts);
    // Forgets the device's objects.
    void reset();
    bool create(ID3D12Device* device);
};
