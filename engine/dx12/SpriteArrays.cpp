/*
 * Keeps CPU copies of sprite textures' mip chains as layers grouped by size, and builds one GPU
 * texture array per group from them on demand. update stores the pixels, notes group and layer in
 * the texture itself and marks the group dirty. use, needed before a run draws from the group,
 * then uploads the whole array and writes its view. A group's index stays the same until destroy,
 * because textures and descriptors refer to groups by it. releaseRetired has to wait until the GPU
 * has finished the draws that read the replaced arrays.
 */
#include "engine/dx12/SpriteArrays.h"

#include "engine/assets/Image.h"
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Texture.h"
#include "engine/batching/SpriteLayers.h"

#include <algorithm>
#include <cstring>

static uint32_t nextGeneration = 0;

// Level k of the layer is level k of the image beside its mirror image: the image's own levels, as
// a chain made of the doubled picture would blur across the seam. Levels the narrow image does not
// have are made from its last one, doubled.
static void mirroredChain(const uint8_t* chain, uint32_t width, uint32_t height, uint8_t* out, uint32_t levels) {
    // Called without pixels, the generator serves here only for the level count it leaves in
    // ownLevels.
    unsigned ownLevels = 1;
    Image::GenerateMipsSoftware8bitsPerChannel(nullptr, width, height, ownLevels, 4, true);
    const std::vector<size_t> from = Image::mipLevelOffsets(size_t(width) * height * 4, ownLevels);
    const std::vector<size_t> to = Image::mipLevelOffsets(size_t(width) * 2 * height * 4, levels);
    for (uint32_t level = 0; level < ownLevels && level < levels; ++level) {
        const uint32_t w = width >> level, h = height >> level;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* texel = chain + from[level] + (size_t(y) * w + x) * 4;
                // With w = 32, texel 0 goes to columns 0 and 63 and texel 31 to columns 31 and 32,
                // so both sides of the seam hold the same colour.
                uint8_t* row = out + to[level] + size_t(y) * 2 * w * 4;
                std::memcpy(row + size_t(x) * 4, texel, 4);
                std::memcpy(row + size_t(2 * w - 1 - x) * 4, texel, 4);
            }
    }
    if (levels <= ownLevels)
        return;
    // The last level both chains share is already doubled in out, so it becomes level 0 of a
    // second, smaller chain.
    const uint32_t last = ownLevels - 1, w = (width >> last) * 2, h = height >> last;
    std::vector<uint8_t> rest(std::max<size_t>(2 * size_t(w) * h * 4, Image::mipChainBytes(w, h, 4)));
    std::memcpy(rest.data(), out + to[last], size_t(w) * h * 4);
    unsigned restLevels = 1;
    Image::GenerateMipsSoftware8bitsPerChannel(rest.data(), w, h, restLevels, 4, true);
    const std::vector<size_t> restOffsets = Image::mipLevelOffsets(size_t(w) * h * 4, restLevels);
    // Starts at 1 because level 0 of rest is what out already holds at last. Level k of rest is
    // level last + k of the layer, and the loop ends with whichever chain is shorter.
    for (uint32_t k = 1; k < restLevels && last + k < levels; ++k)
        std::memcpy(out + to[last + k], rest.data() + restOffsets[k], size_t(w >> k) * (h >> k) * 4);
}

SpriteArrays::SpriteArrays() : generation(++nextGeneration) {}

// A texture can carry a group index set by another instance. The generation check makes that read
// as -1, so it is not used as an index into these groups.
int32_t SpriteArrays::groupOf(const Texture& texture) const {
    return texture.arrayGeneration == generation ? texture.arrayGroup : -1;
}

// The group is read before the texture's mark is cleared, and a second call finds -1, so a layer
// does not enter freeLayers twice. The layer keeps its place and its chain in the group, ready for
// another texture to overwrite.
void SpriteArrays::release(Texture& texture) {
    const int32_t group = groupOf(texture);
    texture.arrayGroup = -1;
    if (group >= 0)
        groups[size_t(group)].freeLayers.push_back(uint32_t(texture.arrayLayer));
}

// Finds the group of exactly this size and level count, or adds an empty one; -1 once maxGroups
// exist. Adding can move the groups in memory, so a Group reference taken before the call must not
// be used after it.
int32_t SpriteArrays::groupFor(uint32_t width, uint32_t height, uint32_t levels) {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].width == width && groups[i].height == height && groups[i].levels == levels)
            return int32_t(i);
    if (groups.size() >= maxGroups)
        return -1;
    Group& group = groups.emplace_back();
    group.width = width;
    group.height = height;
    group.levels = levels;
    group.chainBytes = Image::mipChainBytes(width, height, 4);
    return int32_t(groups.size() - 1);
}

