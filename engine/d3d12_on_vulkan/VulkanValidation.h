#pragma once
// Warnings and errors the Vulkan validation layer has reported in this process; always 0 unless
// CENDRAK_VULKAN_VALIDATION=1 was in the environment when the first Direct3D object was made.
#include <cstdint>

uint32_t vulkanValidationMessageCount();
bool vulkanValidationEnabled();
