// Committed resources: buffers on default, upload and readback heaps (upload and readback ones stay
// mapped for their whole life) and 2D textures on the default heap; copyable footprints; the image
// layout that stands for each resource state.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>

using namespace d3d12vk;

// Division rather than a bit mask, so the alignment need not be a power of two, only non-zero. 257
// at 256 gives 512 / 256 * 256 = 512; a value already on a multiple stays, and 0 stays 0.
static uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Counts levels down to 1 by 1. The longer side decides: for 256 by 64 the loop runs until 256 >>
// 9 is 0 and returns 9, though the height has run out two levels before. A 1 by 1 texture has one
// level.
static uint32_t fullMipChain(uint64_t width, uint32_t height) {
    uint32_t levels = 1;
    while ((width >> levels) > 0 || (height >> levels) > 0)
        ++levels;
    return levels;
}

// The switch compares the whole state value instead of testing single bits, so a combination gets
// a specific layout only if it is listed here. enterInitialLayout relies on it for the layout a
// new image starts in.
VkImageLayout d3d12vk::layoutForState(D3D12_RESOURCE_STATES state) {
    const int shaderRead = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
    switch (int(state)) {
    case D3D12_RESOURCE_STATE_RENDER_TARGET: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case D3D12_RESOURCE_STATE_DEPTH_WRITE: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    // The read-only depth layout allows both depth testing and sampling, so these combinations
    // with shader reads can share it.
    case D3D12_RESOURCE_STATE_DEPTH_READ:
    case D3D12_RESOURCE_STATE_DEPTH_READ | shaderRead:
    case D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE:
        return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE:
    case D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE:
    case shaderRead: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case D3D12_RESOURCE_STATE_COPY_DEST: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case D3D12_RESOURCE_STATE_COPY_SOURCE: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    default: return VK_IMAGE_LAYOUT_GENERAL; // common, present, generic read and other mixtures
    }
}

// The gate in front of createResource: the builders below rely on what is checked here and do not
// check again. A buffer is decided before the heap type is looked at, so it may be on any heap
// that the caller lets through, while a texture must be on the default heap.
static bool validDesc(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heapType) {
    if (desc.SampleDesc.Count != 1 || desc.DepthOrArraySize < 1)
        return false;
    // Direct3D 12 describes a buffer as one row of bytes: Width is the size, the other dimensions
    // and the mip count are 1, and there is no format.
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER)
        return desc.DepthOrArraySize == 1 && desc.Width > 0 && desc.Height == 1 && desc.MipLevels == 1 &&
               desc.Format == DXGI_FORMAT_UNKNOWN &&
               !(desc.Flags & (D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL));
    if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || heapType != D3D12_HEAP_TYPE_DEFAULT)
        return false;
    // 16384 is the largest side of a 2D texture on feature level 11_0.
    if (desc.Width < 1 || desc.Width > 16384 || desc.Height < 1 || desc.Height > 16384 || desc.DepthOrArraySize > 2048)
        return false;
    // A mip count of 0 passes here, as it asks for the full chain; buildImage puts the real number
    // in its place. For 256 by 64, 9 levels pass and 10 are refused.
    if (desc.MipLevels > fullMipChain(desc.Width, desc.Height))
        return false;
    VkFormat format = vulkanFormat(desc.Format);
    if (format == VK_FORMAT_UNDEFINED)
        return false;
    // Attachment flags must fit the kind of format: depth-stencil use needs a depth format, render
    // target use a colour one. A depth format with neither flag is accepted.
    bool depth = isDepthFormat(format);
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) && !depth)
        return false;
    if ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) && depth)
        return false;
    return true;
}

// ---- Translation: what Vulkan object and memory a description asks for ----

