// Query heaps over Vulkan query pools: occlusion (exact sample counts) and pipeline statistics,
// whose eleven counters Vulkan reports in the order of D3D12_QUERY_DATA_PIPELINE_STATISTICS when all
// of them are asked for. The command list's BeginQuery, EndQuery and ResolveQueryData are in
// CommandList.cpp.
#include "engine/d3d12_on_vulkan/Objects.h"

using namespace d3d12vk;

namespace {

constexpr VkQueryPipelineStatisticFlags allStatistics =
    VK_QUERY_PIPELINE_STATISTIC_INPUT_ASSEMBLY_VERTICES_BIT |
    VK_QUERY_PIPELINE_STATISTIC_INPUT_ASSEMBLY_PRIMITIVES_BIT |
    VK_QUERY_PIPELINE_STATISTIC_VERTEX_SHADER_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_GEOMETRY_SHADER_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_GEOMETRY_SHADER_PRIMITIVES_BIT | VK_QUERY_PIPELINE_STATISTIC_CLIPPING_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT | VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_CONTROL_SHADER_PATCHES_BIT |
    VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_EVALUATION_SHADER_INVOCATIONS_BIT |
    VK_QUERY_PIPELINE_STATISTIC_COMPUTE_SHADER_INVOCATIONS_BIT;

static_assert(sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS) == 11 * sizeof(uint64_t));

} // namespace

HRESULT DeviceImpl::CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (!desc || desc->Count == 0 || (desc->NodeMask & ~1u) != 0)
        return E_INVALIDARG;
    VkQueryPoolCreateInfo info = vkInit<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
    info.queryCount = desc->Count;
    if (desc->Type == D3D12_QUERY_HEAP_TYPE_OCCLUSION && vk->preciseOcclusion) {
        info.queryType = VK_QUERY_TYPE_OCCLUSION;
    } else if (desc->Type == D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS && vk->pipelineStatistics) {
        info.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
        info.pipelineStatistics = allStatistics;
    } else {
        return unsupported("ID3D12Device::CreateQueryHeap of this type");
    }
    auto* heap = new QueryHeapImpl();
    heap->device = this;
    heap->desc = *desc;
    heap->ended.assign(desc->Count, false);
    if (vkCreateQueryPool(vk->device, &info, nullptr, &heap->pool) != VK_SUCCESS) {
        heap->Release();
        return E_OUTOFMEMORY;
    }
    return handOver(heap, riid, out);
}

// Recorded work that uses the pool keeps the heap alive until its allocator is reset after it ran.
QueryHeapImpl::~QueryHeapImpl() {
    if (pool)
        vkDestroyQueryPool(device->vk->device, pool, nullptr);
}

UINT QueryHeapImpl::resultBytes() const {
    return desc.Type == D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS ? UINT(sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS))
                                                                  : UINT(sizeof(uint64_t));
}
