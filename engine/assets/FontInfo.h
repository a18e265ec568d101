#pragma once
// A glyph atlas (GlyphAtlas.h) whose pages are also textures of the program's renderer, for the text
// shaders to sample: each page is uploaded as a one-byte-per-pixel Color texture (sampled as red) once
// its pixels are rendered. Header only, so that the atlas and the text layout are compiled once for
// both programs and only this bridge is compiled with the renderer of each.
#include "engine/assets/GlyphAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <deque>

class FontInfo : public GlyphAtlas {
public:
    // A deque, so that adding pages leaves the existing textures (not copyable) where they are.
    std::deque<Texture> pages;

    void uploadPage(unsigned page) override {
        while (pages.size() <= page)
            pages.emplace_back();
        Texture& texture = pages[page];
        Page& image = pageImages[page];
        texture.width = image.width;
        texture.height = image.height;
        texture.useOneChannel();
        texture.sendToGPU(image.pixels.data(), Texture::Color, Texture::MirroredRepeat);
    }
    int textureSideLimit() const override { return Renderer::renderer.maxTextureSize; }
};
