/*
 * Builds images in floating point and turns them into 8-bit RGBA. Colours passed in carry straight
 * alpha, but the pixel store holds them premultiplied: fill and blendOver multiply on the way in,
 * composite and resized work on premultiplied values directly, and toRgba8 divides the alpha out
 * again. Code that writes to the pixels itself must keep to that form.
 */
#include "tools/assetgen/Canvas.h"

#include <algorithm>

Rgba hexColor(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255, alpha};
}

Rgba mix(Rgba a, Rgba b, float t) {
    return {mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}

Rgba scaled(Rgba c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }
Rgba withAlpha(Rgba c, float alpha) { return {c.r, c.g, c.b, alpha}; }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float mixf(float a, float b, float t) { return a + (b - a) * t; }
// Edges may be given in descending order for a falling ramp: edges 1 and 0 with v = 0.25 give t =
// 0.75 and a result of about 0.84. Equal edges would divide by zero.
float smoothstep(float edge0, float edge1, float v) {
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

Canvas::Canvas(int width, int height, float unitsX, float unitsY)
    : width(width), height(height), unitsX(unitsX), unitsY(unitsY), pixels(size_t(width) * height) {}

// Column and row must lie inside the canvas, as nothing is clipped here. Opaque white at coverage
// 0.5 over an empty pixel stores 0.5 in all four channels.
void Canvas::blendOver(int column, int row, Rgba colour, float coverage) {
    float a = clamp01(colour.a * coverage);
    Rgba& dst = pixels[size_t(row) * width + column];
    float keep = 1 - a;
    dst.r = clamp01(colour.r) * a + dst.r * keep;
    dst.g = clamp01(colour.g) * a + dst.g * keep;
    dst.b = clamp01(colour.b) * a + dst.b * keep;
    dst.a = a + dst.a * keep;
}

// Replaces what was there, alpha included, instead of blending over it.
void Canvas::fill(Rgba colour) {
    for (Rgba& p : pixels)
        p = {colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a};
}

std::vector<unsigned char> Canvas::toRgba8() const {
    std::vector<unsigned char> out(pixels.size() * 4, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& p = pixels[i];
        int alpha = int(std::lround(clamp01(p.a) * 255));
        // Alpha that rounds to 0 leaves the pixel as transparent black, which also keeps the
        // division below away from zero.
        if (alpha == 0)
            continue;
        float inv = 1 / p.a;
        out[4 * i + 0] = (unsigned char)std::lround(clamp01(p.r * inv) * 255);
        out[4 * i + 1] = (unsigned char)std::lround(clamp01(p.g * inv) * 255);
        out[4 * i + 2] = (unsigned char)std::lround(clamp01(p.b * inv) * 255);
        out[4 * i + 3] = (unsigned char)alpha;
    }
    return out;
}

void Canvas::composite(const Canvas& src, int column, int row) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int cx = column + x, cy = row + y;
            // Parts of the source that hang over an edge are dropped, so the offset may be
            // negative.
            if (cx < 0 || cy < 0 || cx >= width || cy >= height)
                continue;
            const Rgba& s = src.pixels[size_t(y) * src.width + x];
            Rgba& d = pixels[size_t(cy) * width + cx];
            float keep = 1 - s.a;
            d = {s.r + d.r * keep, s.g + d.g * keep, s.b + d.b * keep, s.a + d.a * keep};
        }
}

Canvas Canvas::resized(int newWidth, int newHeight) const {
    Canvas out(newWidth, newHeight, unitsX, unitsY);
    float sx = float(width) / newWidth, sy = float(height) / newHeight;
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            // Average the source area [x0, x1) × [y0, y1), weighting partly covered pixels.
            float x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            Rgba sum;
            float weight = 0;
            // Shrinking 3 columns to 2 gives sx = 1.5, so the first output column takes column 0
            // with weight 1 and column 1 with weight 0.5. The bounds on j and i stop a rounded-up
            // end from reading past the last pixel.
            for (int j = int(y0); j < int(std::ceil(y1)) && j < height; ++j)
                for (int i = int(x0); i < int(std::ceil(x1)) && i < width; ++i) {
                    float w = (std::min(x1, float(i + 1)) - std::max(x0, float(i))) *
                              (std::min(y1, float(j + 1)) - std::max(y0, float(j)));
                    const Rgba& p = pixels[size_t(j) * width + i];
                    // Averaging premultiplied values keeps the colour of transparent pixels from
                    // bleeding into the edges.
                    sum = {sum.r + p.r * w, sum.g + p.g * w, sum.b + p.b * w, sum.a + p.a * w};
                    weight += w;
                }
            if (weight > 0)
                out.pixels[size_t(y) * newWidth + x] = {sum.r / weight, sum.g / weight, sum.b / weight, sum.a / weight};
        }
    return out;
}
