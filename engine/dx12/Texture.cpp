/*
 * Turns an image file or raw pixels into a Direct3D 12 texture that shaders can sample. Loading
 * picks a decoder, widens three-channel pictures to four channels and passes the pixels on to the
 * upload, which takes a view-heap slot, builds the mip chain in memory, creates the resource and
 * records the copy. The same chain then feeds two side records: the note that a picture has one
 * single colour, and its layer in the sprite arrays. Pending sprites are flushed before that layer
 * changes or is given up. Everything goes through the shared Renderer::renderer, whose device and
 * upload list must exist before pixels can reach the GPU.
 */
#include "engine/dx12/Texture.h"

#include "engine/assets/Image.h"
#include "engine/dx12/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// bind checks a unit against the renderer's count but indexes an array sized by the texture's own,
// so the two must stay equal to keep that index in range.
static_assert(Texture::unitCount == Renderer::unitCount, "a unit for every texture register");
Texture* Texture::bound[Texture::unitCount] = {};

Texture::Texture(const char* path) { load(path); }

Texture::~Texture() {
    unloadFromGPU();
    // The units hold plain pointers that own nothing, so a destroyed texture has to be taken out
    // of them here.
    forgetBindings();
}

void Texture::forgetBindings() {
    // One texture may be bound to several units, so the loop goes on after a match.
    for (Texture*& texture : bound)
        if (texture == this)
            texture = nullptr;
}

void Texture::unloadFromGPU() {
    Renderer& renderer = Renderer::renderer;
    if (renderer.spriteArrays.groupOf(*this) >= 0) {
        renderer.flushSprites(); // the pending run may sample the layer that is given up
        renderer.spriteArrays.release(*this);
    }
    // The slot is given back once only: id returns to -1 below, so a repeated call, or the
    // destructor after an explicit unload, stops here. A later upload then takes a new slot.
    if (id == -1)
        return;
    Renderer::renderer.releaseTextureSlot(unsigned(id));
    id = -1;
}

// Blue, green, red rows padded to 4 bytes, as the BMP decoder gives them, to red, green, blue, 255.
static unsigned char* bgrRowsToRgba(const unsigned char* bgr, unsigned width, unsigned height) {
    // Rounds the row length up to a multiple of four: 5 pixels are 15 bytes, (15 + 3) / 4 * 4 =
    // 16, so one padding byte is skipped per row.
    size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    unsigned char* rgba = new unsigned char[size_t(width) * height * 4];
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const unsigned char* in = bgr + y * stride + 3 * x;
            unsigned char* out = rgba + (y * width + x) * 4;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    return rgba;
}

