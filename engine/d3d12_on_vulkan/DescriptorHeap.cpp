// Descriptor heaps and the views and samplers written into them. A heap is an array of our own
// descriptor records; the Vulkan image views and samplers a record needs are made when the view is
// written and shared with the command lists that push them.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>

using namespace d3d12vk;

// Runs when the last shared_ptr to the view goes, so overwriting one copy of a descriptor does not
// destroy a view that another copy still uses. The device pointer is read before either handle is
// tested, so whoever makes a ViewObject must set device, even for one without view or sampler.
ViewObject::~ViewObject() {
    VkDevice d = device->vk->device;
    if (view)
        vkDestroyImageView(d, view, nullptr);
    if (sampler)
        vkDestroySampler(d, sampler, nullptr);
}

// Checks the description against the limits of its heap type, then allocates the records as one
// block and registers the block's start address, which is how descriptorAt later finds the heap
// behind a bare handle.
HRESULT DeviceImpl::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    // Refusing an empty heap also ensures that records.data() below is the address of a real
    // element and so a unique key.
    if (!desc || desc->NumDescriptors == 0)
        return E_INVALIDARG;
    bool visible = desc->Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    switch (desc->Type) {
    case D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV:
        if (desc->NumDescriptors > 1000000) // the smallest resource-binding tier's limit
            return E_INVALIDARG;
        break;
    case D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER:
        if (desc->NumDescriptors > 2048)
            return E_INVALIDARG;
        break;
    case D3D12_DESCRIPTOR_HEAP_TYPE_RTV:
    case D3D12_DESCRIPTOR_HEAP_TYPE_DSV:
        // Direct3D 12 has no shader-visible heaps of these two types. 4096 descriptors pass, 4097
        // do not.
        if (visible || desc->NumDescriptors > 4096)
            return E_INVALIDARG;
        break;
    default: return E_INVALIDARG;
    }
    auto* heap = new DescriptorHeapImpl();
    heap->device = this;
    heap->desc = *desc;
    // The vector must keep this size for the heap's whole life: descriptor handles are addresses
    // of its elements, and growing it could move them and leave a stale key in heaps.
    heap->records.resize(desc->NumDescriptors);
    heaps[reinterpret_cast<uintptr_t>(heap->records.data())] = heap;
    return handOver(heap, riid, out);
}

// Recomputes the key CreateDescriptorHeap registered; the body runs before the members are
// destroyed, so records.data() still gives the same address.
DescriptorHeapImpl::~DescriptorHeapImpl() { device->heaps.erase(reinterpret_cast<uintptr_t>(records.data())); }

// Writes a buffer range into the record. No Vulkan view is made: the record keeps the VkBuffer,
// offset and size. It is cleared before the checks, so a rejected write leaves it empty instead of
// keeping the view it had.
void DeviceImpl::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE dest) {
    Descriptor* record = descriptorAt(dest.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, false);
    if (!record)
        return;
    *record = Descriptor();
    if (!desc)
        return; // a null descriptor
    VkDeviceSize offset = 0;
    // For a buffer of 1024 bytes at address 0x10000, a view at 0x10200 gets offset 512. With 512
    // bytes it ends at 1024 and fits; with 768 it would end at 1280 and is refused.
    ResourceImpl* buffer = bufferAt(desc->BufferLocation, &offset);
    // 256 bytes is the placement and size granularity of constant buffers; 65536 their largest size.
    if (!buffer || desc->SizeInBytes == 0 || desc->SizeInBytes % 256 != 0 || desc->BufferLocation % 256 != 0 ||
        desc->SizeInBytes > 65536 || offset + desc->SizeInBytes > buffer->desc.Width) {
        logError("constant-buffer view at %#llx of %u bytes is outside every buffer or misaligned",
                 (unsigned long long)desc->BufferLocation, desc->SizeInBytes);
        return;
    }
    record->kind = Descriptor::ConstantBuffer;
    record->object = std::make_shared<ViewObject>();
    record->object->device = this;
    record->object->resource = buffer;
    record->buffer = buffer->buffer;
    record->offset = offset;
    record->size = desc->SizeInBytes;
}

// Gives null alike for a null pointer, an object that is not a ResourceImpl and a buffer, which
// has no image, so callers need just one test.
static ResourceImpl* textureOf(ID3D12Resource* resource) {
    auto* r = dynamic_cast<ResourceImpl*>(resource);
    return r && r->image ? r : nullptr;
}