namespace {

// Memory a resource needs and prefers on its heap.
struct MemoryWish {
    // These defaults serve the default heap and images in optimal tiling: nothing is demanded,
    // device-local memory is only a preference.
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
};

// The heap types differ in who touches the memory. The choice made here decides whether Map and
// Unmap have cache work to do, through the coherent flag that allocateMemory records.
MemoryWish memoryFor(D3D12_HEAP_TYPE heapType) {
    MemoryWish wish;
    if (heapType == D3D12_HEAP_TYPE_UPLOAD) {
        // Coherence is demanded for upload memory, so what the CPU writes needs no flush, and
        // Unmap has nothing to do for it.
        wish.required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        wish.preferred = wish.required;
    } else if (heapType == D3D12_HEAP_TYPE_READBACK) {
        // Only visibility is demanded here. Cached memory makes CPU reads fast but may come
        // without coherence, and then Map invalidates before the CPU reads.
        wish.required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        wish.preferred = wish.required | VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    return wish;
}

// A buffer's description does not tell what it will be bound as, so every buffer gets the copy,
// vertex, index and uniform usages from the start; Vulkan does not let usage be added later.
VkBufferCreateInfo bufferInfoFor(const D3D12_RESOURCE_DESC& desc) {
    VkBufferCreateInfo info = vkInit<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = desc.Width;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                 VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    return info;
}

// desc with its mip count already resolved; features of its format in the image's tiling, for whether
// it can be sampled.
VkImageCreateInfo imageInfoFor(const D3D12_RESOURCE_DESC& desc, VkFormat format, VkImageTiling tiling,
                               VkFormatFeatureFlags features) {
    // The narrowing of Width to 32 bits loses nothing, since validDesc limits it to 16384.
    // DepthOrArraySize becomes the layer count, as only 2D textures get this far.
    VkImageCreateInfo info = vkInit<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {uint32_t(desc.Width), desc.Height, 1};
    info.mipLevels = desc.MipLevels;
    info.arrayLayers = desc.DepthOrArraySize;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = tiling;
    info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Sampling is the default in Direct3D 12 unless the description denies it, but Vulkan refuses
    // the usage for a format that cannot be sampled in this tiling, so both have to agree.
    if (!(desc.Flags & D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE) && (features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
        info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return info;
}

// ---- Construction ----

bool buildBuffer(VulkanDevice& vk, ResourceImpl& resource, VkMemoryRequirements* requirements) {
    // The stored description reports row-major for a buffer, whatever the caller's description
    // said.
    resource.desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    VkBufferCreateInfo info = bufferInfoFor(resource.desc);
    if (vkCreateBuffer(vk.device, &info, nullptr, &resource.buffer) != VK_SUCCESS)
        return false;
    vkGetBufferMemoryRequirements(vk.device, resource.buffer, requirements);
    return true;
}

// Whether the device makes a linear image of that description (limits included, which are often
// narrower than for optimal tiling).
bool linearImageSupported(VulkanDevice& vk, const VkImageCreateInfo& info) {
    // Vulkan promises little for linear images beyond one mip level and one layer, so anything
    // larger goes to optimal tiling without asking.
    if (info.mipLevels != 1 || info.arrayLayers != 1)
        return false;
    VkImageFormatProperties limits;
    // The query includes the usage flags, so a format that is linear for copies but not, say, as a
    // render target is turned down here and not at vkCreateImage.
    if (vkGetPhysicalDeviceImageFormatProperties(vk.physical, info.format, info.imageType, VK_IMAGE_TILING_LINEAR,
                                                 info.usage, info.flags, &limits) != VK_SUCCESS)
        return false;
    return info.extent.width <= limits.maxExtent.width && info.extent.height <= limits.maxExtent.height;
}

// Linear when hostReadable and the device can; tells which in `linear`.
bool buildImage(VulkanDevice& vk, ResourceImpl& resource, VkMemoryRequirements* requirements, bool hostReadable,
                bool& linear) {
    D3D12_RESOURCE_DESC& desc = resource.desc;
    // The resolved count is written back into the resource's own description, because range()
    // divides by it to split a subresource index; a 0 left there would divide by zero.
    if (desc.MipLevels == 0)
        desc.MipLevels = UINT16(fullMipChain(desc.Width, desc.Height));
    resource.format = vulkanFormat(desc.Format);
    // A depth format gets the depth aspect alone, and every range made by range() carries the
    // aspect chosen here.
    resource.aspect = isDepthFormat(resource.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    VkFormatProperties features;
    vkGetPhysicalDeviceFormatProperties(vk.physical, resource.format, &features);
    // The create info is first made for linear tiling, since linearImageSupported needs its usage
    // flags. Falling back means building it anew, not just changing the tiling: whether the format
    // can be sampled may differ between the two.
    VkImageCreateInfo info = imageInfoFor(desc, resource.format, VK_IMAGE_TILING_LINEAR, features.linearTilingFeatures);
    linear = hostReadable && resource.aspect == VK_IMAGE_ASPECT_COLOR_BIT && linearImageSupported(vk, info);
    if (!linear)
        info = imageInfoFor(desc, resource.format, VK_IMAGE_TILING_OPTIMAL, features.optimalTilingFeatures);
    if (vkCreateImage(vk.device, &info, nullptr, &resource.image) != VK_SUCCESS)
        return false;
    vkGetImageMemoryRequirements(vk.device, resource.image, requirements);
    return true;
}

// Needs the requirements of the buffer or image already created. On failure resource.memory stays
// unallocated and the destructor cleans up the rest.
bool allocateMemory(VulkanDevice& vk, ResourceImpl& resource, const VkMemoryRequirements& requirements,
                    const MemoryWish& wish) {
    int type = vk.memoryType(requirements.memoryTypeBits, wish.required, wish.preferred);
    VkMemoryAllocateInfo allocate = vkInit<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = uint32_t(type);
    // A negative type means no memory type fits. It is tested first, so the wrapped index in
    // allocate never reaches Vulkan.
    if (type < 0 || vkAllocateMemory(vk.device, &allocate, nullptr, &resource.memory) != VK_SUCCESS) {
        logError("out of memory for a resource of %llu bytes", (unsigned long long)requirements.size);
        return false;
    }
    // Kept for Map and Unmap, which invalidate or flush only when this is false.
    resource.coherent = vk.memory.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    return true;
}

// Contents start undefined, as on Direct3D 12; the image only needs its state's layout.
void enterInitialLayout(VulkanDevice& vk, ResourceImpl& resource, D3D12_RESOURCE_STATES initialState) {
    // The image must have its memory bound before this is recorded. An old layout of undefined
    // lets Vulkan drop the contents, and as nothing came before, the barrier waits for no earlier
    // stage or access, but every later command waits for it.
    VkImageMemoryBarrier barrier = vkInit<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    barrier.newLayout = layoutForState(initialState);
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = resource.image;
    barrier.subresourceRange = resource.range(D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    vkCmdPipelineBarrier(vk.initCommands(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
    // Remembers which batch of start-up commands mentions the image, so that the destructor can
    // wait for that batch before destroying it.
    resource.initNumber = vk.initNumber();
}

} // namespace

// Shared path for all resources: check the description, create the Vulkan object, allocate what it
// requires, bind, then map or move to the first layout. Each step needs the one before. On success
// the caller gets one reference in *out; on failure *out is null.
HRESULT DeviceImpl::createResource(D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& descIn,
                                   D3D12_RESOURCE_STATES initialState, ResourceImpl** out, bool hostReadable) {
    *out = nullptr;
    if (!validDesc(descIn, heapType)) {
        logError("unsupported resource description (dimension %d, %llu by %u, format %d, heap %d)",
                 int(descIn.Dimension), (unsigned long long)descIn.Width, descIn.Height, int(descIn.Format),
                 int(heapType));
        return E_INVALIDARG;
    }
    auto* resource = new ResourceImpl();
    // The count goes from 1 to 2 with the Ref and back to 1 with the Release, so the Ref is the
    // only owner. The device is set before the first early return because the destructor reaches
    // Vulkan through it.
    Ref<ResourceImpl> owner(resource); // ends it on every early return
    resource->Release();
    resource->device = this;
    resource->desc = descIn;
    resource->heapType = heapType;
    const bool isBuffer = descIn.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    VkMemoryRequirements requirements;
    bool linear = false;
    if (!(isBuffer ? buildBuffer(*vk, *resource, &requirements)
                   : buildImage(*vk, *resource, &requirements, hostReadable, linear)))
        return E_OUTOFMEMORY;
    // An image starts with the device-local preference; a linear one is then moved to the readback
    // wish, because it has to be mappable for its pixels to be read in place.
    MemoryWish wish = isBuffer ? memoryFor(heapType) : MemoryWish{};
    if (linear)
        wish = memoryFor(D3D12_HEAP_TYPE_READBACK);
    if (!allocateMemory(*vk, *resource, requirements, wish))
        return E_OUTOFMEMORY;

    VkDevice d = vk->device;
    if (isBuffer) {
        vkBindBufferMemory(d, resource->buffer, resource->memory, 0);
        // Default-heap buffers are not mapped, and Map refuses a resource without a mapping.
        if (heapType != D3D12_HEAP_TYPE_DEFAULT) {
            void* pointer = nullptr;
            vkMapMemory(d, resource->memory, 0, VK_WHOLE_SIZE, 0, &pointer);
            resource->mapped = static_cast<uint8_t*>(pointer);
        }
        // Addresses are handed out by the layer from a counter that only grows, so the address of
        // a destroyed buffer is not given out again. A buffer of 70000 bytes moves the counter on
        // by 131072.
        resource->address = nextAddress;
        nextAddress += alignUp(descIn.Width, 0x10000); // 64 KiB apart, as placed buffers are
        // The map holds no reference, otherwise a buffer could never end; its destructor takes the
        // entry out.
        buffersByAddress[resource->address] = resource;
    } else {
        vkBindImageMemory(d, resource->image, resource->memory, 0);
        enterInitialLayout(*vk, *resource, initialState);
        if (linear) {
            void* pointer = nullptr;
            // Failure to map is not fatal: the texture is returned all the same, without
            // hostPixels being set. Success sets hostPixels and not mapped, so Map still refuses
            // the texture.
            if (vkMapMemory(d, resource->memory, 0, VK_WHOLE_SIZE, 0, &pointer) == VK_SUCCESS) {
                const VkImageSubresource first = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
                VkSubresourceLayout layout;
                // The driver chooses where the pixels start and how far apart rows are; the pitch
                // can be more than width times pixel size, so readers must step by hostRowPitch.
                vkGetImageSubresourceLayout(d, resource->image, &first, &layout);
                resource->hostPixels = static_cast<const uint8_t*>(pointer) + layout.offset;
                resource->hostRowPitch = layout.rowPitch;
            }
        }
    }
    resource->AddRef(); // for the caller; the local owner lets go below
    *out = resource;
    return S_OK;
}

// Custom heaps are refused: only the three standard types have a memory wish. The optimized clear
// value is only a hint and is ignored.
HRESULT DeviceImpl::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS heapFlags,
                                            const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initialState,
                                            const D3D12_CLEAR_VALUE*, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (!heap || !desc)
        return E_INVALIDARG;
    if (heap->Type != D3D12_HEAP_TYPE_DEFAULT && heap->Type != D3D12_HEAP_TYPE_UPLOAD &&
        heap->Type != D3D12_HEAP_TYPE_READBACK)
        return E_INVALIDARG;
    ResourceImpl* resource = nullptr;
    HRESULT hr = createResource(heap->Type, *desc, initialState, &resource);
    if (FAILED(hr))
        return hr;
    // Kept only to be reported back by GetHeapProperties in this file; the flags do not influence
    // the allocation.
    resource->heapFlags = heapFlags;
    return handOver(resource, riid, out);
}

// Also runs on half-built resources when createResource gives up early, so each handle is tested
// by itself. The buffer or image goes before the memory it is bound to, and freeing the memory
// also ends its mapping.
ResourceImpl::~ResourceImpl() {
    VkDevice d = device->vk->device;
    if (buffer) {
        device->buffersByAddress.erase(address);
        vkDestroyBuffer(d, buffer, nullptr);
    }
    if (image) {
        // The program cannot know of the layer's own start-up commands: they must be done first.
        if (initNumber)
            device->vk->finishInit(initNumber);
        vkDestroyImage(d, image, nullptr);
    }
    if (memory)
        vkFreeMemory(d, memory, nullptr);
}

// Gives out the mapping made at creation, so repeated calls return the same pointer. It is the
// start of the buffer even if readRange begins further in.
HRESULT ResourceImpl::Map(UINT subresource, const D3D12_RANGE* readRange, void** data) {
    if (!mapped || subresource != 0)
        return E_INVALIDARG;
    // No range means the CPU may read everything; an empty one, such as {0, 0}, promises that it
    // reads nothing, which saves the invalidation.
    bool reads = !readRange || readRange->End > readRange->Begin;
    if (!coherent && reads) {
        VkMappedMemoryRange range = vkInit<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        range.memory = memory;
        // The whole allocation, because a partial range would have to be rounded to the device's
        // non-coherent atom size.
        range.size = VK_WHOLE_SIZE;
        vkInvalidateMappedMemoryRanges(device->vk->device, 1, &range);
    }
    if (data)
        *data = mapped;
    return S_OK;
}

// The memory stays mapped; what remains of the call is making CPU writes visible to the GPU. As in
// Map, no range counts as everything and an empty range as nothing written.
void ResourceImpl::Unmap(UINT, const D3D12_RANGE* writtenRange) {
    bool wrote = !writtenRange || writtenRange->End > writtenRange->Begin;
    if (mapped && !coherent && wrote) {
        VkMappedMemoryRange range = vkInit<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        range.memory = memory;
        range.size = VK_WHOLE_SIZE;
        vkFlushMappedMemoryRanges(device->vk->device, 1, &range);
    }
}

// Page property and memory pool are reported as unknown, which is what Direct3D 12 uses for the
// standard heap types; both node masks name the single node.
HRESULT ResourceImpl::GetHeapProperties(D3D12_HEAP_PROPERTIES* properties, D3D12_HEAP_FLAGS* flags) {
    if (properties)
        *properties = {heapType, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    if (flags)
        *flags = heapFlags;
    return S_OK;
}

// Direct3D 12 numbers subresources mip by mip within a layer, then layer by layer. With 5 mips,
// subresource 7 is mip 7 % 5 = 2 of layer 7 / 5 = 1.
VkImageSubresourceRange ResourceImpl::range(UINT subresource) const {
    if (subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES)
        return {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    uint32_t mips = desc.MipLevels;
    return {aspect, subresource % mips, 1, subresource / mips, 1};
}

// Lays the subresources out one after another as they would be in a buffer for copying. Each
// output array is optional. On an unusable description only totalBytes is written, so a caller
// must look there for the failure.
void DeviceImpl::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
                                       D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* numRows, UINT64* rowSizes,
                                       UINT64* totalBytes) {
    if (totalBytes)
        *totalBytes = UINT64(-1); // what an unusable description gets
    if (!desc)
        return;
    if (desc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        if (first != 0 || count != 1)
            return;
        // Only the pitch is rounded up; row size and total remain the exact width. For 300 bytes
        // the pitch is 512 and the total 300.
        if (layouts)
            layouts[0] = {baseOffset,
                          {DXGI_FORMAT_UNKNOWN, UINT(desc->Width), 1, 1,
                           UINT(alignUp(desc->Width, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))}};
        if (numRows)
            numRows[0] = 1;
        if (rowSizes)
            rowSizes[0] = desc->Width;
        if (totalBytes)
            *totalBytes = desc->Width;
        return;
    }
    uint32_t bytes = formatBytes(desc->Format);
    uint32_t mips = desc->MipLevels ? desc->MipLevels : fullMipChain(desc->Width, desc->Height);
    uint32_t subresources = mips * std::max<uint32_t>(1, desc->DepthOrArraySize);
    // The sum is made in 64 bits so that a large first plus count cannot wrap round and pass. A
    // format without a known pixel size is refused as well.
    if (bytes == 0 || uint64_t(first) + count > subresources)
        return;
    uint64_t end = 0;
    for (UINT i = 0; i < count; ++i) {
        uint32_t mip = (first + i) % mips;
        uint32_t width = std::max<uint32_t>(1, uint32_t(desc->Width >> mip));
        uint32_t height = std::max<uint32_t>(1, desc->Height >> mip);
        uint64_t rowSize = uint64_t(width) * bytes;
        uint64_t pitch = alignUp(rowSize, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT);
        // Offsets are aligned relative to baseOffset, which is added as it is. At 4 bytes per
        // pixel, a 100 by 50 mip ends at 25488, so the next one starts at 25600.
        uint64_t offset = alignUp(end, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
        if (layouts)
            layouts[i] = {baseOffset + offset, {desc->Format, width, height, 1, UINT(pitch)}};
        if (numRows)
            numRows[i] = height;
        if (rowSizes)
            rowSizes[i] = rowSize;
        // The last row counts without its padding. For 100 by 50 at 4 bytes: pitch 512, row 400,
        // so 512 * 49 + 400 = 25488.
        end = offset + pitch * (height - 1) + rowSize;
    }
    if (totalBytes)
        *totalBytes = end;
}

// Adds up the resources as if placed one behind the other, each rounded up to 64 KiB. Buffers of
// 100 and 70000 bytes give 65536, then 135536 rounded up to 196608. With a count of 0 the size is
// 0.
D3D12_RESOURCE_ALLOCATION_INFO DeviceImpl::GetResourceAllocationInfo(UINT, UINT count,
                                                                     const D3D12_RESOURCE_DESC* descs) {
    constexpr UINT64 alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    D3D12_RESOURCE_ALLOCATION_INFO info = {0, alignment};
    for (UINT i = 0; i < count; ++i) {
        const D3D12_RESOURCE_DESC& desc = descs[i];
        UINT64 bytes = desc.Width;
        if (desc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER) {
            const uint32_t mips = desc.MipLevels ? desc.MipLevels : fullMipChain(desc.Width, desc.Height);
            // Only the total is wanted, so the arrays are left out. An unusable description leaves
            // the all-ones value in bytes, and the test below turns that into a failure of the
            // whole call, whatever was added up before.
            GetCopyableFootprints(&desc, 0, mips * std::max<UINT>(1, desc.DepthOrArraySize), 0, nullptr, nullptr,
                                  nullptr, &bytes);
        }
        if (bytes == UINT64(-1))
            return {UINT64(-1), alignment}; // what an invalid description gets
        info.SizeInBytes = alignUp(info.SizeInBytes + bytes, alignment);
    }
    return info;
}
