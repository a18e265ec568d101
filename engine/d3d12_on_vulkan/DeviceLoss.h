#pragma once
// Losing a device on purpose, as a driver reset or a hung GPU would lose it, so that tests can see
// what the program does then. A lost device (this, or VK_ERROR_DEVICE_LOST from Vulkan) runs nothing
// more: fences read UINT64_MAX and every wait for them returns, Present and GetDeviceRemovedReason
// report the loss.
#include "engine/d3d12_on_vulkan/Dxgi.h"

enum class DeviceLossPoint {
    Now,
    Submit,    // the next submission to the queue is the one that fails
    Present,   // the next Present, after its frame was submitted
    FenceWait, // the next fence signal on the queue never arrives; the device is lost in the wait for it
};

// reason: DXGI_ERROR_DEVICE_REMOVED or DXGI_ERROR_DEVICE_HUNG, what GetDeviceRemovedReason reports.
// Any thread may call it. False for a device that is not one of this layer's.
bool loseDevice(ID3D12Device* device, DeviceLossPoint point, HRESULT reason);