// The mapping packs three bits per component, red lowest. The default mapping 0x1688 yields 0, 1,
// 2 and 3 for components 0 to 3, so R, G, B and A stay in place; its bit 12 is not read. 5 means a
// constant one, and 6 and 7 land there too.
static VkComponentSwizzle swizzle(UINT mapping, int component) {
    switch ((mapping >> (3 * component)) & 7) {
    case 0: return VK_COMPONENT_SWIZZLE_R;
    case 1: return VK_COMPONENT_SWIZZLE_G;
    case 2: return VK_COMPONENT_SWIZZLE_B;
    case 3: return VK_COMPONENT_SWIZZLE_A;
    case 4: return VK_COMPONENT_SWIZZLE_ZERO;
    default: return VK_COMPONENT_SWIZZLE_ONE;
    }
}

// Layers: the first layer and how many; an array view when arrayView, else a 2D view of one layer.
struct LayerRange {
    uint32_t first = 0, count = 1;
    bool arrayView = false;
};

// Makes the image view for the shader-resource, render-target and depth-stencil paths. Mips and
// layers go to Vulkan unchecked, so callers validate them first. On null they leave the record
// cleared.
static std::shared_ptr<ViewObject> makeView(DeviceImpl* device, ResourceImpl* texture, uint32_t firstMip, uint32_t mips,
                                            VkComponentMapping components, LayerRange layers = {}) {
    VkImageViewCreateInfo info = vkInit<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = texture->image;
    info.viewType = layers.arrayView ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    info.format = texture->format;
    info.components = components;
    info.subresourceRange = {texture->aspect, firstMip, mips, layers.first, layers.count};
    auto object = std::make_shared<ViewObject>();
    // Set before the view is created, because a failure drops the object and its destructor reads
    // device.
    object->device = device;
    object->resource = texture;
    if (vkCreateImageView(device->vk->device, &info, nullptr, &object->view) != VK_SUCCESS)
        return nullptr;
    return object;
}

// Fills the record in last, after clearing it, so a refused view leaves an empty descriptor. A
// null resource does the same without a message, as that is how a null descriptor is written.
void DeviceImpl::CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE dest) {
    Descriptor* record = descriptorAt(dest.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, false);
    if (!record)
        return;
    *record = Descriptor();
    ResourceImpl* texture = textureOf(resource);
    if (!texture) {
        if (resource)
            logError("shader-resource views of buffers are not supported");
        return;
    }
    uint32_t levels = texture->desc.MipLevels;
    uint32_t first = 0, count = levels;
    // All zero is VK_COMPONENT_SWIZZLE_IDENTITY, so without a description the channels pass
    // through unchanged.
    VkComponentMapping components = {};
    LayerRange layers;
    if (desc) {
        // A depth texture is read through an R32_FLOAT view; every other view keeps the texture's format.
        VkFormat asked = desc->Format == DXGI_FORMAT_R32_FLOAT && isDepthFormat(texture->format)
                             ? texture->format
                             : vulkanFormat(desc->Format);
        const bool array = desc->ViewDimension == D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
        if ((!array && desc->ViewDimension != D3D12_SRV_DIMENSION_TEXTURE2D) || asked != texture->format) {
            logError("shader-resource view of format %d on a texture that has another format", int(desc->Format));
            return;
        }
        // The two descriptions begin alike: most detailed mip, then the mip count.
        first = array ? desc->Texture2DArray.MostDetailedMip : desc->Texture2D.MostDetailedMip;
        UINT asks = array ? desc->Texture2DArray.MipLevels : desc->Texture2D.MipLevels;
        // UINT(-1) asks for all mips from first on: with 10 levels and first 3 the count is 7.
        // Should first exceed levels, the subtraction wraps, but the first >= levels test below
        // rejects that case whatever count holds.
        count = asks == UINT(-1) ? levels - first : asks;
        if (first >= levels || count == 0 || first + count > levels) {
            logError("shader-resource view of mips %u to %u on a texture of %u", first, first + count - 1, levels);
            return;
        }
        if (array) {
            const uint32_t total = texture->desc.DepthOrArraySize;
            layers = {desc->Texture2DArray.FirstArraySlice, desc->Texture2DArray.ArraySize, true};
            // UINT(-1) means the remaining layers: from layer 2 of 6 that is 4. When first is
            // already 6, count stays 4294967295 and the 64-bit sum below exceeds the total; a
            // 32-bit sum would wrap to 5 and pass.
            if (layers.count == UINT(-1) && layers.first < total)
                layers.count = total - layers.first;
            if (layers.count == 0 || uint64_t(layers.first) + layers.count > total) {
                logError("shader-resource view of layers %u and on of a texture of %u", layers.first, total);
                return;
            }
        }
        UINT mapping = desc->Shader4ComponentMapping;
        components = {swizzle(mapping, 0), swizzle(mapping, 1), swizzle(mapping, 2), swizzle(mapping, 3)};
    }
    std::shared_ptr<ViewObject> view = makeView(this, texture, first, count, components, layers);
    if (!view)
        return;
    record->kind = Descriptor::Texture;
    record->object = std::move(view);
}