bool SpriteArrays::update(Texture& texture, std::vector<uint8_t>&& chain) {
    const uint32_t width = texture.width, height = texture.height;
    // A 32 x 128 image gives 32 * 4 == 128, so its layer is 64 x 128.
    const bool wide = width * 4 == height; // stored beside its mirror image
    const uint32_t layerWidth = wide ? width * 2 : width;
    unsigned levels = 1;
    Image::GenerateMipsSoftware8bitsPerChannel(nullptr, layerWidth, height, levels, 4, true);
    const int32_t previous = groupOf(texture);
    const bool complete = !chain.empty() && chain.size() >= Image::mipChainBytes(width, height, 4);
    const int32_t index = complete && width > 0 && height > 0 ? groupFor(layerWidth, height, levels) : -1;
    // A texture that no longer qualifies also gives up its earlier layer, so runs cannot go on
    // drawing its old pixels.
    if (index < 0) {
        release(texture);
        return false;
    }
    Group& group = groups[size_t(index)];
    uint32_t layer = uint32_t(texture.arrayLayer);
    // A texture staying in its group overwrites its own layer. One that changes group frees the
    // old layer first, and ends with none if the new group is full.
    if (previous != index) {
        release(texture);
        if (!chooseLayer(group.freeLayers, group.layers, maxLayers, layer))
            return false;
    }
    // An index equal to the count means a new layer at the end; chains and supports grow with
    // layers so that all three stay in step.
    if (layer == group.layers) {
        group.layers++;
        group.chains.emplace_back();
        group.supports.emplace_back();
    }
    std::vector<uint8_t>& out = group.chains[layer];
    // Has to come before the move below, which empties chain. It measures the image as given, not
    // the doubled layer.
    group.supports[layer] = imageSupport(chain.data(), width, height, size_t(width) * 4);
    if (wide) {
        out.resize(group.chainBytes);
        mirroredChain(chain.data(), width, height, out.data(), levels);
    } else {
        out = std::move(chain); // the texture's own chain, taken over rather than copied
        // Cuts off any bytes beyond the chain, so that each layer of the group has the same size.
        out.resize(group.chainBytes);
    }
    group.dirty = true;
    group.version++;
    texture.arrayGroup = index;
    texture.arrayLayer = int32_t(layer);
    texture.arrayGeneration = generation;
    // In a doubled layer the texture's own u range of 0 to 1 covers only the left half, 0 to 0.5.
    texture.arrayUScale = wide ? 0.5f : 1.0f;
    return true;
}

// Builds a new resource with exactly the current number of layers and fills all of them from the
// CPU chains, including those that did not change. If creation fails, resource stays null and
// writeView skips the group.
void SpriteArrays::upload(Group& group) {
    Renderer& renderer = Renderer::renderer;
    if (group.resource)
        retired.push_back(std::move(group.resource));
    group.resource.Reset();
    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(
        DXGI_FORMAT_R8G8B8A8_UNORM, group.width, group.height, UINT16(group.layers), UINT16(group.levels));
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    if (!renderer.succeeded(renderer.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                                     D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                                     IID_PPV_ARGS(&group.resource)),
                            "CreateCommittedResource (sprite array)"))
        return;
    const UINT subresources = group.layers * group.levels;
    const std::vector<size_t> offsets = Image::mipLevelOffsets(size_t(group.width) * group.height * 4, group.levels);
    std::vector<D3D12_SUBRESOURCE_DATA> data(subresources);
    for (uint32_t layer = 0; layer < group.layers; ++layer)
        for (uint32_t level = 0; level < group.levels; ++level) {
            LONG_PTR rowPitch = LONG_PTR(group.width >> level) * 4;
            // Direct3D numbers subresources level first, then layer: with 7 levels, level 3 of
            // layer 2 is 2 * 7 + 3 = 17. The entries point into the group's chains, which must
            // stay unchanged until uploadTexture returns.
            data[layer * group.levels + level] = {group.chains[layer].data() + offsets[level], rowPitch,
                                                  rowPitch * LONG_PTR(group.height >> level)};
        }
    renderer.uploadTexture(group.resource.Get(), desc, subresources, data.data());
}

// Several updates between two runs cost one upload, since they only set the same flag. An
// unchanged group returns at once and keeps its present view.
void SpriteArrays::use(int32_t index, uint64_t view) {
    Group& group = groups[size_t(index)];
    if (!group.dirty)
        return;
    group.dirty = false;
    upload(group);
    writeView(group, view);
}

void SpriteArrays::writeViews(uint64_t firstView) {
    // A group without a resource is skipped but still takes up its descriptor, so the views after
    // it do not shift.
    for (size_t i = 0; i < groups.size(); ++i)
        writeView(groups[i], firstView + i);
}

void SpriteArrays::writeView(const Group& group, uint64_t view) {
    if (!group.resource)
        return;
    D3D12_SHADER_RESOURCE_VIEW_DESC desc = {};
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // The view spans all levels and all layers from 0, so it has to be written again whenever the
    // array is rebuilt with another layer count.
    desc.Texture2DArray = {0, group.levels, 0, group.layers, 0, 0.0f};
    Renderer& renderer = Renderer::renderer;
    renderer.device->CreateShaderResourceView(group.resource.Get(), &desc, renderer.viewHeapCpuHandle(view));
}

void SpriteArrays::releaseRetired() { retired.clear(); }

void SpriteArrays::destroy() {
    releaseRetired();
    groups.clear();
}
