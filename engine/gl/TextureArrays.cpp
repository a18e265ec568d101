#include "engine/gl/TextureArrays.h"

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
    supported = texImage3D && gli::glGenerateMipmap && SDL_GL_ExtensionSupported("GL_EXT_texture_array");
}

void TextureArrays::release(Texture& texture) {
    if (destroyed)
        return;
    const int32_t group = groupOf(texture);
    texture.arrayGroup = -1;
    if (group >= 0)
        groups[group].freeLayers.push_back((uint32_t)texture.arrayLayer);
}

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
    if (previous != index) {
        release(texture);
        if (!chooseLayer(group.freeLayers, group.layers, maxLayers, layer))
            return false;
    }
    const size_t layerBytes = (size_t)layerWidth * height * 4;
    if (layer == group.layers) {
        group.layers++;
        group.pixels.resize(group.pixels.size() + layerBytes);
        group.supports.emplace_back();
    }
    unsigned char* out = group.pixels.data() + layer * layerBytes;
    const size_t stride = ((size_t)width * pixelBytes + alignment - 1) / alignment * alignment;
    for (unsigned y = 0; y < height; y++) {
        const unsigned char* row = pixels + y * stride;
        unsigned char* outRow = out + (size_t)y * layerWidth * 4;
        for (unsigned x = 0; x < width; x++) {
            toRgba(row + (size_t)x * pixelBytes, format, outRow + (size_t)x * 4);
            if (wide)
                toRgba(row + (size_t)x * pixelBytes, format, outRow + (size_t)(layerWidth - 1 - x) * 4);
        }
    }
    group.supports[layer] = imageSupport(out, width, height, (size_t)layerWidth * 4);
    group.dirty = true;
    group.version++;
    texture.arrayGroup = index;
    texture.arrayLayer = (int32_t)layer;
    texture.arrayGeneration = generation;
    texture.arrayUScale = wide ? 0.5f : 1.0f;
    return true;
}

// The mip chain is made by the driver in a scratch array, read back and given level by level to the
// array that is drawn from. A software driver renders the chain, and a texture it has rendered into
// can stay marked as a render target: binding it for sampling then made it start drawing the
// half-built frame at each run that used the array (two extra thread hand-offs a frame).
static void uploadWithMipmaps(const TextureArrays::Group& group) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, scratch);
    texImage3D(GL_TEXTURE_2D_ARRAY_EXT, 0, GL_RGBA, group.width, group.height, (GLsizei)group.layers, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, group.pixels.data());
    gli::glGenerateMipmap(GL_TEXTURE_2D_ARRAY_EXT);
    struct Level {
        unsigned width, height;
        std::vector<unsigned char> pixels;
    };
    std::vector<Level> levels;
    for (unsigned width = group.width, height = group.height;; width = std::max(1u, width / 2),
                  height = std::max(1u, height / 2)) {
        levels.push_back({width, height, std::vector<unsigned char>((size_t)width * height * group.layers * 4)});
        glGetTexImage(GL_TEXTURE_2D_ARRAY_EXT, (GLint)levels.size() - 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      levels.back().pixels.data());
        if (width == 1 && height == 1)
            break;
    }
    glDeleteTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D_ARRAY_EXT, group.name);
    for (size_t level = 0; level < levels.size(); level++)
        texImage3D(GL_TEXTURE_2D_ARRAY_EXT, (GLint)level, GL_RGBA, (GLsizei)levels[level].width,
                   (GLsizei)levels[level].height, (GLsizei)group.layers, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   levels[level].pixels.data());
}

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
        if (groups[i].dirty && groups[i].layers > 0)
            use((int32_t)i);
    }
}
