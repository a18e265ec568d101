#pragma once
// One two-dimensional texture of the Direct3D program: a slot of the renderer's view heap (its
// shader-resource view lives at descriptor id), a default-heap resource filled through a staging
// buffer on the upload list, and the index of one of the renderer's eight fixed samplers.
// Three-channel images are widened to four channels with alpha 255; mip chains are made on the
// processor. A texture is sampleable after the next endFrame, which runs the uploads first.
#include "engine/d3d12_on_vulkan/Dxgi.h"
#include "engine/render/RendererContract.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture {
public:
    enum Type { ColorMipmapped = 0, Color = 1, Depth = 2 };
    enum WrapMode { MirroredRepeat = 0, Repeat = 1, ClampToEdge = 2, ClampToBorder = 3 };
    static constexpr int unitCount = 6; // the renderer's registers t0..t5 (Renderer::unitCount)

    int32_t id = -1;     // slot in the renderer's textureSlots; -1 while there is none
    int32_t sampler = 0; // index into the renderer's samplerDescs and samplerHeaps
    uint16_t width = 0;  // in pixels
    uint16_t height = 0; // in pixels
    int32_t bytesPerPixel = 4;
    DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Its copy in the renderer's sprite arrays (SpriteArrays.h): group -1 when it has none.
    int32_t arrayGroup = -1;
    int32_t arrayLayer = 0;
    uint32_t arrayGeneration = 0;
    float arrayUScale = 1; // u of the texture to u of the layer
    // Every texel of every mip level of the last upload is oneColourTexel (RGBA), so that any
    // sampling without a border colour returns exactly it.
    bool oneColourKnown = false;
    uint8_t oneColourTexel[4] = {};

    // Per unit, the texture last bound there.
    static Texture* bound[unitCount];

    Texture() {}
    explicit Texture(const char* path);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Later uploads take one byte per pixel, sampled as red: glyph coverage.
    void useOneChannel() {
        bytesPerPixel = 1;
        format = DXGI_FORMAT_R8_UNORM;
    }
    // Decoder by the path's last four characters, as in the OpenGL program; a file that cannot be
    // decoded gives a texture of the current size with transparent black content.
    void load(const char* path);
    // Uploads width x height pixels of bytesPerPixel bytes in format; null pixels give transparent
    // black content. The wrap mode is not a texture property here (see smooth and the samplers).
    void sendToGPU(unsigned char* pixels, Type kind, WrapMode wrap);
    // Units 0 to 5; others are ignored.
    void bind(int unit);
    // Linear (true) or point (false) sampler of the same address mode. Binds nothing.
    void smooth(bool enable);
    void unloadFromGPU();

private:
    void forgetBindings();
    bool uploadDepth();
    void updateSpriteLayer(std::vector<unsigned char>&& chain);
    void noteOneColour(const unsigned char* chain, size_t bytes);
};
static_assert(TextureContract<Texture>);
