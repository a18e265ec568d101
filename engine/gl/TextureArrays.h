#pragma once
// Copies of the sprite textures in texture arrays, one array per layer size, so that sprites with
// different images draw in one batched draw. Only textures whose sampling an array layer reproduces
// join: trilinear mipmaps, mirrored-repeat wrapping, 8-bit colour with three or four channels. An image
// a quarter as wide as it is high (the 32 x 128 arm) goes into a layer twice as wide beside its mirror
// image: sampling u / 2 there gives what mirrored repeat and every mip level give for u in the image.
// The copies live in CPU memory too (an array is rebuilt whole, mipmaps included, when a layer
// changes); a driver without GL_EXT_texture_array gets no arrays and its sprites draw one by one.
// A texture uploaded again at its size overwrites its own layer; a texture released (destroyed,
// unloaded, or given a sampling the arrays cannot reproduce) frees its layer for the next one, so a
// game that loads its images anew keeps the same layers. A new context starts over. Textures hold
// their place (Texture::arrayGroup...), the arrays hold no pointer back.
#include "engine/batching/SpriteTrim.h"

#include <cstdint>
#include <vector>

class Texture;

class TextureArrays {
public:
    // Of a layer's image (half the layer's width when widened).
    using Support = ImageSupport;
    struct Group {
        uint32_t name = 0;  // GL texture name, 0 until built
        uint16_t width = 0; // layer size, in pixels
        uint16_t height = 0;
        std::vector<unsigned char> pixels; // RGBA, layer after layer
        uint32_t layers = 0;
        std::vector<Support> supports;    // per layer
        std::vector<uint32_t> freeLayers; // released, reused before the array grows
        bool dirty = true;                // pixels changed since the GL array was built
        uint32_t version = 0;             // counts the changes of pixels
    };
    // Layers per array: a driver must offer 256 (GL 3.0); the game has a few dozen images.
    static constexpr unsigned maxLayers = 256;

    std::vector<Group> groups;
    bool supported = false;
    static inline bool destroyed = false; // set by the destructor; a plain flag outlives it

    TextureArrays() {}
    ~TextureArrays() { destroyed = true; }
    TextureArrays(const TextureArrays&) = delete;
    TextureArrays& operator=(const TextureArrays&) = delete;
    uint32_t generation = 1; // a texture's layer counts only when placed in this generation

    // After a context is made current: forgets earlier contexts' arrays and every texture's layer.
    void init();
    // Puts the texture's image (its width x height pixels in GL format `format`, rows aligned to
    // `alignment` bytes) into a layer; false, and the texture out of the arrays, when it cannot go.
    // A pending batch must be drawn first: it may sample the layer being overwritten.
    bool update(Texture& texture, const unsigned char* pixels, int32_t format, unsigned alignment);
    // Frees the texture's layer. Safe after the arrays are destroyed (a texture outliving the
    // renderer at exit): then it does nothing.
    void release(Texture& texture);
    // Group of the texture's layer, -1 when it has none.
    int32_t groupOf(const Texture& texture) const;
    // GL name of the group's array, built first when its layers changed.
    uint32_t use(int32_t group);
    // Builds every array whose layers changed, leaving one of them bound on the active unit. Called
    // where loading ends, so that the frame that first draws the images does not stall on it.
    void buildChanged();

private:
    int32_t groupFor(unsigned width, unsigned height);
};
