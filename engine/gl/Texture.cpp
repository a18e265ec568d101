#include "engine/gl/Texture.h"

#include "engine/assets/Image.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/Shader.h"
#include "engine/gl/gli.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

const int32_t Texture::glTextureWrapModes[4] = {GL_MIRRORED_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
const int32_t Texture::glTextureInternalFormats[3] = {GL_RGBA, GL_RGBA, GL_DEPTH_COMPONENT16};
const int32_t Texture::glTextureFormats[3] = {GL_RGBA, GL_RGBA, GL_DEPTH_COMPONENT};
Texture* Texture::bound[Texture::unitCount] = {};
int64_t Texture::unitZeroPending = -1;
static_assert(GL_RGBA == 0x1908, "the header's default formats are GL_RGBA");

Texture::Texture(const char* path) { load(path); }

Texture::~Texture() {
    unloadFromGPU();
    forgetBindings();
}

// Bytes per pixel that GL reads for a pixel format with unsigned-byte components.
static unsigned bytesPerPixel(int32_t format) {
    switch (format) {
    case GL_RED:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT: return 1;
    case GL_RG:
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_RGB:
    case GL_BGR: return 3;
    default: return 4;
    }
}

// True when all width x height pixels of rows `alignment`-byte aligned hold the same bytes.
// The RGBA that sampling returns for a texel uploaded in format and stored in internalFormat:
// channels the storage lacks read as 0, its alpha as 1. False for formats not listed here.
static bool sampledTexel(const unsigned char* texel, int32_t internalFormat, int32_t format, uint8_t* rgba) {
    switch (format) {
    case GL_RGBA: rgba[0] = texel[0], rgba[1] = texel[1], rgba[2] = texel[2], rgba[3] = texel[3]; break;
    case GL_BGRA: rgba[0] = texel[2], rgba[1] = texel[1], rgba[2] = texel[0], rgba[3] = texel[3]; break;
    case GL_RGB: rgba[0] = texel[0], rgba[1] = texel[1], rgba[2] = texel[2], rgba[3] = 255; break;
    case GL_BGR: rgba[0] = texel[2], rgba[1] = texel[1], rgba[2] = texel[0], rgba[3] = 255; break;
    case GL_RED: rgba[0] = texel[0], rgba[1] = rgba[2] = 0, rgba[3] = 255; break;
    default: return false;
    }
    switch (internalFormat) {
    case GL_RGBA:
    case GL_RGBA8: return true;
    case GL_RGB:
    case GL_RGB8: rgba[3] = 255; return true;
    case GL_RED:
    case GL_R8: rgba[1] = rgba[2] = 0, rgba[3] = 255; return true;
    default: return false;
    }
}

static bool allPixelsEqual(const unsigned char* pixels, unsigned width, unsigned height, unsigned pixelBytes,
                           unsigned alignment) {
    size_t rowBytes = (size_t)width * pixelBytes;
    size_t stride = (rowBytes + alignment - 1) / alignment * alignment;
    for (unsigned y = 0; y < height; y++) {
        const unsigned char* row = pixels + y * stride;
        for (size_t x = 0; x < rowBytes; x += pixelBytes) {
            if (std::memcmp(row + x, pixels, pixelBytes) != 0)
                return false;
        }
    }
    return true;
}

void Texture::load(const char* path) {
    std::string name = path ? path : "";
    // Decided on the last four characters, case-sensitively: ".PNG" is not a PNG here.
    std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    unsigned char* pixels = nullptr;
    unsigned alignment = 4; // BMP rows are padded to 4 bytes; PNG rows are tightly packed
    if (ending == ".bmp") {
        pixels = Image::loadBMP24(path, &width, &height);
        internalFormat = GL_RGB;
        format = GL_BGR;
    } else if (ending == ".png") {
        unsigned channels = 0;
        pixels = Image::loadPNG(path, &width, &height, channels);
        alignment = 1;
        if (channels == 4) {
            internalFormat = GL_RGBA;
            format = GL_RGBA;
        } else if (channels == 3) {
            internalFormat = GL_RGB;
            format = GL_RGB;
        } else if (channels == 1) {
            internalFormat = GL_RED;
            format = GL_RED;
        }
        // Two channels (grey and alpha) keep the previous formats, and depths below 8 bits pack
        // several pixels in a byte: either may read more bytes than the picture has. Then only
        // storage is made rather than reading past the buffer.
        if (pixels && (bytesPerPixel(format) > channels || Image::getPNGBitDepth(path) < 8)) {
            delete[] pixels;
            pixels = nullptr;
        }
    } else {
        // No extension, ".b..." other than ".bmp", or any other extension: white-on-black BMP whose
        // red channel doubles as alpha.
        pixels = Image::loadBMP24Font(path, &width, &height);
        internalFormat = GL_RGBA;
        format = GL_BGRA;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    sendToGPU(pixels, ColorMipmapped, MirroredRepeat);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    delete[] pixels;
}

void Texture::sendToGPU(unsigned char* pixels, Type kind, WrapMode wrap) {
    acquireID();
    glBindTexture(GL_TEXTURE_2D, (GLuint)id);
    unitZeroPending = -1;
    bound[0] = this; // what unit 0 samples from now on, for the sprite batch too
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (wrap >= MirroredRepeat && wrap <= ClampToBorder) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glTextureWrapModes[wrap]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glTextureWrapModes[wrap]);
        borderWrap = wrap == ClampToBorder;
    }
    if (kind == Depth) {
        Renderer::renderer.textureArrays.release(*this);
        oneColour = oneColourKnown = false;
        Renderer::renderer.bindSampler(0, false);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, glTextureInternalFormats[Depth], width, height, 0, glTextureFormats[Depth],
                     GL_UNSIGNED_BYTE, pixels);
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, (GLenum)format, GL_UNSIGNED_BYTE, pixels);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    oneColour = pixels && width > 0 && height > 0 &&
                allPixelsEqual(pixels, width, height, bytesPerPixel(format), (unsigned)alignment);
    oneColourKnown = oneColour && sampledTexel(pixels, internalFormat, format, oneColourTexel);
    Renderer::renderer.bindSampler(0, samplesOneColour()); // the texture is on unit 0 now
    if (kind == Color || !pixels) {
        Renderer::renderer.textureArrays.release(*this);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return;
    }
    uploadMipLevels(pixels, (unsigned)alignment);
    // One-colour images keep their nearest sampler and draw on their own.
    if (wrap == MirroredRepeat && !oneColour) {
        Renderer::renderer.flushSprites(); // a pending run may sample the layer overwritten here
        Renderer::renderer.textureArrays.update(*this, pixels, format, (unsigned)alignment);
    } else {
        Renderer::renderer.textureArrays.release(*this);
    }
}