// Widens tightly packed rows, with no padding between them. The caller owns the returned array and
// still has to free the input.
static unsigned char* rgbToRgba(const unsigned char* rgb, size_t pixelCount) {
    unsigned char* rgba = new unsigned char[pixelCount * 4];
    for (size_t i = 0; i < pixelCount; ++i) {
        std::memcpy(rgba + 4 * i, rgb + 3 * i, 3);
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

void Texture::load(const char* path) {
    std::string name = path ? path : "";
    // Decided on the last four characters, case-sensitively: ".PNG" is not a PNG here.
    std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    unsigned char* pixels = nullptr;
    if (ending == ".bmp") {
        unsigned char* bgr = Image::loadBMP24(path, &width, &height);
        bytesPerPixel = 4;
        format = DXGI_FORMAT_R8G8B8A8_UNORM;
        if (bgr)
            pixels = bgrRowsToRgba(bgr, width, height);
        // The converted copy is separate, so the decoder's buffer ends here; after a failed decode
        // this deletes null, which does nothing.
        delete[] bgr;
    } else if (ending == ".png") {
        unsigned channels = 0;
        unsigned char* decoded = Image::loadPNG(path, &width, &height, channels);
        // pixels and decoded name the same buffer from here on. Whoever replaces one must keep the
        // delete at the end of the function from freeing it twice: the rejected case nulls both,
        // the three-channel case frees decoded and leaves pixels with the new copy.
        pixels = decoded;
        if (channels == 4 || channels == 3) {
            bytesPerPixel = 4;
            format = DXGI_FORMAT_R8G8B8A8_UNORM;
        } else if (channels == 1) {
            bytesPerPixel = 1;
            format = DXGI_FORMAT_R8_UNORM;
        }
        // Two channels keep the previous format, which may want more bytes per pixel than the
        // picture has; other bit depths than 8 do not match a byte per channel. Both: no content,
        // rather than reading past the decoded buffer.
        if (decoded && ((channels == 2 && unsigned(bytesPerPixel) > channels) || Image::getPNGBitDepth(path) != 8)) {
            delete[] decoded;
            pixels = decoded = nullptr;
        }
        if (decoded && channels == 3) {
            pixels = rgbToRgba(decoded, size_t(width) * height);
            delete[] decoded;
        }
    } else {
        // No extension, ".b..." other than ".bmp", or any other extension: white-on-black BMP whose
        // red channel doubles as alpha.
        pixels = Image::loadBMP24Font(path, &width, &height);
        bytesPerPixel = 4;
        format = DXGI_FORMAT_B8G8R8A8_UNORM;
    }
    sendToGPU(pixels, ColorMipmapped, MirroredRepeat);
    delete[] pixels;
}

// The wrap mode has no name because it is not used. A texture that already has a slot keeps it, so
// uploading again replaces the content under the same id.
void Texture::sendToGPU(unsigned char* pixels, Type kind, WrapMode) {
    Renderer& renderer = Renderer::renderer;
    if (!renderer.device || !renderer.uploadCommandList)
        return;
    if (id == -1) {
        id = renderer.acquireTextureSlot();
        if (id == -1) {
            std::fprintf(stderr, "Texture: all %d texture slots are taken\n", Renderer::textureSlotCount);
            return;
        }
    }
    // Depth content has no colour to note and cannot be a sprite, so whatever an earlier colour
    // upload left in both records is cleared first.
    if (kind == Depth) {
        updateSpriteLayer({});
        noteOneColour(nullptr, 0);
        uploadDepth();
        return;
    }

    // A picture that could not be decoded still gets a texture: its size (at least one pixel) in
    // transparent black, so that every slot holds a valid, sampleable resource.
    unsigned w = std::max<unsigned>(width, 1), h = std::max<unsigned>(height, 1);
    unsigned bpp = bytesPerPixel == 1 ? 1 : 4;
    size_t levelZero = size_t(w) * h * bpp;
    // The whole chain is allocated at once because the smaller levels are generated in place
    // behind level zero.
    size_t bytes = kind == Color ? levelZero : Image::mipChainBytes(w, h, bpp);
    std::vector<unsigned char> copy(bytes, 0);
    unsigned levels = 1;
    // The comparison fails when a side is 0, since it was raised to 1 above: the source then has
    // no pixels to copy, and the zeroed buffer goes up as a single level.
    if (pixels && w == width && h == height) {
        std::memcpy(copy.data(), pixels, levelZero);
        if (kind == ColorMipmapped)
            Image::GenerateMipsSoftware8bitsPerChannel(copy.data(), w, h, levels, bpp, true);
    }
    const bool layered = pixels && w == width && h == height && kind == ColorMipmapped;
    // The offset at index levels is where one more level would start, which makes it the end of
    // the levels in use. The limit to the buffer size keeps the scan inside the copy.
    noteOneColour(pixels && w == width && h == height ? copy.data() : nullptr,
                  std::min(copy.size(), Image::mipLevelOffsets(levelZero, levels + 1)[levels]));

    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(format, w, h, 1, UINT16(levels));
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    Renderer::TextureSlot& slot = renderer.textureSlots[id];
    slot.resource.Reset();
    // Created as a copy destination, so that the upload can write to it without a transition
    // first.
    if (!renderer.succeeded(renderer.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                                     D3D12_RESOURCE_STATE_COPY_DEST, nullptr,
                                                                     IID_PPV_ARGS(&slot.resource)),
                            "CreateCommittedResource (texture)")) {
        // The layer follows the new picture even when the texture's own resource could not be
        // made; otherwise the sprite arrays would go on showing the old content.
        updateSpriteLayer(layered ? std::move(copy) : std::vector<unsigned char>());
        return;
    }
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = format;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D = {0, levels, 0, 0.0f};
    slot.owner = this;
    slot.viewDesc = view;
    renderer.device->CreateShaderResourceView(slot.resource.Get(), &view, renderer.viewHeapCpuHandle(uint64_t(id)));

    std::vector<size_t> offsets = Image::mipLevelOffsets(levelZero, levels);
    std::vector<D3D12_SUBRESOURCE_DATA> data(levels);
    for (unsigned level = 0; level < levels; ++level) {
        // Rows are tightly packed in the chain. For 64 x 32 at four bytes, level 2 is 16 x 8: a
        // row pitch of 64 bytes and 512 bytes for the level.
        LONG_PTR rowPitch = LONG_PTR(w >> level) * bpp;
        data[level] = {copy.data() + offsets[level], rowPitch, rowPitch * LONG_PTR(h >> level)};
    }
    renderer.uploadTexture(slot.resource.Get(), desc, levels, data.data());
    updateSpriteLayer(layered ? std::move(copy) : std::vector<unsigned char>()); // after the upload has read it
}

// Compares each texel with the first one and stops at the first difference. One-channel formats
// and null content are never noted; a single texel counts as one colour.
void Texture::noteOneColour(const unsigned char* chain, size_t bytes) {
    const bool fourChannels = format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
    oneColourKnown = chain && fourChannels && bytesPerPixel == 4 && bytes >= 4;
    for (size_t i = 4; oneColourKnown && i < bytes; i += 4)
        oneColourKnown = std::memcmp(chain + i, chain, 4) == 0;
    if (!oneColourKnown)
        return;
    // The note is kept in RGBA order whatever the format: BGRA bytes 10, 20, 30, 255 are stored as
    // 30, 20, 10, 255.
    const bool bgra = format == DXGI_FORMAT_B8G8R8A8_UNORM;
    oneColourTexel[0] = chain[bgra ? 2 : 0];
    oneColourTexel[1] = chain[1];
    oneColourTexel[2] = chain[bgra ? 0 : 2];
    oneColourTexel[3] = chain[3];
}

// Mipmapped RGBA pictures get (or keep) a layer of the sprite arrays; any other content gives it up.
void Texture::updateSpriteLayer(std::vector<unsigned char>&& chain) {
    Renderer& renderer = Renderer::renderer;
    const bool layered = !chain.empty() && format == DXGI_FORMAT_R8G8B8A8_UNORM && bytesPerPixel == 4;
    // With no layer to gain or to lose, return before the flush, which would needlessly cut the
    // current sprite run in two. Font pictures are BGRA and so do not qualify for a layer.
    if (!layered && renderer.spriteArrays.groupOf(*this) < 0)
        return;
    renderer.flushSprites(); // the pending run still shows the layer's old content
    if (layered)
        renderer.spriteArrays.update(*this, std::move(chain));
    else
        renderer.spriteArrays.release(*this);
}

// A depth texture: storage that a depth pass may write, read through an R32_FLOAT view. It has no
// pixels to upload; it becomes readable by the pixel shader with the next upload flush.
bool Texture::uploadDepth() {
    Renderer& renderer = Renderer::renderer;
    unsigned w = std::max<unsigned>(width, 1), h = std::max<unsigned>(height, 1);
    // Typeless storage lets the same memory be written as D32_FLOAT depth and read as R32_FLOAT
    // colour; a resource typed as depth could not have the second view.
    const CD3DX12_RESOURCE_DESC desc = CD3DX12_RESOURCE_DESC::Tex2D(DXGI_FORMAT_R32_TYPELESS, w, h, 1, 1, 1, 0,
                                                                    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    const CD3DX12_HEAP_PROPERTIES heap(D3D12_HEAP_TYPE_DEFAULT);
    Renderer::TextureSlot& slot = renderer.textureSlots[id];
    slot.resource.Reset();
    // The clear value needs a concrete depth format, not the typeless one. Clearing to the same
    // 1.0 later is the fast case.
    const CD3DX12_CLEAR_VALUE clearValue(DXGI_FORMAT_D32_FLOAT, 1.0f, 0);
    if (!renderer.succeeded(renderer.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                                     D3D12_RESOURCE_STATE_DEPTH_WRITE, &clearValue,
                                                                     IID_PPV_ARGS(&slot.resource)),
                            "CreateCommittedResource (depth texture)"))
        return false;
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R32_FLOAT;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D = {0, 1, 0, 0.0f};
    slot.owner = this;
    slot.viewDesc = view;
    renderer.device->CreateShaderResourceView(slot.resource.Get(), &view, renderer.viewHeapCpuHandle(uint64_t(id)));
    const CD3DX12_RESOURCE_BARRIER barrier = CD3DX12_RESOURCE_BARRIER::Transition(
        slot.resource.Get(), D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    renderer.uploadCommandList->ResourceBarrier(1, &barrier);
    // This path does not go through uploadTexture, so the barrier just recorded has to be
    // announced here for the next flush to submit it.
    renderer.uploadsPending = true;
    return true;
}

void Texture::bind(int unit) {
    Renderer& renderer = Renderer::renderer;
    if (unit < 0 || unit >= Renderer::unitCount || !renderer.commandList)
        return;
    // Each unit has two root parameters, the view at 2 * unit + 1 and the sampler at 2 * unit + 2:
    // unit 0 uses 1 and 2, unit 5 uses 11 and 12. Without a slot the view set earlier stays.
    if (id >= 0)
        renderer.commandList->SetGraphicsRootDescriptorTable(UINT(2 * unit + 1),
                                                             renderer.viewHeapGpuHandle(uint64_t(id)));
    if (sampler < 0 || sampler >= Renderer::samplerCount) // heaps beyond the eight hold no sampler
        sampler = 0;
    if (sampler != Renderer::boundSamplers[unit]) {
        // SetDescriptorHeaps replaces the whole set, so the view heap is named again along with
        // the sampler heap; leaving it out would unbind it.
        ID3D12DescriptorHeap* heaps[2] = {renderer.cbvSrvHeap.Get(), renderer.samplerHeaps[sampler].Get()};
        renderer.commandList->SetDescriptorHeaps(2, heaps);
        renderer.commandList->SetGraphicsRootDescriptorTable(
            UINT(2 * unit + 2), renderer.samplerHeaps[sampler]->GetGPUDescriptorHandleForHeapStart());
        Renderer::boundSamplers[unit] = sampler;
    }
    bound[unit] = this;
}

void Texture::smooth(bool enable) {
    Renderer& renderer = Renderer::renderer;
    // Works on a copy of the current description, so everything but the filter carries over to the
    // search. The new index takes effect at the next bind.
    D3D12_SAMPLER_DESC desc = renderer.samplerDescs[sampler];
    desc.Filter = enable ? D3D12_FILTER_MIN_MAG_MIP_LINEAR : D3D12_FILTER_MIN_MAG_MIP_POINT;
    sampler = renderer.findSampler(desc);
}
