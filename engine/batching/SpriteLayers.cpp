/*
 * Measures where an image has any alpha, in one pass over its texels, and picks array layers,
 * reusing freed ones before growing.
 */
#include "engine/batching/SpriteLayers.h"

#include <algorithm>

ImageSupport imageSupport(const uint8_t* rgba, uint32_t width, uint32_t height, size_t rowBytes) {
    ImageSupport support{int32_t(width), int32_t(height), -1, -1, int32_t(width), int32_t(height), width && height};
    for (int32_t& corner : support.corners)
        corner = int32_t(width + height); // above any distance: lowered by the texels with alpha
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t alpha = rgba[y * rowBytes + size_t(x) * 4 + 3];
            support.opaque = support.opaque && alpha == 255;
            if (alpha != 0) {
                const int32_t right = int32_t(width - 1 - x), below = int32_t(height - 1 - y);
                // Steps along x plus steps along y from each corner of the image: in a 4 x 4 image
                // the texel at x 1, y 2 gives 3, 4, 2 and 3.
                const int32_t distances[4] = {int32_t(x) + int32_t(y), right + int32_t(y), int32_t(x) + below,
                                              right + below};
                for (int k = 0; k < 4; k++)
                    support.corners[k] = std::min(support.corners[k], distances[k]);
                support.x0 = std::min(support.x0, int32_t(x));
                support.x1 = std::max(support.x1, int32_t(x));
                support.y0 = std::min(support.y0, int32_t(y));
                support.y1 = std::max(support.y1, int32_t(y));
            }
        }
    // No texel had alpha: the box is still inverted as it started, and the corner distances, never
    // lowered, become 0.
    if (support.x0 > support.x1)
        for (int32_t& corner : support.corners)
            corner = 0;
    return support;
}

bool chooseLayer(std::vector<uint32_t>& freeLayers, uint32_t layers, uint32_t maxLayers, uint32_t& layer) {
    if (!freeLayers.empty()) {
        layer = freeLayers.back();
        freeLayers.pop_back();
        return true;
    }
    // Set even when the result is false, so the caller must test that before using it.
    layer = layers;
    return layers < maxLayers;
}
