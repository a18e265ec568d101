// The command queue, fences and kernel events. A fence is a timeline semaphore: the queue signals
// it in submission order, the CPU reads or waits for its value, and an event set "on completion"
// is a promise to wait for that value when someone waits on the event.
#include "engine/d3d12_on_vulkan/Objects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace d3d12vk;

// ---- Queue ----

HRESULT DeviceImpl::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (!desc || desc->Type != D3D12_COMMAND_LIST_TYPE_DIRECT)
        return E_INVALIDARG;
    auto* queue = new CommandQueueImpl();
    queue->device = this; // every queue of a device submits to its one Vulkan queue
    queue->desc = *desc;
    return handOver(queue, riid, out);
}

HRESULT CommandQueueImpl::Signal(ID3D12Fence* fence, UINT64 value) {
    auto* f = dynamic_cast<FenceImpl*>(fence);
    if (!f)
        return E_INVALIDARG;
    if (value <= f->highestSignal) {
        logError("fence values only grow here: %llu after %llu", (unsigned long long)value,
                 (unsigned long long)f->highestSignal);
        return E_INVALIDARG;
    }
    VulkanDevice& vk = *device->vk;
    if (vk.lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    f->highestSignal = value;
    if (vk.reached(DeviceLossPoint::FenceWait)) {
        vk.stalled = true; // held back, as by a GPU that hangs before it gets there
        return S_OK;
    }
    // With every submission finished the queue has nothing before the signal: the CPU gives it at
    // once, as a queue with no work would, without handing an empty batch to the queue's thread (a
    // software driver wakes a thread for it, and the caller usually waits for that thread next).
    if (vk.idle() && !vk.lost() && pendingWaits.empty()) {
        VkSemaphoreSignalInfo info = vkInit<VkSemaphoreSignalInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO);
        info.semaphore = f->semaphore;
        info.value = value;
        if (vkSignalSemaphore(vk.device, &info) == VK_SUCCESS) {
            f->lastSignalSerial = vk.submittedSerial;
            return S_OK;
        }
    }
    VulkanDevice::Signal signal = {f->semaphore, value};
    f->lastSignalSerial = submit(nullptr, 0, &signal, 1);
    return S_OK;
}

// A GPU-side wait: the queue's next submission starts once the fence has the value.
HRESULT CommandQueueImpl::Wait(ID3D12Fence* fence, UINT64 value) {
    auto* f = dynamic_cast<FenceImpl*>(fence);
    if (!f)
        return E_INVALIDARG;
    if (device->vk->lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    if (f->GetCompletedValue() < value)
        pendingWaits.emplace_back(Ref<FenceImpl>(f), value);
    return S_OK;
}

uint64_t CommandQueueImpl::submit(const VkCommandBuffer* commands, uint32_t count, const VulkanDevice::Signal* signals,
                                  uint32_t signalCount) {
    std::vector<VulkanDevice::Wait> waits;
    for (const auto& [fence, value] : pendingWaits)
        waits.push_back({fence->semaphore, value, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT});
    uint64_t serial = device->vk->submit(commands, count, waits.data(), uint32_t(waits.size()), signals, signalCount);
    for (const auto& [fence, value] : pendingWaits) // a fence's semaphore outlives the waits on it
        fence->lastSignalSerial = std::max(fence->lastSignalSerial, serial);
    pendingWaits.clear();
    return serial;
}

// ---- Fence ----

HRESULT DeviceImpl::CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) {
    if (out) // a failure leaves no object behind
        *out = nullptr;
    if (flags != D3D12_FENCE_FLAG_NONE)
        return E_INVALIDARG;
    VkSemaphoreTypeCreateInfo type = vkInit<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = initialValue;
    VkSemaphoreCreateInfo info = vkInit<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    info.pNext = &type;
    auto* fence = new FenceImpl();
    fence->device = this;
    fence->highestSignal = initialValue;
    if (vkCreateSemaphore(vk->device, &info, nullptr, &fence->semaphore) != VK_SUCCESS) {
        fence->Release();
        return E_OUTOFMEMORY;
    }
    return handOver(fence, riid, out);
}

FenceImpl::~FenceImpl() {
    if (!semaphore)
        return;
    // After a loss nobody waited for the last signal, and it may still be on its way.
    device->vk->waitSerial(lastSignalSerial);
    vkDestroySemaphore(device->vk->device, semaphore, nullptr);
}

// As on Windows, a lost device's fences have completed everything.
UINT64 FenceImpl::GetCompletedValue() {
    VulkanDevice& vk = *device->vk;
    uint64_t value = 0;
    if (vk.lost())
        return UINT64_MAX;
    if (vkGetSemaphoreCounterValue(vk.device, semaphore, &value) == VK_ERROR_DEVICE_LOST) {
        vk.lose(DXGI_ERROR_DEVICE_REMOVED);
        return UINT64_MAX;
    }
    return value;
}

