#pragma once
// Float RGBA canvas and the signed-distance drawing that every generated image is made with.
// Shapes are given as signed distance functions (negative inside, in drawing units); a pixel's
// coverage comes from its distance to the edge, which gives one pixel of anti-aliasing at any scale
// without supersampling. Drawing units have y upwards, like the game's map; rows are stored top-down,
// as image files store them. Pixels are kept premultiplied so that "over" compositing is exact.
#include <cmath>
#include <cstdint>
#include <vector>

struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Vec2 rotate(Vec2 p, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Straight (not premultiplied) colour, channels 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
Rgba hexColor(uint32_t rgb, float alpha = 1);
Rgba mix(Rgba a, Rgba b, float t);
// Scales the colour channels (factor > 1 brightens), keeping alpha.
Rgba scaled(Rgba c, float factor);
Rgba withAlpha(Rgba c, float alpha);

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);
float mixf(float a, float b, float t);

// Light comes from the top-left of the screen: the direction towards the light, in drawing units.
inline constexpr Vec2 lightDirection = {-0.70710678f, 0.70710678f};

class Canvas {
public:
    int width = 0, height = 0;    // in pixels
    float unitsX = 1, unitsY = 1; // size of the whole canvas in drawing units
    std::vector<Rgba> pixels;     // premultiplied, rows top-down

    Canvas() = default;
    Canvas(int width, int height, float unitsX, float unitsY);

    // Centre of pixel (column, row) in drawing units.
    Vec2 centre(int column, int row) const {
        return {(column + 0.5f) * unitsX / width, unitsY - (row + 0.5f) * unitsY / height};
    }
    // Width of one pixel in drawing units (the mean of both axes for stretched canvases).
    float pixelSize() const { return 0.5f * (unitsX / width + unitsY / height); }

    void blendOver(int column, int row, Rgba colour, float coverage);
    // Replaces every pixel with the straight colour.
    void fill(Rgba colour);

    // Composites paint(p, d) over the canvas wherever the shape sdf(p) covers it.
    template <class Sdf, class Paint> void draw(Sdf sdf, Paint paint, float opacity = 1) {
        float aa = pixelSize();
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                Vec2 p = centre(column, row);
                float d = sdf(p);
                float coverage = clamp01(0.5f - d / aa) * opacity;
                if (coverage > 0)
                    blendOver(column, row, paint(p, d), coverage);
            }
    }
    // Like draw, but only over the pixels within `radius` units of `centre`; with wrap set, pixels
    // beyond an edge come in from the opposite edge, so that tiles stay seamless.
    template <class Sdf, class Paint>
    void drawLocal(Vec2 centre, float radius, Sdf sdf, Paint paint, bool wrap = false, float opacity = 1) {
        float aa = pixelSize();
        int c0 = int(std::floor((centre.x - radius) / unitsX * width));
        int c1 = int(std::ceil((centre.x + radius) / unitsX * width));
        int r0 = int(std::floor((unitsY - centre.y - radius) / unitsY * height));
        int r1 = int(std::ceil((unitsY - centre.y + radius) / unitsY * height));
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column) {
                int c = column, r = row;
                if (wrap) {
                    c = ((c % width) + width) % width;
                    r = ((r % height) + height) % height;
                } else if (c < 0 || r < 0 || c >= width || r >= height) {
                    continue;
                }
                Vec2 p = {(column + 0.5f) * unitsX / width, unitsY - (row + 0.5f) * unitsY / height};
                float d = sdf(p);
                float coverage = clamp01(0.5f - d / aa) * opacity;
                if (coverage > 0)
                    blendOver(c, r, paint(p, d), coverage);
            }
    }
    template <class Sdf> void drawFlat(Sdf sdf, Rgba colour, float opacity = 1) {
        draw(
            sdf, [&](Vec2, float) { return colour; }, opacity);
    }
    // A soft shadow of the shape, moved by offset and blurred over `blur` units on each side of its edge.
    template <class Sdf> void shadow(Sdf sdf, Vec2 offset, float blur, float opacity) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                float d = sdf(centre(column, row) - offset);
                float coverage = (1 - smoothstep(-blur, blur, d)) * opacity;
                if (coverage > 0)
                    blendOver(column, row, shadowColour, coverage);
            }
    }
    // Shadows are a deep green-black rather than black, so that they look like shade on grass.
    static constexpr Rgba shadowColour = {0.04f, 0.07f, 0.03f, 1};
    // The shape with a darker outline of `outline` units around it: the outline is drawn as the shape
    // grown by that width, then the paint on top.
    template <class Sdf, class Paint> void drawOutlined(Sdf sdf, Paint paint, Rgba outlineColour, float outline) {
        drawFlat([&](Vec2 p) { return sdf(p) - outline; }, outlineColour);
        draw(sdf, paint);
    }

    // Straight RGBA bytes, rows top-down; fully transparent pixels become transparent black.
    std::vector<unsigned char> toRgba8() const;
    // Composites src over this canvas with src's top-left pixel at (column, row).
    void composite(const Canvas& src, int column, int row);
    // This canvas resized to width × height pixels by area averaging (for previews at drawn size).
    Canvas resized(int width, int height) const;
};

// Softly lit shading of a shape: `d` is the distance inside the shape (negative), `bevel` the width
// of the lit or shaded rim; the side facing the top-left light brightens, the other side darkens.
template <class Sdf> float bevelLight(Sdf sdf, Vec2 p, float d, float bevel, float strength) {
    const float e = 0.002f;
    Vec2 grad = {sdf(Vec2{p.x + e, p.y}) - sdf(Vec2{p.x - e, p.y}), sdf(Vec2{p.x, p.y + e}) - sdf(Vec2{p.x, p.y - e})};
    float len = length(grad);
    if (len <= 0)
        return 1;
    float facing = dot(grad * (1 / len), lightDirection);
    float rim = 1 - smoothstep(0, bevel, -d);
    return 1 + strength * facing * rim;
}