// The size of one mip of a texture, as a render pass on a view of it needs it.
static VkExtent2D mipExtent(const ResourceImpl& texture, uint32_t mip) {
    // Halves per level with a floor of one: a 256 by 100 texture at mip 7 gives 2 by 1, as 100 >>
    // 7 is 0.
    return {std::max<uint32_t>(1, uint32_t(texture.desc.Width >> mip)),
            std::max<uint32_t>(1, texture.desc.Height >> mip)};
}

// Unlike the shader-resource path, a null resource is reported as an error here. The record also
// takes the format and the size of the chosen mip, which Vulkan offers no way to query from an
// image view.
void DeviceImpl::CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE dest) {
    Descriptor* record = descriptorAt(dest.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, false);
    if (!record)
        return;
    *record = Descriptor();
    ResourceImpl* texture = textureOf(resource);
    if (!texture || !(texture->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)) {
        logError("render-target views need a texture that allows render targets");
        return;
    }
    // Without a description: mip 0 of the first layer, in the texture's own format. With one: a 2D
    // view or one layer of an array view, of one mip, in the texture's format (or UNKNOWN for it).
    uint32_t mip = 0;
    LayerRange layers;
    if (desc) {
        const bool array = desc->ViewDimension == D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        if (array) {
            mip = desc->Texture2DArray.MipSlice;
            // arrayView stays false: one layer is all that is accepted, so a plain 2D view with a
            // base layer is enough.
            layers = {desc->Texture2DArray.FirstArraySlice, desc->Texture2DArray.ArraySize, false};
        } else {
            mip = desc->Texture2D.MipSlice;
        }
        bool planeZero = array ? desc->Texture2DArray.PlaneSlice == 0 : desc->Texture2D.PlaneSlice == 0;
        bool formatMatches = desc->Format == DXGI_FORMAT_UNKNOWN || vulkanFormat(desc->Format) == texture->format;
        // In a texture of 6 layers, slice 5 with ArraySize 1 passes, while slice 6 or ArraySize 2
        // does not. UINT(-1) for the remaining layers is refused too, since count must be exactly
        // 1.
        if ((!array && desc->ViewDimension != D3D12_RTV_DIMENSION_TEXTURE2D) || !formatMatches || !planeZero ||
            mip >= texture->desc.MipLevels || layers.count != 1 || layers.first >= texture->desc.DepthOrArraySize) {
            logError("render-target view: only one mip of one layer of a 2D texture, in its own format");
            return;
        }
    }
    std::shared_ptr<ViewObject> view = makeView(this, texture, mip, 1, {}, layers);
    if (!view)
        return;
    record->kind = Descriptor::RenderTarget;
    record->object = std::move(view);
    record->format = texture->format;
    record->extent = mipExtent(*texture, mip);
}

// Follows the render-target path with a narrower choice: layer 0, one mip, and a description that,
// if given, names D32_FLOAT and a plain 2D view.
void DeviceImpl::CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE dest) {
    Descriptor* record = descriptorAt(dest.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, false);
    if (!record)
        return;
    *record = Descriptor();
    ResourceImpl* texture = textureOf(resource);
    uint32_t mip = desc ? desc->Texture2D.MipSlice : 0;
    if (!texture || !(texture->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) ||
        (desc && (desc->Format != DXGI_FORMAT_D32_FLOAT || desc->ViewDimension != D3D12_DSV_DIMENSION_TEXTURE2D)) ||
        mip >= texture->desc.MipLevels) {
        logError("depth-stencil views need a D32_FLOAT depth texture");
        return;
    }
    std::shared_ptr<ViewObject> view = makeView(this, texture, mip, 1, {});
    if (!view)
        return;
    record->kind = Descriptor::DepthStencil;
    record->object = std::move(view);
    record->format = texture->format;
    record->extent = mipExtent(*texture, mip);
}

