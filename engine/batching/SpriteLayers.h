#pragma once
// What both renderers' sprite texture arrays (one array per layer size) share: the support of the
// image a layer holds, and which layer a new image takes.
#include "engine/batching/SpriteTrim.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The support of width x height RGBA texels, rows rowBytes apart.
ImageSupport imageSupport(const uint8_t* rgba, uint32_t width, uint32_t height, size_t rowBytes);

// The layer for an image new to an array of `layers` layers: a freed one first, else `layers` (the
// caller then adds it). False when the array has maxLayers already and none is free.
bool chooseLayer(std::vector<uint32_t>& freeLayers, uint32_t layers, uint32_t maxLayers, uint32_t& layer);
