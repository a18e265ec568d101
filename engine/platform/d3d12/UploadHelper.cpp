// The sub-resource upload helper: rows are copied on the CPU into the footprint layout the device
// asks for (rows 256-byte aligned, subresources 512-byte aligned), then one copy per subresource is
// recorded from the intermediate buffer to the destination.
#include "engine/platform/d3d12/UploadHelper.h"

#include <cstring>
#include <vector>

namespace {

// Parallel arrays indexed from 0 relative to the first requested subresource, so entry i describes
// subresource first + i. A total of all ones is the value GetCopyableFootprints reports for an
// invalid request.
struct Footprints {
    std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts;
    std::vector<UINT> rows;
    std::vector<UINT64> rowSizes;
    UINT64 total = UINT64(-1);
};

bool footprints(ID3D12Resource* destination, UINT first, UINT count, UINT64 offset, Footprints* out) {
    if (!destination || count == 0)
        return false;
    // GetDevice adds a reference, which is released below once the layout query is done.
    ID3D12Device* device = nullptr;
    if (FAILED(destination->GetDevice(IID_PPV_ARGS(&device))))
        return false;
    out->layouts.resize(count);
    out->rows.resize(count);
    out->rowSizes.resize(count);
    D3D12_RESOURCE_DESC desc = destination->GetDesc();
    device->GetCopyableFootprints(&desc, first, count, offset, out->layouts.data(), out->rows.data(),
                                  out->rowSizes.data(), &out->total);
    device->Release();
    return out->total != UINT64(-1);
}

} // namespace

UINT64 GetRequiredIntermediateSize(ID3D12Resource* destination, UINT firstSubresource, UINT numSubresources) {
    Footprints f;
    return footprints(destination, firstSubresource, numSubresources, 0, &f) ? f.total : 0;
}

UINT64 UpdateSubresources(ID3D12GraphicsCommandList* list, ID3D12Resource* destination, ID3D12Resource* intermediate,
                          UINT64 intermediateOffset, UINT firstSubresource, UINT numSubresources,
                          const D3D12_SUBRESOURCE_DATA* data) {
    Footprints f;
    if (!list || !intermediate || !data ||
        !footprints(destination, firstSubresource, numSubresources, intermediateOffset, &f))
        return 0;
    D3D12_RESOURCE_DESC staging = intermediate->GetDesc();
    // The offset is compared with Width first so that the subtraction cannot wrap: a 65536-byte
    // buffer with offset 512 leaves 65024 bytes for f.total.
    if (staging.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER || intermediateOffset > staging.Width ||
        f.total > staging.Width - intermediateOffset)
        return 0;
    // Every source is checked before Map, so a bad entry late in the array leaves the staging
    // memory untouched and the list without a partial upload.
    for (UINT i = 0; i < numSubresources; ++i)
        if (!data[i].pData || data[i].RowPitch < 0 || UINT64(data[i].RowPitch) < f.rowSizes[i])
            return 0; // rows would overlap or be read from nowhere
    BYTE* mapped = nullptr;
    if (FAILED(intermediate->Map(0, nullptr, reinterpret_cast<void**>(&mapped))))
        return 0;
    for (UINT i = 0; i < numSubresources; ++i) {
        const auto* source = static_cast<const BYTE*>(data[i].pData);
        // The layout offsets already include intermediateOffset, because it was passed as the base
        // offset of the query; adding it here again would shift the data.
        BYTE* target = mapped + f.layouts[i].Offset;
        // Each side steps by its own pitch, but only the row's real bytes are copied. A 100-texel
        // RGBA8 row has 400 bytes and a 512-byte target pitch, so row 2 lands at byte 1024.
        for (UINT row = 0; row < f.rows[i]; ++row)
            std::memcpy(target + UINT64(row) * f.layouts[i].Footprint.RowPitch, source + UINT64(row) * data[i].RowPitch,
                        f.rowSizes[i]);
    }
    intermediate->Unmap(0, nullptr);

    // A buffer has a single subresource whose footprint width is its size in bytes, so one linear
    // copy covers it.
    if (destination->GetDesc().Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        list->CopyBufferRegion(destination, 0, intermediate, f.layouts[0].Offset, f.layouts[0].Footprint.Width);
        return f.total;
    }
    for (UINT i = 0; i < numSubresources; ++i) {
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = destination;
        to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        // Layouts count from 0, while the destination index counts from the resource's first
        // subresource.
        to.SubresourceIndex = firstSubresource + i;
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = intermediate;
        from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        from.PlacedFootprint = f.layouts[i];
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    }
    return f.total;
}