HRESULT FenceImpl::Signal(UINT64 value) {
    if (device->vk->lost())
        return DXGI_ERROR_DEVICE_REMOVED;
    if (value <= highestSignal)
        return value == GetCompletedValue() ? S_OK : E_INVALIDARG;
    highestSignal = value;
    VkSemaphoreSignalInfo info = vkInit<VkSemaphoreSignalInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO);
    info.semaphore = semaphore;
    info.value = value;
    return vkSignalSemaphore(device->vk->device, &info) == VK_SUCCESS ? S_OK : E_FAIL;
}

// In slices, so that a loss from another thread (or a held-back signal) ends a wait that nothing
// else would end; after a loss the wait returns within one slice.
void FenceImpl::wait(uint64_t value, uint64_t timeoutNanoseconds) {
    constexpr uint64_t slice = 50'000'000;
    VulkanDevice& vk = *device->vk;
    uint64_t left = timeoutNanoseconds;
    while (!vk.lost()) {
        uint64_t now = std::min(left, slice);
        VkResult result = vk.waitValue(semaphore, value, now);
        if (result != VK_TIMEOUT) {
            if (result != VK_SUCCESS && result != VK_ERROR_DEVICE_LOST)
                logError("vkWaitSemaphores failed (%d)", int(result));
            return;
        }
        if (vk.stalled)
            vk.lose(vk.armedReason.load());
        if (left != UINT64_MAX && (left -= now) == 0)
            return;
    }
}

// ---- Events ----

namespace {

struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
    struct Watch {
        Ref<FenceImpl> fence;
        uint64_t value;
    };
    std::vector<Watch> watches; // fences that set this event when they reach their value
};

std::mutex eventsMutex;
std::set<Event*> events; // live events, so that a stale or foreign handle is refused

Event* findEvent(HANDLE handle) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    auto* e = static_cast<Event*>(handle);
    return events.count(e) ? e : nullptr;
}

// Sets the event for every watch whose fence has arrived; the event's mutex is held.
void collectArrivedWatches(Event* e) {
    for (size_t i = 0; i < e->watches.size();) {
        if (e->watches[i].fence->GetCompletedValue() >= e->watches[i].value) {
            e->signalled = true;
            e->watches.erase(e->watches.begin() + long(i));
        } else {
            ++i;
        }
    }
}

} // namespace

// On a lost device the event is set at once (the value reads as reached) and the loss reported.
HRESULT FenceImpl::SetEventOnCompletion(UINT64 value, HANDLE handle) {
    if (!handle) {
        wait(value, UINT64_MAX);
        return device->vk->lost() ? DXGI_ERROR_DEVICE_REMOVED : S_OK;
    }
    Event* e = findEvent(handle);
    if (!e)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(e->mutex);
    if (GetCompletedValue() >= value)
        e->signalled = true;
    else
        e->watches.push_back({Ref<FenceImpl>(this), value});
    e->changed.notify_all();
    return device->vk->lost() ? DXGI_ERROR_DEVICE_REMOVED : S_OK;
}

extern "C" HANDLE WINAPI CreateEvent(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto* e = new Event();
    e->manualReset = manualReset;
    e->signalled = initialState;
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.insert(e);
    return e;
}

extern "C" BOOL WINAPI SetEvent(HANDLE handle) {
    Event* e = findEvent(handle);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(e->mutex);
    e->signalled = true;
    e->changed.notify_all();
    return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Event* e = findEvent(handle);
    if (!e)
        return WAIT_FAILED;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(e->mutex);
    for (;;) {
        collectArrivedWatches(e);
        if (e->signalled) {
            if (!e->manualReset)
                e->signalled = false;
            return WAIT_OBJECT_0;
        }
        Clock::time_point now = Clock::now();
        if (milliseconds != INFINITE && now >= deadline)
            return WAIT_TIMEOUT;
        // Wait on the GPU for the first watch in slices of at most 100 ms, so that a SetEvent
        // from another thread or a second watch is not missed for long.
        uint64_t slice = 100'000'000;
        if (milliseconds != INFINITE)
            slice = std::min<uint64_t>(
                slice, uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count()));
        if (!e->watches.empty()) {
            Event::Watch watch = e->watches.front();
            lock.unlock();
            watch.fence->wait(watch.value, slice);
            lock.lock();
        } else {
            e->changed.wait_for(lock, std::chrono::nanoseconds(slice));
        }
    }
}

extern "C" BOOL WINAPI CloseHandle(HANDLE handle) {
    Event* e = nullptr;
    {
        std::lock_guard<std::mutex> lock(eventsMutex);
        e = static_cast<Event*>(handle);
        if (!events.erase(e))
            return FALSE;
    }
    delete e;
    return TRUE;
}
