// Whole-resource copies: every level of a texture, every byte of a buffer. Copies between resources
// that differ are refused, and the list goes on.
#include "tests/d3d12/D3D12Fixture.h"

namespace {

// Textures are filled from computed byte patterns, copied on the fixture's list and read back to
// be compared with the same patterns. filled() runs its upload before returning, so a test starts
// with finished textures in the copy-source state and moves only the destination to copy-dest and
// back. readPixels and readLevel1 both execute what the list holds, so the recorded copies run at
// the first read.
constexpr UINT width = 8, height = 4;

// Level `level` of a two-level texture, each byte from seed.
std::vector<uint8_t> pattern(UINT level, uint8_t seed) {
    std::vector<uint8_t> bytes(size_t(width >> level) * (height >> level) * 4);
    // Values wrap at 256. With seed 3, level 0 starts 3, 8, 13 and level 1 starts 43, 48, 53, so
    // swapped levels show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(seed + 5 * i + 40 * level);
    return bytes;
}

class D3D12CopyResource : public D3D12Test {
protected:
    // A two-level RGBA8 texture holding pattern(level, seed), left in the copy-source state.
    ID3D12Resource* filled(uint8_t seed, UINT w = width) {
        ID3D12Resource* made =
            texture(w, height, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COPY_DEST);
        std::vector<uint8_t> levels[2] = {pattern(0, seed), pattern(1, seed)};
        D3D12_SUBRESOURCE_DATA data[2];
        // The pattern is sized for the full width; a texture of width 4 reads only the first 64 of
        // level 0's 128 bytes, in rows of 16.
        for (UINT level = 0; level < 2; ++level)
            data[level] = {levels[level].data(), LONG_PTR((w >> level) * 4), LONG_PTR(levels[level].size())};
        ID3D12Resource* staging =
            buffer(D3D12_HEAP_TYPE_UPLOAD, GetRequiredIntermediateSize(made, 0, 2), D3D12_RESOURCE_STATE_GENERIC_READ);
        UpdateSubresources(list, made, staging, 0, 0, 2, data);
        barrier(made, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
        execute();
        // The GPU reads staging while the list runs, so it can go only after execute() has waited.
        staging->Release();
        return made;
    }

    // Level 1 of a texture in the copy-source state.
    std::vector<uint8_t> readLevel1(ID3D12Resource* source) {
        D3D12_RESOURCE_DESC desc = source->GetDesc();
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint;
        // Asks for level 1 alone, at offset 0 of the readback buffer.
        device->GetCopyableFootprints(&desc, 1, 1, 0, &footprint, nullptr, nullptr, nullptr);
        ID3D12Resource* readback = buffer(D3D12_HEAP_TYPE_READBACK, 1024, D3D12_RESOURCE_STATE_COPY_DEST);
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = source;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        from.SubresourceIndex = 1;
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = readback;
        to.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        to.PlacedFootprint = footprint;
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        execute();
        std::vector<uint8_t> bytes;
        uint8_t* mapped = nullptr;
        EXPECT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped)), S_OK);
        // Rows in the buffer are padded to a 256-byte pitch. Only the 16 bytes of texels in each
        // are kept, which gives the 32 packed bytes of pattern(1, seed).
        for (UINT y = 0; y < footprint.Footprint.Height; ++y) {
            const uint8_t* row = mapped + y * footprint.Footprint.RowPitch;
            bytes.insert(bytes.end(), row, row + footprint.Footprint.Width * 4);
        }
        readback->Unmap(0, nullptr);
        readback->Release();
        return bytes;
    }
};

TEST_F(D3D12CopyResource, ATextureIsCopiedWithEveryLevel) {
    ID3D12Resource* source = filled(3);
    ID3D12Resource* copy = filled(100);
    barrier(copy, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
    list->CopyResource(copy, source);
    barrier(copy, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    EXPECT_EQ(readPixels(copy), pattern(0, 3));
    EXPECT_EQ(readLevel1(copy), pattern(1, 3));
    source->Release();
    copy->Release();
}

TEST_F(D3D12CopyResource, CopiesBetweenUnlikeResourcesAreRefused) {
    ID3D12Resource* kept = filled(100);
    // Differs from kept in width only: 4 by 4, with the same format and level count.
    ID3D12Resource* narrower = filled(3, width / 2);
    ID3D12Resource* bytes = buffer(D3D12_HEAP_TYPE_DEFAULT, width * height * 4, D3D12_RESOURCE_STATE_COPY_SOURCE);
    barrier(kept, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_COPY_DEST);
    list->CopyResource(kept, narrower);
    list->CopyResource(kept, bytes);
    list->CopyResource(kept, kept);
    list->CopyResource(kept, nullptr);
    barrier(kept, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // readPixels closes the list and expects S_OK, so this also fails if a refusal spoiled the
    // list.
    EXPECT_EQ(readPixels(kept), pattern(0, 100)) << "a refused copy wrote something";
    for (ID3D12Resource* r : {kept, narrower, bytes})
        r->Release();
}

} // namespace
