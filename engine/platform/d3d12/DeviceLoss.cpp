// The device-loss hook and the device's removal reason.
#include "engine/platform/d3d12/DeviceLoss.h"
#include "engine/platform/d3d12/Objects.h"

using namespace d3d12vk;

bool loseDevice(ID3D12Device* device, DeviceLossPoint point, HRESULT reason) {
    auto* d = dynamic_cast<DeviceImpl*>(device);
    if (!d)
        return false;
    // Now loses the device within this call; the other points are only armed, and the loss waits
    // until the program reaches them. Both carry the same reason.
    if (point == DeviceLossPoint::Now)
        d->vk->lose(reason);
    else
        d->vk->arm(point, reason);
    return true;
}

HRESULT DeviceImpl::GetDeviceRemovedReason() { return vk->removedReason.load(); }