// The levels below 0 by a box filter on the CPU, what the driver's generator makes of power-of-two
// images: a software driver renders its chain with a shader it first has to compile, and marks the
// texture as rendered into, which slows every later draw that samples it.
void Texture::uploadMipLevels(const unsigned char* pixels, unsigned alignment) {
    const unsigned pixelBytes = bytesPerPixel(format);
    const size_t stride = ((size_t)width * pixelBytes + alignment - 1) / alignment * alignment;
    const std::vector<std::vector<unsigned char>> levels =
        Image::boxMipChain(pixels, width, height, pixelBytes, stride);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    unsigned w = width, h = height;
    for (size_t level = 0; level < levels.size(); level++) {
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
        glTexImage2D(GL_TEXTURE_2D, (GLint)level + 1, internalFormat, (GLsizei)w, (GLsizei)h, 0, (GLenum)format,
                     GL_UNSIGNED_BYTE, levels[level].data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, (GLint)alignment);
}

void Texture::bind(int unit) {
    if (unit < 0 || unit >= unitCount)
        return;
    // Without a name of its own the texture binds GL's default one rather than an invalid name.
    GLuint name = id == -1 ? 0 : (GLuint)id;
    if (unit == 0) {
        unitZeroPending = name;
    } else {
        gli::glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, name);
        if (Shader::bound) {
            std::string sampler = "texture" + std::to_string(unit);
            GLint location = gli::glGetUniformLocation(Shader::bound->programId(), sampler.c_str());
            if (location != -1)
                gli::glUniform1i(location, unit);
        }
        gli::glActiveTexture(GL_TEXTURE0);
    }
    Renderer::renderer.bindSampler(unit, samplesOneColour());
    bound[unit] = this;
}

void Texture::syncUnitZero() {
    if (unitZeroPending < 0)
        return;
    glBindTexture(GL_TEXTURE_2D, (GLuint)unitZeroPending);
    unitZeroPending = -1;
}

void Texture::smooth(bool enable) {
    bind(0);
    syncUnitZero();
    GLint mag = enable ? GL_LINEAR : GL_NEAREST;
    GLint min = enable ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    if (!enable)
        Renderer::renderer.textureArrays.release(*this); // arrays sample trilinear only
}

void Texture::setWrapMode(WrapMode wrap) {
    bind(0);
    syncUnitZero();
    if (wrap < MirroredRepeat || wrap > ClampToBorder)
        return;
    borderWrap = wrap == ClampToBorder;
    if (wrap != MirroredRepeat)
        Renderer::renderer.textureArrays.release(*this); // arrays wrap mirrored only
    Renderer::renderer.bindSampler(0, samplesOneColour());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glTextureWrapModes[wrap]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glTextureWrapModes[wrap]);
}

void Texture::unloadFromGPU() {
    if (id == -1)
        return;
    GLuint name = (GLuint)id;
    glDeleteTextures(1, &name);
    // GL binds its default texture wherever the deleted one was bound; one asked for but not yet
    // bound goes the same way, rather than binding a name GL may give to another texture.
    if (unitZeroPending == (int64_t)name)
        unitZeroPending = 0;
    id = -1;
    Renderer::renderer.textureArrays.release(*this);
    forgetBindings();
}

void Texture::acquireID() {
    if (id == -1)
        id = (int32_t)Renderer::renderer.getTextureID();
}

// A deleted texture must not stay listed as bound to a unit.
void Texture::forgetBindings() {
    for (Texture*& texture : bound) {
        if (texture == this)
            texture = nullptr;
    }
}
