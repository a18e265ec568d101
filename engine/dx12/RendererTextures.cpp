// Texture slots of the view heap, the eight fixed samplers and the staging buffers of texture uploads.
#include "engine/dx12/Renderer.h"

#include <cstring>

int Renderer::boundSamplers[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
Microsoft::WRL::ComPtr<ID3D12Resource> Renderer::stagingBuffers[Renderer::stagingCapacity];
int Renderer::stagingBufferCount = 0;

// Sampler i: wrap mode i % 4 (mirror, wrap, clamp, border, in the order of Texture::WrapMode), linear
// filtering for i < 4 and point filtering from 4 on. The descriptions exist from construction on, so
// that Texture::smooth can choose among them before the device does.
void Renderer::fillSamplerDescs() {
    static const D3D12_TEXTURE_ADDRESS_MODE modes[4] = {
        D3D12_TEXTURE_ADDRESS_MODE_MIRROR, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
        D3D12_TEXTURE_ADDRESS_MODE_BORDER};
    for (int i = 0; i < samplerCount; ++i) {
        D3D12_SAMPLER_DESC& s = samplerDescs[i];
        s = {};
        s.Filter = i < 4 ? D3D12_FILTER_MIN_MAG_MIP_LINEAR : D3D12_FILTER_MIN_MAG_MIP_POINT;
        s.AddressU = s.AddressV = s.AddressW = modes[i % 4];
        s.MipLODBias = 0.0f;
        s.MaxAnisotropy = 1;
        s.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        s.MinLOD = 0.0f;
        s.MaxLOD = D3D12_FLOAT32_MAX;
    }
}

// One shader-visible heap per sampler: only one sampler heap can be set at a time.
bool Renderer::createSamplers() {
    fillSamplerDescs();
    const D3D12_DESCRIPTOR_HEAP_DESC desc = {D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 1,
                                             D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, 0};
    for (ComPtr<ID3D12DescriptorHeap>& heap : samplerHeaps)
        if (!heap &&
            !succeeded(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&heap)), "CreateDescriptorHeap (sampler)"))
            return false;
    for (int i = 0; i < samplerCount; ++i)
        device->CreateSampler(&samplerDescs[i], samplerHeaps[i]->GetCPUDescriptorHandleForHeapStart());
    return true;
}

static bool sameSampler(const D3D12_SAMPLER_DESC& a, const D3D12_SAMPLER_DESC& b) {
    return a.Filter == b.Filter && a.AddressU == b.AddressU && a.AddressV == b.AddressV && a.AddressW == b.AddressW &&
           a.MipLODBias == b.MipLODBias && a.MaxAnisotropy == b.MaxAnisotropy && a.ComparisonFunc == b.ComparisonFunc &&
           a.BorderColor[0] == b.BorderColor[0] && a.BorderColor[1] == b.BorderColor[1] &&
           a.BorderColor[2] == b.BorderColor[2] && a.BorderColor[3] == b.BorderColor[3] && a.MinLOD == b.MinLOD &&
           a.MaxLOD == b.MaxLOD;
}

int Renderer::findSampler(const D3D12_SAMPLER_DESC& desc) const {
    for (int i = 0; i < samplerHeapCount; ++i)
        if (sameSampler(samplerDescs[i], desc))
            return i;
    return 0;
}

int Renderer::acquireTextureSlot() {
    if (freeTextureSlots.empty())
        return -1;
    SlotRange& range = freeTextureSlots.front();
    int slot = int(range.first);
    if (range.first == range.last)
        freeTextureSlots.erase(freeTextureSlots.begin());
    else
        range.first++;
    return slot;
}

// The ranges are kept in increasing order and merged when they touch, so that acquireTextureSlot
// always hands out the lowest free slot, a released one included.
void Renderer::releaseTextureSlot(unsigned slot) {
    if (slot >= unsigned(textureSlotCount))
        return;
    textureSlots[slot].owner = nullptr;
    size_t r = 0;
    while (r < freeTextureSlots.size() && freeTextureSlots[r].last < slot)
        ++r;
    if (r < freeTextureSlots.size() && freeTextureSlots[r].first <= slot)
        return; // already free
    freeTextureSlots.insert(freeTextureSlots.begin() + long(r), SlotRange{slot, slot});
    if (r + 1 < freeTextureSlots.size() && freeTextureSlots[r + 1].first == slot + 1) {
        freeTextureSlots[r].last = freeTextureSlots[r + 1].last;
        freeTextureSlots.erase(freeTextureSlots.begin() + long(r + 1));
    }
    if (r > 0 && freeTextureSlots[r - 1].last + 1 == slot) {
        freeTextureSlots[r - 1].last = freeTextureSlots[r].last;
        freeTextureSlots.erase(freeTextureSlots.begin() + long(r));
    }
}

void Renderer::releaseStagingBuffers() {
    for (int i = 0; i < stagingBufferCount; ++i)
        stagingBuffers[i].Reset();
    stagingBufferCount = 0;
}

void Renderer::reserveStagingBuffer() {
    if (stagingBufferCount >= stagingCapacity) {
        uploadsPending = false;
        flushUploads();
    }
}

bool Renderer::uploadTexture(ID3D12Resource* texture, const D3D12_RESOURCE_DESC& desc, UINT count,
                             const D3D12_SUBRESOURCE_DATA* data) {
    UINT64 stagingBytes = 0;
    device->GetCopyableFootprints(&desc, 0, count, 0, nullptr, nullptr, nullptr, &stagingBytes);
    reserveStagingBuffer();
    ComPtr<ID3D12Resource>& staging = stagingBuffers[stagingBufferCount];
    staging = createUploadBuffer(stagingBytes);
    if (!staging)
        return false;
    ++stagingBufferCount;
    // d3dx12's helper maps the staging buffer, copies every row of every level into the footprint
    // layout, unmaps, and records one copy per level; 0 when it could not.
    if (UpdateSubresources(uploadCommandList.Get(), texture, staging.Get(), 0, 0, count, data) == 0)
        return succeeded(E_FAIL, "UpdateSubresources");
    const CD3DX12_RESOURCE_BARRIER barrier = CD3DX12_RESOURCE_BARRIER::Transition(
        texture, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    uploadCommandList->ResourceBarrier(1, &barrier);
    uploadsPending = true;
    return true;
}
