// Two-dimensional texture arrays: every layer and level takes its own upload (far more subresources
// than a single texture's mip chain), and copies out of one subresource read that one.
#include "tests/d3d12/D3D12Fixture.h"

#include <cstring>

namespace {

using D3D12TextureArrays = D3D12Test;

constexpr UINT side = 4, levels = 3, layers = 20; // 60 subresources
// Subresources run level by level within a layer, so index % levels is the level and index /
// levels the layer. The highest index, 59, fills with 7 + 3 * 59 = 184, which still fits a byte,
// so no two subresources share a value and a mixed-up copy shows.
constexpr UINT subresources = levels * layers;

// Value of every byte of subresource i.
uint8_t fill(UINT i) { return uint8_t(7 + 3 * i); }

// Uploads the 60 subresources in one call, copies three of them into a readback buffer and
// compares their bytes with fill().
TEST_F(D3D12TextureArrays, EachLayerAndLevelHoldsItsOwnUpload) {
    D3D12_HEAP_PROPERTIES local = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                   1, 1};
    D3D12_RESOURCE_DESC desc = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                0,
                                side,
                                side,
                                UINT16(layers),
                                UINT16(levels),
                                DXGI_FORMAT_R8G8B8A8_UNORM,
                                {1, 0},
                                D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                D3D12_RESOURCE_FLAG_NONE};
    ID3D12Resource* array = nullptr;
    // Created as a copy destination because the upload is its first use; the barrier further down
    // names this same state as its starting point.
    ASSERT_EQ(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                              nullptr, IID_PPV_ARGS(&array)),
              S_OK);
    // Owns the bytes that data points into, so it must stay alive and unresized until
    // UpdateSubresources has copied them into staging.
    std::vector<std::vector<uint8_t>> pixels(subresources);
    std::vector<D3D12_SUBRESOURCE_DATA> data(subresources);
    for (UINT i = 0; i < subresources; ++i) {
        // Levels 0, 1 and 2 are 4, 2 and 1 texels wide; with four bytes a texel they take 64, 16
        // and 4 bytes.
        const UINT width = side >> (i % levels);
        pixels[i].assign(size_t(width) * width * 4, fill(i));
        // The source rows are tightly packed, 16 bytes at level 0; UpdateSubresources spreads them
        // to the wider row pitch that a buffer copy needs.
        data[i] = {pixels[i].data(), LONG_PTR(width * 4), LONG_PTR(width * width * 4)};
    }
    // Counts the row padding and the alignment between subresources, so it is larger than the sum
    // of the pixel vectors.
    const UINT64 bytes = GetRequiredIntermediateSize(array, 0, subresources);
    ASSERT_GT(bytes, 0u);
    ID3D12Resource* staging = buffer(D3D12_HEAP_TYPE_UPLOAD, bytes, D3D12_RESOURCE_STATE_GENERIC_READ);
    // Returns 0 on failure and the required size on success, hence the comparison with bytes. The
    // texture copies are merely recorded here, so staging has to live until the list has run.
    ASSERT_EQ(UpdateSubresources(list, array, staging, 0, 0, subresources, data.data()), bytes);
    barrier(array, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);

    // Back through a readback buffer: the first, a middle and the last subresource.
    const UINT picked[] = {0, 13 * levels + 1, subresources - 1};
    // The picks are indices 0, 40 (layer 13, level 1) and 59 (layer 19, level 2). A slot of 1024
    // bytes holds the largest, four rows of 256, and is a multiple of the 512-byte placement
    // alignment.
    ID3D12Resource* readback = buffer(D3D12_HEAP_TYPE_READBACK, 3 * 1024, D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprints[3];
    for (int k = 0; k < 3; ++k) {
        // The base offset k * 1024 comes back in footprints[k].Offset, so the same footprint
        // serves the copy and the later reads.
        device->GetCopyableFootprints(&desc, picked[k], 1, UINT64(k) * 1024, &footprints[k], nullptr, nullptr, nullptr);
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = array;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        from.SubresourceIndex = picked[k];
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = readback;
        to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        to.PlacedFootprint = footprints[k];
        // A null box copies the whole subresource.
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    }
    // The upload, the barrier and the copies have to run before the readback buffer is mapped.
    execute();
    uint8_t* mapped = nullptr;
    ASSERT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
    for (int k = 0; k < 3; ++k) {
        const UINT width = side >> (picked[k] % levels);
        EXPECT_EQ(footprints[k].Footprint.Width, width) << "subresource " << picked[k];
        // Rows lie RowPitch apart, and the padding after width * 4 bytes is not compared. For
        // index 40, two rows of 8 bytes start at 1024 and 1280, and each byte must be 7 + 3 * 40 =
        // 127.
        for (UINT y = 0; y < width; ++y)
            for (UINT x = 0; x < width * 4; ++x)
                ASSERT_EQ(mapped[footprints[k].Offset + y * footprints[k].Footprint.RowPitch + x], fill(picked[k]))
                    << "subresource " << picked[k] << ", row " << y;
    }
    readback->Unmap(0, nullptr);
    for (ID3D12Resource* r : {array, staging, readback})
        r->Release();
}

