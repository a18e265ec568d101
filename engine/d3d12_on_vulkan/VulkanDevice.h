#pragma once
// The Vulkan side of our Direct3D 12 layer (internal to engine/d3d12_on_vulkan): the process-wide
// instance, one logical device with its one queue, submission with a queue-wide timeline, the small
// command buffer that gives new images their first layout, memory types and format facts.
//
// How Direct3D 12 maps onto it:
//   adapter            -> VkPhysicalDevice (a CPU device reports DXGI_ADAPTER_FLAG_SOFTWARE)
//   device, queue      -> VkDevice with one graphics queue
//   fence              -> timeline semaphore; kernel events wait on it with vkWaitSemaphores
//   committed resource -> VkBuffer or VkImage with its own VkDeviceMemory; buffers get made-up GPU
//                         virtual addresses that views translate back into buffer and offset
//   resource state     -> image layout; every barrier is a full memory barrier
//   descriptor heap    -> array of our descriptor records; handles are record addresses
//   root signature     -> one push-descriptor set layout, one binding per register
//   descriptor table   -> records pushed with vkCmdPushDescriptorSetKHR at the next draw
//   pipeline state     -> VkPipeline for dynamic rendering (viewport and scissor dynamic)
//   command allocator  -> VkCommandPool; a list takes a fresh VkCommandBuffer at every Reset
//   swap chain         -> two images of our own, blitted to a VkSwapchainKHR image at Present (on a
//                         CPU device in an X11 window: read back and shown through MIT-SHM)
// Each ExecuteCommandLists is ordered after everything submitted before it, as on Direct3D 12:
// every command buffer starts with a full memory barrier.
//
// Validation: with CENDRAK_VULKAN_VALIDATION=1 in the environment the Khronos validation layer is
// enabled and every warning or error it reports is printed ("VULKAN: ...") and counted.
#include <vulkan/vulkan.h>

#include "engine/d3d12_on_vulkan/DeviceLoss.h"
#include <directx/dxgiformat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d12vk {

// A zeroed Vulkan structure with its type set.
template <class T> T vkInit(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

struct Instance {
    VkInstance instance = VK_NULL_HANDLE;
    bool validation = false;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    std::vector<VkPhysicalDevice> adapters; // Vulkan 1.2 devices, hardware before CPU devices
};

// Created at the first call and kept for the whole process; null when Vulkan 1.2 is not available.
Instance* instance();
// Asks for the validation layer (ID3D12Debug::EnableDebugLayer); false when the instance was made
// already, without it.
bool requestValidation();

void logError(const char* format, ...);

class VulkanDevice {
public:
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties = {};
    VkPhysicalDeviceMemoryProperties memory = {};
    uint32_t maxPushDescriptors = 0;
    bool hasSwapchain = false;
    // Dynamic vertex strides and topology (VK_EXT_extended_dynamic_state); without it the pipeline's
    // input layout fixes the stride and only triangle lists are drawn.
    bool dynamicStrides = false;
    // Query features: exact occlusion counts, and every pipeline statistic Direct3D 12 reports (the
    // geometry and tessellation counters need those stages' features enabled).
    bool preciseOcclusion = false;
    bool pipelineStatistics = false;

    PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;
    PFN_vkCmdBeginRenderingKHR cmdBeginRendering = nullptr;
    PFN_vkCmdEndRenderingKHR cmdEndRendering = nullptr;
    PFN_vkCmdBindVertexBuffers2EXT cmdBindVertexBuffers2 = nullptr;
    PFN_vkCmdSetPrimitiveTopologyEXT cmdSetPrimitiveTopology = nullptr;

    // Every submission signals this semaphore with the next serial.
    VkSemaphore submitTimeline = VK_NULL_HANDLE;
    uint64_t lastSerial = 0;
    uint64_t submittedSerial = 0; // the last one handed to Vulkan: a lost device submits no more

    // Why the device was lost (VK_ERROR_DEVICE_LOST or loseDevice), S_OK while it is not. A lost device
    // still waits for what Vulkan was given, which ends on a working device and fails at once on a
    // lost one, and never for what it held back.
    std::atomic<HRESULT> removedReason{S_OK};
    std::atomic<int> armedPoint{-1}; // a DeviceLossPoint where the device is still to be lost
    std::atomic<HRESULT> armedReason{S_OK};
    std::atomic<bool> stalled{false}; // a fence signal was held back: a wait for it loses the device
    bool lost() const { return removedReason.load() != S_OK; }
    void lose(HRESULT reason); // the first reason stays
    void arm(DeviceLossPoint point, HRESULT reason);
    // True once, when the armed loss is at this point.
    bool reached(DeviceLossPoint point);
    // vkWaitSemaphores for one value; a VK_ERROR_DEVICE_LOST loses the device.
    VkResult waitValue(VkSemaphore semaphore, uint64_t value, uint64_t timeoutNanoseconds);

    // Why a device cannot be made on this physical device, or null when it can.
    static const char* unsuitable(VkPhysicalDevice physical);
    static std::unique_ptr<VulkanDevice> create(VkPhysicalDevice physical);
    ~VulkanDevice();

    // The open command buffer that runs before the next submission; creation of an image records its
    // first layout transition here.
    VkCommandBuffer initCommands();
    // Which start-up command buffer initCommands() last returned: 1 for the first, then counting.
    uint64_t initNumber() const { return initCount; }
    // Before an image whose first layout went into start-up buffer `number` is destroyed: submits that
    // buffer if it is still open and waits until it has run, as its commands name the image.
    void finishInit(uint64_t number);

    struct Wait {
        VkSemaphore semaphore;
        uint64_t value; // 0 for a binary semaphore
        VkPipelineStageFlags stages;
    };
    struct Signal {
        VkSemaphore semaphore;
        uint64_t value; // 0 for a binary semaphore
    };
    // Submits the pending start-up commands, then these; returns the serial of the submission.
    uint64_t submit(const VkCommandBuffer* commands, uint32_t count, const Wait* waits, uint32_t waitCount,
                    const Signal* signals, uint32_t signalCount);
    uint64_t completedSerial();
    // Every submission has finished and no start-up command waits to be submitted.
    bool idle() { return !initBuffer && completedSerial() >= submittedSerial; }
    void waitSerial(uint64_t serial);
    void waitIdle();

    // -1 when no memory type has all of required; preferred is taken when it can be.
    int memoryType(uint32_t allowedTypes, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;

    // Records the full memory barrier that orders a command buffer after earlier submissions.
    static void fullBarrier(VkCommandBuffer commands);

private:
    VkCommandPool initPool = VK_NULL_HANDLE;
    VkCommandBuffer initBuffer = VK_NULL_HANDLE;
    uint64_t initCount = 0; // start-up buffers begun so far; the open one's number
    struct Retired {
        VkCommandBuffer commands;
        uint64_t serial;
        uint64_t number; // initNumber() while it was open
    };
    std::vector<Retired> retiredInit;
};

// Format facts; VK_FORMAT_UNDEFINED for a format the layer does not know.
VkFormat vulkanFormat(DXGI_FORMAT format);
uint32_t formatBytes(DXGI_FORMAT format); // bytes per texel or per vertex element, 0 if unknown
bool isDepthFormat(VkFormat format);

} // namespace d3d12vk
