// The device-loss hook and the device's removal reason.
#include "engine/d3d12_on_vulkan/DeviceLoss.h"
#include "engine/d3d12_on_vulkan/Objects.h"

using namespace d3d12vk;

// The cast yields null for a null pointer as well as for a foreign device, so both return false.
bool loseDevice(ID3D12Device* device, DeviceLossPoint point, HRESULT reason) {
    auto* d = dynamic_cast<DeviceImpl*>(device);
    if (!d)
        return false;
    if (point == DeviceLossPoint::Now)
        d->vk->lose(reason);
    else
        d->vk->arm(point, reason);
    return true;
}

// The load is atomic with respect to a loss recorded on another thread.
HRESULT DeviceImpl::GetDeviceRemovedReason() { return vk->removedReason.load(); }