static VkSamplerAddressMode addressMode(D3D12_TEXTURE_ADDRESS_MODE mode) {
    switch (mode) {
    case D3D12_TEXTURE_ADDRESS_MODE_MIRROR: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case D3D12_TEXTURE_ADDRESS_MODE_CLAMP: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case D3D12_TEXTURE_ADDRESS_MODE_BORDER: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    }
}

// createSampler calls this for ordinary filters too, where compareEnable is false and Vulkan
// ignores the result. A zeroed comparison function therefore does no harm in landing on the
// default.
VkCompareOp d3d12vk::compareOp(D3D12_COMPARISON_FUNC function) {
    switch (function) {
    case D3D12_COMPARISON_FUNC_LESS: return VK_COMPARE_OP_LESS;
    case D3D12_COMPARISON_FUNC_EQUAL: return VK_COMPARE_OP_EQUAL;
    case D3D12_COMPARISON_FUNC_LESS_EQUAL: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case D3D12_COMPARISON_FUNC_GREATER: return VK_COMPARE_OP_GREATER;
    case D3D12_COMPARISON_FUNC_NOT_EQUAL: return VK_COMPARE_OP_NOT_EQUAL;
    case D3D12_COMPARISON_FUNC_GREATER_EQUAL: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case D3D12_COMPARISON_FUNC_ALWAYS: return VK_COMPARE_OP_ALWAYS;
    default: return VK_COMPARE_OP_NEVER;
    }
}

VkSampler d3d12vk::createSampler(VkDevice device, const D3D12_SAMPLER_DESC& desc) {
    // The filter's bits: 0x1 linear mip, 0x4 linear magnification, 0x10 linear minification,
    // 0x80 comparison. Anisotropic filtering falls back to linear (the feature is not enabled).
    int filter = int(desc.Filter);
    VkSamplerCreateInfo info = vkInit<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    // Bit 0x40 marks anisotropy and selects linear for all three. MIN_LINEAR_MAG_MIP_POINT, 0x10,
    // gives linear minification with nearest magnification and mips; ANISOTROPIC, 0x55, is linear
    // throughout.
    info.magFilter = (filter & 0x4) || (filter & 0x40) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = (filter & 0x10) || (filter & 0x40) ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode =
        (filter & 0x1) || (filter & 0x40) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = addressMode(desc.AddressU);
    info.addressModeV = addressMode(desc.AddressV);
    info.addressModeW = addressMode(desc.AddressW);
    info.mipLodBias = desc.MipLODBias;
    info.compareEnable = (filter & 0x80) ? VK_TRUE : VK_FALSE;
    info.compareOp = compareOp(desc.ComparisonFunc);
    info.minLod = desc.MinLOD;
    info.maxLod = desc.MaxLOD;
    // Vulkan offers three fixed border colours; the nearest of them stands for any other.
    const FLOAT* b = desc.BorderColor;
    // Alpha decides first, then the colour sum against half its maximum of 3: (0.5, 0.5, 0.4, 1)
    // sums to 1.4 and becomes black, (0.5, 0.5, 0.5, 1) reaches 1.5 and becomes white.
    if (b[3] < 0.5f)
        info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    else if (b[0] + b[1] + b[2] < 1.5f)
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    else
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    VkSampler sampler = VK_NULL_HANDLE;
    if (vkCreateSampler(device, &info, nullptr, &sampler) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return sampler;
}

// A null description leaves the record untouched, as that test comes before the clearing; a
// sampler that Vulkan refuses leaves it cleared.
void DeviceImpl::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE dest) {
    Descriptor* record = descriptorAt(dest.ptr, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, false);
    if (!record || !desc)
        return;
    *record = Descriptor();
    auto object = std::make_shared<ViewObject>();
    object->device = this;
    object->sampler = createSampler(vk->device, *desc);
    if (!object->sampler)
        return;
    record->kind = Descriptor::Sampler;
    record->object = std::move(object);
}
