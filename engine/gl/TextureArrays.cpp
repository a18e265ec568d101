/*
 * Keeps a CPU copy of each sprite image in a group of equal-sized layers and turns each group into
 * one GL array texture when it is needed. update converts an image to RGBA, writes it into a layer
 * and marks the group dirty; use, called directly or through buildChanged, uploads a dirty group
 * whole with its mipmaps. A texture's place counts only while its arrayGeneration equals
 * generation, so init must run once a context is current and before images are added.
 */
#include "engine/gl/TextureArrays.h"

#include "engine/assets/Image.h"
#include "engine/gl/Texture.h"
#include "engine/gl/gli.h"
#include "engine/batching/SpriteLayers.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <vector>

// glTexImage3D is OpenGL 1.2: not among libGL's 1.1 exports, fetched with the extension check.
static PFNGLTEXIMAGE3DPROC texImage3D = nullptr;

void TextureArrays::init() {
    groups.clear();
    generation++;
    texImage3D = reinterpret_cast<PFNGLTEXIMAGE3DPROC>(SDL_GL_GetProcAddress("glTexImage3D"));
    // The function pointer is tested first, so without glTexImage3D the arrays stay off even if
    // the extension is listed.
    supported = texImage3D && SDL_GL_ExtensionSupported("GL_EXT_texture_array");
}

// Clearing arrayGroup makes a second release find no group, so a layer cannot enter freeLayers
// twice. The group keeps its pixels and its layer count.
void TextureArrays::release(Texture& texture) {
    if (destroyed)
        return;
    const int32_t group = groupOf(texture);
    texture.arrayGroup = -1;
    if (group >= 0)
        groups[group].freeLayers.push_back((uint32_t)texture.arrayLayer);
}

// A place from an earlier generation reads as -1, so an old index never reaches the groups that
// init cleared.
int32_t TextureArrays::groupOf(const Texture& texture) const {
    return texture.arrayGeneration == generation ? texture.arrayGroup : -1;
}

// RGBA copy of one pixel in a 3- or 4-channel format; false for any other format.
static bool toRgba(const unsigned char* in, int32_t format, unsigned char* out) {
    switch (format) {
    case GL_RGBA: std::memcpy(out, in, 4); return true;
    case GL_BGRA: out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3]; return true;
    case GL_RGB: out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255; return true;
    case GL_BGR: out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = 255; return true;
    default: return false;
    }
}

// Groups are only appended, so an index stays valid until init. Appending may move the groups, so
// references to them must be taken after this call.
int32_t TextureArrays::groupFor(unsigned width, unsigned height) {
    for (size_t i = 0; i < groups.size(); i++) {
        if (groups[i].width == width && groups[i].height == height)
            return (int32_t)i;
    }
    Group& group = groups.emplace_back();
    group.width = (uint16_t)width;
    group.height = (uint16_t)height;
    return (int32_t)groups.size() - 1;
}

