#pragma once
// Copies of the sprite textures in texture arrays, one array per layer size, so that sprites of many
// textures draw in one run. A mipmapped four-channel texture gets a layer with the mip chain its own
// upload made; a 32 x 128 arm image (width a quarter of its height) goes into a layer twice as wide
// beside its mirror image, so that sampling half of it with mirrored repeat reads what the texture
// itself shows. The arrays are built again, as new resources, when their layers changed since the
// last run that drew from them; the replaced ones live until the next frame start.
// Each array's view is descriptor firstView + group of the renderer's view heap.
#include "engine/d3d12_on_vulkan/Dxgi.h" // first: the Windows types and interface ids the others use

#include "engine/batching/SpriteTrim.h"

#include <wrl/client.h>

#include <cstdint>
#include <vector>

class Texture;

class SpriteArrays {
public:
    template <class T> using ComPtr = Microsoft::WRL::ComPtr<T>;
    // Of the texture's own image, in its own size.
    using Support = ImageSupport;
    struct Group {
        uint32_t width = 0, height = 0, levels = 1;
        uint32_t layers = 0;
        size_t chainBytes = 0; // one layer's mip chain, as the mip generator lays it out
        // Per layer, its chain: a layer added or replaced copies only its own.
        std::vector<std::vector<uint8_t>> chains;
        std::vector<Support> supports; // per layer
        std::vector<uint32_t> freeLayers;
        ComPtr<ID3D12Resource> resource;
        bool dirty = false;
        uint32_t version = 0; // counts the changes of pixels
    };
    static constexpr uint32_t maxGroups = 64;   // views the heap keeps for the arrays
    static constexpr uint32_t maxLayers = 2048; // per array

    std::vector<Group> groups;
    std::vector<ComPtr<ID3D12Resource>> retired; // replaced arrays that recorded draws may still read
    uint32_t generation;                         // tells this renderer's layers from an earlier one's

    SpriteArrays();

    // Puts a texture (RGBA, width x height) into a layer: chain holds its level 0 followed by the mip
    // chain the generator made of it (at least mipChainBytes), and becomes the layer's own when the
    // layer is not widened. False (and no layer) when the texture cannot be one (chain empty).
    bool update(Texture& texture, std::vector<uint8_t>&& chain);
    void release(Texture& texture);
    // The texture's group, or -1 when it has no layer of this renderer.
    int32_t groupOf(const Texture& texture) const;
    // Records the upload of a group whose layers changed and writes its view at descriptor view.
    void use(int32_t group, uint64_t view);
    // Writes every built array's view again, into a new heap.
    void writeViews(uint64_t firstView);
    void releaseRetired();
    // Releases every array (device shutdown).
    void destroy();

private:
    int32_t groupFor(uint32_t width, uint32_t height, uint32_t levels);
    void upload(Group& group);
    void writeView(const Group& group, uint64_t view);
};