// Tries two descriptions that creation must reject, then a copy whose source index is out of
// range.
TEST_F(D3D12TextureArrays, LayersBeyondTheArrayAreRefused) {
    D3D12_HEAP_PROPERTIES local = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                   1, 1};
    // Direct3D 12 allows at most 2048 layers in a 2D texture array, so 2049 is the first count
    // refused.
    D3D12_RESOURCE_DESC desc = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                0,
                                side,
                                side,
                                2049,
                                1,
                                DXGI_FORMAT_R8G8B8A8_UNORM,
                                {1, 0},
                                D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                D3D12_RESOURCE_FLAG_NONE};
    ID3D12Resource* resource = nullptr;
    EXPECT_EQ(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr,
                                              IID_PPV_ARGS(&resource)),
              E_INVALIDARG)
        << "more layers than an array may have";
    // A copy, so that local still describes the default heap for the texture created below.
    D3D12_HEAP_PROPERTIES upload = local;
    upload.Type = D3D12_HEAP_TYPE_UPLOAD;
    // A buffer must have an array size of 1; the 2 here is the one field that breaks the rules for
    // buffers.
    D3D12_RESOURCE_DESC buffers = {
        D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1, 2, 1, DXGI_FORMAT_UNKNOWN, {1, 0}, D3D12_TEXTURE_LAYOUT_ROW_MAJOR,
        D3D12_RESOURCE_FLAG_NONE};
    EXPECT_EQ(device->CreateCommittedResource(&upload, D3D12_HEAP_FLAG_NONE, &buffers,
                                              D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, IID_PPV_ARGS(&resource)),
              E_INVALIDARG)
        << "an array of buffers";
    // A copy from a layer the texture does not have records nothing.
    desc.DepthOrArraySize = 2;
    ASSERT_EQ(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                              nullptr, IID_PPV_ARGS(&resource)),
              S_OK);
    ID3D12Resource* readback = buffer(D3D12_HEAP_TYPE_READBACK, 1024, D3D12_RESOURCE_STATE_COPY_DEST);
    D3D12_TEXTURE_COPY_LOCATION from = {};
    from.pResource = resource;
    from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    // Two layers of one level give subresources 0 and 1, so 2 is the first index past the end.
    from.SubresourceIndex = 2;
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = readback;
    to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    // The destination is valid: four rows of 256 bytes fill the 1024-byte buffer exactly, which
    // leaves the source index as the sole error.
    to.PlacedFootprint = {0, {DXGI_FORMAT_R8G8B8A8_UNORM, side, side, 1, 256}};
    list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    execute();
    for (ID3D12Resource* r : {resource, readback})
        r->Release();
}

} // namespace