bool TextureArrays::update(Texture& texture, const unsigned char* pixels, int32_t format, unsigned alignment) {
    const int32_t previous = groupOf(texture);
    const unsigned width = texture.width, height = texture.height;
    const bool wide = width * 4 == height; // stored beside its mirror image
    const unsigned pixelBytes = format == GL_RGB || format == GL_BGR ? 3 : 4;
    if (!supported || !pixels || width == 0 || height == 0 || alignment == 0 ||
        (format != GL_RGBA && format != GL_BGRA && format != GL_RGB && format != GL_BGR)) {
        release(texture);
        return false;
    }
    const unsigned layerWidth = wide ? width * 2 : width;
    const int32_t index = groupFor(layerWidth, height);
    Group& group = groups[index];
    uint32_t layer = (uint32_t)texture.arrayLayer;
    // At an unchanged layer size the texture keeps its layer. Otherwise its old layer is freed
    // first, and if no new one is found the texture stays out of the arrays.
    if (previous != index) {
        release(texture);
        if (!chooseLayer(group.freeLayers, group.layers, maxLayers, layer))
            return false;
    }
    const size_t layerBytes = (size_t)layerWidth * height * 4;
    // A layer equal to the count is a new one at the end, so pixels and supports grow together.
    // The resize may move the pixels, hence out is computed only afterwards.
    if (layer == group.layers) {
        group.layers++;
        group.pixels.resize(group.pixels.size() + layerBytes);
        group.supports.emplace_back();
    }
    unsigned char* out = group.pixels.data() + layer * layerBytes;
    // Row length rounded up to the alignment: 5 RGB pixels take 15 bytes, which alignment 4 makes
    // 16.
    const size_t stride = ((size_t)width * pixelBytes + alignment - 1) / alignment * alignment;
    for (unsigned y = 0; y < height; y++) {
        const unsigned char* row = pixels + y * stride;
        unsigned char* outRow = out + (size_t)y * layerWidth * 4;
        for (unsigned x = 0; x < width; x++) {
            toRgba(row + (size_t)x * pixelBytes, format, outRow + (size_t)x * 4);
            // For a 32 x 128 image the layer is 64 wide: column 0 is repeated at column 63 and
            // column 31 at column 32.
            if (wide)
                toRgba(row + (size_t)x * pixelBytes, format, outRow + (size_t)(layerWidth - 1 - x) * 4);
        }
    }
    // Measured over the image's own width, leaving out the mirrored half; the stride still spans
    // the whole layer.
    group.supports[layer] = imageSupport(out, width, height, (size_t)layerWidth * 4);
    group.dirty = true;
    group.version++;
    texture.arrayGroup = index;
    texture.arrayLayer = (int32_t)layer;
    texture.arrayGeneration = generation;
    texture.arrayUScale = wide ? 0.5f : 1.0f;
    return true;
}

// Level 0 as held, the levels below by the same box filter as the textures' own chains (Texture.cpp),
// layer by layer on the CPU: the driver's generator would first compile a shader for arrays and
// render the chain, and a software driver then treats the array as rendered into.
static void uploadWithMipmaps(const TextureArrays::Group& group) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // rows of RGBA pixels
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, group.name);
    const GLsizei layers = (GLsizei)group.layers;
    texImage3D(GL_TEXTURE_2D_ARRAY_EXT, 0, GL_RGBA, group.width, group.height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               group.pixels.data());
    std::vector<unsigned char> previous, next;
    const unsigned char* source = group.pixels.data();
    unsigned width = group.width, height = group.height;
    // Halves each side down to 1 x 1, holding a side that reaches 1: 64 x 128 ends with 1 x 2,
    // then 1 x 1.
    for (GLint level = 1; width > 1 || height > 1; level++) {
        const unsigned w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        const size_t from = (size_t)width * height * 4, to = (size_t)w * h * 4;
        next.resize(to * group.layers);
        for (size_t layer = 0; layer < group.layers; layer++)
            Image::boxFilterLevel(source + layer * from, width, height, 4, (size_t)width * 4, next.data() + layer * to);
        texImage3D(GL_TEXTURE_2D_ARRAY_EXT, level, GL_RGBA, (GLsizei)w, (GLsizei)h, layers, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, next.data());
        // The level just made becomes the source of the next one, and the older buffer is reused
        // for output, so reading and writing never share storage.
        previous.swap(next);
        source = previous.data();
        width = w, height = h;
    }
}

// The array is left bound on the active unit, whether or not it had to be rebuilt.
uint32_t TextureArrays::use(int32_t index) {
    Group& group = groups[index];
    if (group.name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        group.name = name;
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, group.name);
    if (!group.dirty)
        return group.name;
    uploadWithMipmaps(group);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY_EXT, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    group.dirty = false;
    return group.name;
}

void TextureArrays::buildChanged() {
    for (size_t i = 0; i < groups.size(); i++) {
        // A group that has no layers yet is dirty from the start but has no pixels to upload.
        if (groups[i].dirty && groups[i].layers > 0)
            use((int32_t)i);
    }
}
