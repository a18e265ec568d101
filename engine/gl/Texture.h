#pragma once
// One two-dimensional OpenGL texture: its name, size and pixel formats. load picks the image decoder
// by the path's last four characters, uploads with mipmaps and mirrored-repeat wrapping; bind puts it
// on a texture unit and tells the bound shader's "texture<unit>" sampler which unit that is (the
// sampler of unit 0 keeps its default of 0 and may have any name). On unit 0, bind only records the
// texture: sprites drawn in the renderer's runs sample its copy in the texture arrays, so GL's own
// binding there is brought up to date (syncUnitZero) only before a draw or a change that uses it, not
// once per sprite. A texture whose texels all hold one colour (the 1 x 1 fills) is sampled through the
// renderer's nearest-filter sampler object: every filter returns that colour, and software
// rasterisers fetch one texel instead of eight. Its own filter parameters stay as set. A mipmapped,
// mirrored-repeat colour image is also copied into the renderer's texture arrays (TextureArrays.h),
// from which batched sprites sample it.
#include "engine/render/RendererContract.h"

#include <cstdint>

class Texture {
public:
    enum Type { ColorMipmapped = 0, Color = 1, Depth = 2 };
    enum WrapMode { MirroredRepeat = 0, Repeat = 1, ClampToEdge = 2, ClampToBorder = 3 };
    static constexpr int unitCount = 16;

    int32_t id = -1;     // GL texture name; -1 while there is none
    uint16_t width = 0;  // in pixels
    uint16_t height = 0; // in pixels
    // Kinds 0 and 1: GL storage format and layout of the uploaded pixels. RGBA (0x1908) until an
    // upload says otherwise, so that a first image that fails to decode still gets valid storage.
    int32_t internalFormat = 0x1908;
    int32_t format = 0x1908;
    bool oneColour = false;         // every texel of the last upload is the same (colour kinds only)
    bool oneColourKnown = false;    // and oneColourTexel holds what sampling it returns
    uint8_t oneColourTexel[4] = {}; // RGBA
    bool borderWrap = false;        // clamped to the border colour, which filtering mixes in at the edges
    // Its copy in Renderer::renderer.textureArrays (valid in arrayGeneration only; -1: none).
    int32_t arrayGroup = -1;
    int32_t arrayLayer = 0;
    uint32_t arrayGeneration = 0;
    float arrayUScale = 1; // 0.5 for an image stored beside its mirror image

    static const int32_t glTextureWrapModes[4];
    // By kind; only the depth entry is used, colour kinds take the texture's own formats.
    static const int32_t glTextureInternalFormats[3];
    static const int32_t glTextureFormats[3];
    // Per unit, the texture last bound there; cleared by Renderer::init.
    static Texture* bound[unitCount];
    // The name bind(0) asked for since GL's unit 0 was last brought up to date; -1: none.
    static int64_t unitZeroPending;

    Texture() {}
    explicit Texture(const char* path);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Later colour uploads take one byte per pixel, sampled as red (GL_RED, 0x1903): glyph coverage.
    void useOneChannel() { internalFormat = format = 0x1903; }
    // A file that cannot be decoded leaves storage of the current size without data.
    void load(const char* path);
    // Uploads width x height pixels of the texture's formats (kinds 0, 1) or 8-bit depth values
    // (kind 2). pixels may be null: storage only, linear filtering.
    void sendToGPU(unsigned char* pixels, Type kind, WrapMode wrap);
    // Units 0 to 15; others are ignored.
    void bind(int unit);
    // Binds on GL's unit 0 what bind(0) last asked for, if it has not been bound since.
    static void syncUnitZero();
    // true: trilinear; false: nearest. Binds to unit 0.
    void smooth(bool enable);
    void setWrapMode(WrapMode wrap);
    void unloadFromGPU();
    void acquireID();

    // True when nearest sampling gives exactly what the texture's own filters give.
    bool samplesOneColour() const { return oneColour && !borderWrap; }

private:
    void forgetBindings();
    void uploadMipLevels(const unsigned char* pixels, unsigned alignment);
};
static_assert(TextureContract<Texture>);
