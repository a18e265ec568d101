// ID3D12Device::CheckFeatureSupport for the basic queries: options, architecture, feature levels,
// shader model, root signature version, format support and virtual address bits. What a device of
// the layer offers follows from what it implements, not from the Vulkan driver's wider abilities,
// except for formats, which also need the driver's support.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>
#include <string>

using namespace d3d12vk;

namespace {

// Null unless size is exactly that of T, so a structure that is too small or too large is refused
// before a field is touched. Callers turn the null into E_INVALIDARG.
template <class T> T* featureData(void* data, UINT size) {
    return data && size == sizeof(T) ? static_cast<T*>(data) : nullptr;
}

// The uses of a format the layer offers: texture, render target, depth buffer, vertex element and
// (R16_UINT and R32_UINT) index.
D3D12_FEATURE_DATA_FORMAT_SUPPORT formatSupport(VkPhysicalDevice physical, DXGI_FORMAT format) {
    // Starts as no support at all, which is also the answer for a format that leaves early below.
    // Support2 is never raised from NONE.
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
    VkFormat vkFormat = vulkanFormat(format);
    if (vkFormat == VK_FORMAT_UNDEFINED || format == DXGI_FORMAT_R32_TYPELESS)
        return support;
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(physical, vkFormat, &properties);
    // Image uses are judged by optimal tiling only. A format the driver supports just for linear
    // images gains no image flags here.
    const VkFormatFeatureFlags image = properties.optimalTilingFeatures;
    int flags = 0;
    // Depth formats get no shader-load, sample or mip flags, even where the driver could sample
    // them.
    if (isDepthFormat(vkFormat)) {
        if (image & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL;
    } else {
        if (image & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_TEXTURE2D | D3D12_FORMAT_SUPPORT1_SHADER_LOAD | D3D12_FORMAT_SUPPORT1_MIP;
        // Filtering is a separate ability from loading: an integer format such as R32_UINT can be
        // loaded in a shader but not filtered linearly, so it ends up without SHADER_SAMPLE.
        if (image & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE;
        if (image & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
        if (image & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_BLENDABLE;
        if (properties.bufferFeatures & VK_FORMAT_FEATURE_VERTEX_BUFFER_BIT)
            flags |= D3D12_FORMAT_SUPPORT1_IA_VERTEX_BUFFER;
        // Vulkan has no format feature bit for index buffers, so these two formats get the flag
        // whatever the driver reports.
        if (format == DXGI_FORMAT_R32_UINT || format == DXGI_FORMAT_R16_UINT)
            flags |= D3D12_FORMAT_SUPPORT1_IA_INDEX_BUFFER;
    }
    // Must come after the other tests: a format without a single use has to stay at zero, since
    // CheckFeatureSupport reads that as unsupported.
    if (flags)
        flags |= D3D12_FORMAT_SUPPORT1_BUFFER;
    support.Support1 = D3D12_FORMAT_SUPPORT1(flags);
    return support;
}

} // namespace

// The structure at data is often both question and answer: NodeIndex, the requested levels,
// SampleCount and Format are read from it before the result is written back.
HRESULT DeviceImpl::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) {
    switch (feature) {
    case D3D12_FEATURE_D3D12_OPTIONS: {
        auto* options = featureData<D3D12_FEATURE_DATA_D3D12_OPTIONS>(data, size);
        if (!options)
            return E_INVALIDARG;
        *options = {};
        // The structure has just been zeroed, so every option not set here reads as absent or
        // zero.
        options->ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_1;
        options->ResourceHeapTier = D3D12_RESOURCE_HEAP_TIER_1;
        options->MaxGPUVirtualAddressBitsPerResource = 32;
        return S_OK;
    }
    case D3D12_FEATURE_ARCHITECTURE: {
        auto* architecture = featureData<D3D12_FEATURE_DATA_ARCHITECTURE>(data, size);
        // Node 0 is the only one, in line with GetNodeCount, which returns 1.
        if (!architecture || architecture->NodeIndex != 0)
            return E_INVALIDARG;
        bool unified = vk->properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ||
                       vk->properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
        architecture->TileBasedRenderer = FALSE;
        architecture->UMA = unified;
        // Coherence is claimed for CPU devices only. An integrated GPU therefore reports UMA
        // without CacheCoherentUMA, and a discrete one reports neither.
        architecture->CacheCoherentUMA = vk->properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
        return S_OK;
    }
    case D3D12_FEATURE_FEATURE_LEVELS: {
        auto* levels = featureData<D3D12_FEATURE_DATA_FEATURE_LEVELS>(data, size);
        if (!levels || !levels->pFeatureLevelsRequested)
            return E_INVALIDARG;
        // Zero stands for no match. Requests of 11_0, 12_1 and 12_0 give 12_0 in whatever order
        // they come; 12_1 alone leaves zero, still with S_OK.
        levels->MaxSupportedFeatureLevel = D3D_FEATURE_LEVEL(0);
        for (UINT i = 0; i < levels->NumFeatureLevels; ++i) {
            D3D_FEATURE_LEVEL level = levels->pFeatureLevelsRequested[i];
            if (level <= D3D_FEATURE_LEVEL_12_0 && level > levels->MaxSupportedFeatureLevel)
                levels->MaxSupportedFeatureLevel = level;
        }
        return S_OK;
    }
    case D3D12_FEATURE_SHADER_MODEL: {
        auto* model = featureData<D3D12_FEATURE_DATA_SHADER_MODEL>(data, size);
        if (!model)
            return E_INVALIDARG;
        // The caller passes in the highest model it knows, and the answer never exceeds it: 6_0
        // comes back as 5_1, while a lower request is unchanged.
        model->HighestShaderModel = std::min(model->HighestShaderModel, D3D_SHADER_MODEL_5_1);
        return S_OK;
    }
    case D3D12_FEATURE_ROOT_SIGNATURE: {
        auto* root = featureData<D3D12_FEATURE_DATA_ROOT_SIGNATURE>(data, size);
        if (!root)
            return E_INVALIDARG;
        root->HighestVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
        return S_OK;
    }
    case D3D12_FEATURE_FORMAT_SUPPORT: {
        auto* format = featureData<D3D12_FEATURE_DATA_FORMAT_SUPPORT>(data, size);
        if (!format)
            return E_INVALIDARG;
        *format = formatSupport(vk->physical, format->Format);
        // The structure is filled in on failure too, with Support1 at NONE.
        return format->Support1 == D3D12_FORMAT_SUPPORT1_NONE ? E_FAIL : S_OK;
    }
    case D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS: {
        auto* levels = featureData<D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS>(data, size);
        if (!levels)
            return E_INVALIDARG;
        // One sample only: the layer makes no multisampled resources.
        levels->NumQualityLevels = levels->SampleCount == 1 && formatSupport(vk->physical, levels->Format).Support1;
        // Zero levels is an answer, not an error: a SampleCount of 4 gives 0 with S_OK, and a
        // SampleCount of 1 gives one level if the format has any use.
        return S_OK;
    }
    case D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT: {
        auto* address = featureData<D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT>(data, size);
        if (!address)
            return E_INVALIDARG;
        // Same limit as in the D3D12_OPTIONS answer; the two have to agree.
        address->MaxGPUVirtualAddressBitsPerResource = 32;
        address->MaxGPUVirtualAddressBitsPerProcess = 48;
        return S_OK;
    }
    default: {
        // The query's number goes into the name, so that the message tells which feature was asked
        // for. The caller's data is left untouched.
        std::string method = "ID3D12Device::CheckFeatureSupport(" + std::to_string(int(feature)) + ")";
        return unsupported(method.c_str());
    }
    }
}
