/*
 * Brackets a frame's drawing with two GPU queries and copies their results into a readback buffer
 * that the CPU maps later. Query heaps and buffer are made on the first counted frame and reused,
 * so a frame's result must be read before a later one overwrites it. Recording, resolving and
 * reading are linked by two flags: begun pairs the queries on one list, pending marks a result not
 * yet read.
 */
#include "engine/dx12/FrameStatistics.h"

#include <cstring>

namespace {

// The 8-byte sample count comes first, then eleven 64-bit counters (88 bytes) from offset 8: 96
// bytes in all.
constexpr UINT64 resultBytes = sizeof(uint64_t) + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS);

} // namespace

bool FrameStatistics::create(ID3D12Device* device) {
    D3D12_QUERY_HEAP_DESC desc = {D3D12_QUERY_HEAP_TYPE_OCCLUSION, 1, 0};
    if (FAILED(device->CreateQueryHeap(&desc, IID_PPV_ARGS(&occlusion))))
        return false;
    desc.Type = D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS;
    if (FAILED(device->CreateQueryHeap(&desc, IID_PPV_ARGS(&statistics))))
        return false;
    D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_READBACK, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                  1, 1};
    D3D12_RESOURCE_DESC buffer = {};
    buffer.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    buffer.Width = resultBytes;
    buffer.Height = 1;
    buffer.DepthOrArraySize = 1;
    buffer.MipLevels = 1;
    buffer.SampleDesc.Count = 1;
    // Readback heap buffers stay in the copy-destination state, which ResolveQueryData needs, so
    // no barrier is recorded.
    buffer.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    return SUCCEEDED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &buffer,
                                                     D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_PPV_ARGS(&results)));
}

void FrameStatistics::begin(ID3D12Device* device, ID3D12GraphicsCommandList* list) {
    begun = false;
    if (!enabled || failed || !device || !list)
        return;
    // The buffer is created last, so a non-null one implies both query heaps exist.
    if (!results && !create(device)) {
        failed = true;
        reset();
        return;
    }
    list->BeginQuery(occlusion.Get(), D3D12_QUERY_TYPE_OCCLUSION, 0);
    list->BeginQuery(statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    begun = true;
}

void FrameStatistics::end(ID3D12GraphicsCommandList* list) {
    if (!begun || !list)
        return;
    begun = false;
    list->EndQuery(occlusion.Get(), D3D12_QUERY_TYPE_OCCLUSION, 0);
    list->EndQuery(statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
    list->ResolveQueryData(occlusion.Get(), D3D12_QUERY_TYPE_OCCLUSION, 0, 1, results.Get(), 0);
    list->ResolveQueryData(statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1, results.Get(),
                           sizeof(uint64_t));
    pending = true;
}

bool FrameStatistics::read(Counts& counts) {
    if (!pending || !results)
        return false;
    // Cleared before mapping: a result is offered once, even if Map fails.
    pending = false;
    void* data = nullptr;
    const D3D12_RANGE range = {0, SIZE_T(resultBytes)};
    if (FAILED(results->Map(0, &range, &data)) || !data)
        return false;
    uint64_t samples = 0;
    D3D12_QUERY_DATA_PIPELINE_STATISTICS pipeline = {};
    std::memcpy(&samples, data, sizeof samples);
    std::memcpy(&pipeline, static_cast<const uint8_t*>(data) + sizeof samples, sizeof pipeline);
    // The empty range tells Unmap that the CPU wrote nothing.
    const D3D12_RANGE nothingWritten = {0, 0};
    results->Unmap(0, &nothingWritten);
    counts.samplesPassed = samples;
    counts.fragmentInvocations = pipeline.PSInvocations;
    return true;
}

void FrameStatistics::reset() {
    occlusion.Reset();
    statistics.Reset();
    results.Reset();
    // The failed flag survives, so begin() does not retry creation every frame.
    pending = begun = false;
}
