/*
 * Brings up Vulkan for a D3D12 layer: one process-wide instance with a sorted list of adapters,
 * then a device with a single graphics queue per adapter. Submissions carry rising serials,
 * signalled on one timeline semaphore, and those serials decide when a caller may stop waiting and
 * when old command buffers can be freed. Setup work is recorded into a shared init buffer that the
 * next submit sends ahead of the caller's own commands. Device loss seen in submissions and waits
 * is recorded once, with its first reason. Validation has to be requested before the instance
 * exists, because its layer is chosen at creation.
 */
#include "engine/d3d12_on_vulkan/VulkanDevice.h"

#include "engine/d3d12_on_vulkan/VulkanValidation.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace d3d12vk {

// Counts validation warnings and errors. It is atomic because the layer runs the callback on
// whichever thread made the offending Vulkan call.
static std::atomic<uint32_t> validationMessages{0};

// Takes printf-style arguments and adds the prefix and the line end itself, so messages are passed
// without a trailing newline.
void logError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("D3D12: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

static VKAPI_ATTR VkBool32 VKAPI_CALL onValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                          VkDebugUtilsMessageTypeFlagsEXT,
                                                          const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    // The severity bits grow in value with importance, so one comparison lets warnings and errors
    // through and drops info and verbose messages.
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        validationMessages.fetch_add(1);
        std::fprintf(stderr, "VULKAN: %s\n", data && data->pMessage ? data->pMessage : "(no text)");
    }
    // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would ask the layer
    // to abort it.
    return VK_FALSE;
}

static bool hasName(const std::vector<const char*>& names, const char* name) {
    for (const char* n : names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

// ID3D12Debug::EnableDebugLayer: the validation layer for an instance not made yet.
static std::atomic<bool> validationRequested{false};

// Builds the instance in a fixed order: loader version, extensions, optional validation, creation,
// then adapters. It returns null if the loader is too old or creation fails. An instance with an
// empty adapter list is still a valid result.
static Instance* createInstance() {
    uint32_t loaderVersion = VK_API_VERSION_1_0;
    vkEnumerateInstanceVersion(&loaderVersion);
    if (loaderVersion < VK_API_VERSION_1_2) {
        logError("the Vulkan loader offers version 1.%u, 1.2 is needed", VK_API_VERSION_MINOR(loaderVersion));
        return nullptr;
    }
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    // These are pointers into the name arrays inside available, so that vector must stay alive and
    // unresized for as long as offered is used.
    std::vector<const char*> offered;
    for (const VkExtensionProperties& e : available)
        offered.push_back(e.extensionName);

    // Every window-system surface the loader knows, so that SDL can make a surface on any of them.
    std::vector<const char*> extensions;
    for (const char* name : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"})
        if (hasName(offered, name))
            extensions.push_back(name);

    const char* wanted = std::getenv("CENDRAK_VULKAN_VALIDATION");
    // Either source can turn validation on. The variable set to "1" enables it alone, while "0"
    // only withdraws the variable's own vote and does not override an earlier requestValidation.
    bool validation = (wanted && std::strcmp(wanted, "0") != 0) || validationRequested.load();
    std::vector<const char*> layers;
    if (validation) {
        vkEnumerateInstanceLayerProperties(&count, nullptr);
        std::vector<VkLayerProperties> layerList(count);
        vkEnumerateInstanceLayerProperties(&count, layerList.data());
        bool found = false;
        for (const VkLayerProperties& l : layerList)
            found = found || std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0;
        // Both the layer and the debug extension are needed: the layer makes the checks, and the
        // extension delivers its messages to the callback. If either is missing, creation goes on
        // without validation.
        if (found && hasName(offered, VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
            layers.push_back("VK_LAYER_KHRONOS_validation");
            extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
        } else {
            logError("validation asked for, but VK_LAYER_KHRONOS_validation is not installed");
            validation = false;
        }
    }

    VkApplicationInfo app = vkInit<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    app.pApplicationName = "Cendrak";
    app.pEngineName = "Cendrak D3D12 layer";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info = vkInit<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    info.pApplicationInfo = &app;
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    // Used twice: chained into the instance info to cover vkCreateInstance itself, and later to
    // create the lasting messenger. It therefore has to live in this scope and not inside the
    // branch.
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo =
        vkInit<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = onValidationMessage;
    if (validation)
        info.pNext = &messengerInfo; // also reports on instance creation itself

    auto* result = new Instance();
    if (vkCreateInstance(&info, nullptr, &result->instance) != VK_SUCCESS) {
        logError("vkCreateInstance failed");
        delete result;
        return nullptr;
    }
    result->validation = validation;
    if (validation) {
        // The messenger function belongs to an extension, so its address is asked of the new
        // instance. If the lookup gives null, validation stays on but no lasting messenger is
        // made.
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(result->instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create)
            create(result->instance, &messengerInfo, nullptr, &result->messenger);
    }

    vkEnumeratePhysicalDevices(result->instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physical(count);
    vkEnumeratePhysicalDevices(result->instance, &count, physical.data());
    // Hardware first, as the system lists its adapters; a CPU implementation comes last.
    std::stable_sort(physical.begin(), physical.end(), [](VkPhysicalDevice a, VkPhysicalDevice b) {
        VkPhysicalDeviceProperties pa, pb;
        vkGetPhysicalDeviceProperties(a, &pa);
        vkGetPhysicalDeviceProperties(b, &pb);
        // True only when a is not a CPU device and b is one, so all other pairs count as equal and
        // the stable sort keeps their order. A list of CPU, GPU A, GPU B becomes GPU A, GPU B,
        // CPU.
        return (pa.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU) && (pb.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU);
    });
    for (VkPhysicalDevice p : physical) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(p, &properties);
        // A new enough loader can still list older devices, so each adapter's own version is
        // checked too, and those below 1.2 never reach the list.
        if (properties.apiVersion >= VK_API_VERSION_1_2)
            result->adapters.push_back(p);
    }
    return result; // kept until the process ends: devices may outlive every factory
}

static std::atomic<bool> instanceMade{false};

// The first call creates the instance and the others wait for it, then share its result. A failed
// creation is kept as well: later calls return null without trying again.
Instance* instance() {
    static std::once_flag once;
    static Instance* created = nullptr;
    std::call_once(once, [] {
        created = createInstance();
        // Set after a failed attempt too, since the one chance to choose layers has passed either
        // way.
        instanceMade = true;
    });
    return created;
}

// Returns whether the request came in time. Once instance() has finished its first run, the flag
// is still stored but nothing reads it again, and the result is false.
bool requestValidation() {
    validationRequested = true;
    return !instanceMade.load();
}

static std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice physical) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, list.data());
    return list;
}

static bool hasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
    for (const VkExtensionProperties& e : list)
        if (std::strcmp(e.extensionName, name) == 0)
            return true;
    return false;
}

// Returns the index of the first queue family with graphics support, or -1 if there is none.
// unsuitable() rejects the -1 case, which is why create() can cast the result to unsigned.
static int graphicsFamily(VkPhysicalDevice physical) {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &count, families.data());
    for (uint32_t i = 0; i < count; ++i)
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
            return int(i);
    return -1;
}

// Returns null for a usable adapter, otherwise a fixed text with the first reason found, which
// create() puts into its log line. The order matters: the version and extension checks come before
// the feature query, because the chained structures may only be used where the device knows them.
const char* VulkanDevice::unsuitable(VkPhysicalDevice physical) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(physical, &properties);
    if (properties.apiVersion < VK_API_VERSION_1_2)
        return "Vulkan 1.2 is not supported";
    std::vector<VkExtensionProperties> extensions = deviceExtensions(physical);
    if (!hasExtension(extensions, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME))
        return "VK_KHR_push_descriptor is missing";
    if (!hasExtension(extensions, VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME))
        return "VK_KHR_dynamic_rendering is missing";
    if (graphicsFamily(physical) < 0)
        return "no graphics queue";
    VkPhysicalDeviceDynamicRenderingFeaturesKHR rendering = vkInit<VkPhysicalDeviceDynamicRenderingFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR);
    VkPhysicalDeviceVulkan12Features features12 =
        vkInit<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    features12.pNext = &rendering;
    VkPhysicalDeviceFeatures2 features =
        vkInit<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    // The query follows the pNext chain from features to features12 to rendering and fills all
    // three, so the chain must be complete before the call.
    features.pNext = &features12;
    vkGetPhysicalDeviceFeatures2(physical, &features);
    if (!features12.timelineSemaphore)
        return "timeline semaphores are not supported";
    if (!rendering.dynamicRendering)
        return "dynamic rendering is not supported";
    return nullptr;
}

// Checks the adapter, gathers limits and optional features, creates the device, then loads
// extension functions and makes the timeline and init pool. It returns null when the adapter is
// unsuitable or vkCreateDevice fails. Everything chained into the create info is a local that must
// stay alive until that call.
std::unique_ptr<VulkanDevice> VulkanDevice::create(VkPhysicalDevice physical) {
    if (const char* why = unsuitable(physical)) {
        logError("cannot use this adapter: %s", why);
        return nullptr;
    }
    auto result = std::make_unique<VulkanDevice>();
    VulkanDevice& d = *result;
    d.physical = physical;
    d.queueFamily = uint32_t(graphicsFamily(physical));
    vkGetPhysicalDeviceProperties(physical, &d.properties);
    vkGetPhysicalDeviceMemoryProperties(physical, &d.memory);
    VkPhysicalDevicePushDescriptorPropertiesKHR push = vkInit<VkPhysicalDevicePushDescriptorPropertiesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR);
    VkPhysicalDeviceProperties2 properties2 =
        vkInit<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    properties2.pNext = &push;
    vkGetPhysicalDeviceProperties2(physical, &properties2);
    d.maxPushDescriptors = push.maxPushDescriptors;

    std::vector<VkExtensionProperties> offered = deviceExtensions(physical);
    std::vector<const char*> extensions = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME,
                                           VK_KHR_DYNAMIC_RENDERING_EXTENSION_NAME};
    // The swapchain extension is optional, so an adapter that cannot present still gets a device;
    // hasSwapchain records the difference.
    d.hasSwapchain = hasExtension(offered, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (d.hasSwapchain)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);

    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicState =
        vkInit<VkPhysicalDeviceExtendedDynamicStateFeaturesEXT>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT);
    if (hasExtension(offered, VK_EXT_EXTENDED_DYNAMIC_STATE_EXTENSION_NAME)) {
        VkPhysicalDeviceFeatures2 query =
            vkInit<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
        query.pNext = &dynamicState;
        vkGetPhysicalDeviceFeatures2(physical, &query);
        // The extension being listed is not enough; the feature bit must be set too. Only then is
        // the extension enabled and its structure chained into device creation below.
        d.dynamicStrides = dynamicState.extendedDynamicState;
        if (d.dynamicStrides)
            extensions.push_back(VK_EXT_EXTENDED_DYNAMIC_STATE_EXTENSION_NAME);
    }
    // The structure served as the query's output and is now reused as input, as the last link of
    // the creation chain, so its link and its value are set afresh.
    dynamicState.pNext = nullptr;
    dynamicState.extendedDynamicState = d.dynamicStrides;

    VkPhysicalDeviceDynamicRenderingFeaturesKHR rendering = vkInit<VkPhysicalDeviceDynamicRenderingFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES_KHR);
    rendering.dynamicRendering = VK_TRUE;
    rendering.pNext = d.dynamicStrides ? &dynamicState : nullptr;
    VkPhysicalDeviceVulkan12Features features12 =
        vkInit<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    features12.timelineSemaphore = VK_TRUE;
    features12.pNext = &rendering;
    VkPhysicalDeviceFeatures2 features =
        vkInit<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    features.pNext = &features12;
    VkPhysicalDeviceFeatures offeredFeatures = {};
    vkGetPhysicalDeviceFeatures(physical, &offeredFeatures);
    d.preciseOcclusion = offeredFeatures.occlusionQueryPrecise;
    // One flag stands for three features, which are switched on together below. A device with
    // pipelineStatisticsQuery but no geometry shader therefore reports false and gets none of
    // them.
    d.pipelineStatistics =
        offeredFeatures.pipelineStatisticsQuery && offeredFeatures.geometryShader && offeredFeatures.tessellationShader;
    features.features.occlusionQueryPrecise = d.preciseOcclusion;
    features.features.pipelineStatisticsQuery = d.pipelineStatistics;
    features.features.geometryShader = d.pipelineStatistics;
    features.features.tessellationShader = d.pipelineStatistics;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo = vkInit<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queueInfo.queueFamilyIndex = d.queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo info = vkInit<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // The core features travel in the pNext chain through VkPhysicalDeviceFeatures2. Vulkan then
    // requires pEnabledFeatures to be null, so the two ways must not be mixed.
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (vkCreateDevice(physical, &info, nullptr, &d.device) != VK_SUCCESS) {
        logError("vkCreateDevice failed");
        return nullptr;
    }
    vkGetDeviceQueue(d.device, d.queueFamily, 0, &d.queue);
    // Extension commands are fetched from the device, since the loader library need not export
    // them.
    d.cmdPushDescriptorSet =
        reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(d.device, "vkCmdPushDescriptorSetKHR"));
    d.cmdBeginRendering =
        reinterpret_cast<PFN_vkCmdBeginRenderingKHR>(vkGetDeviceProcAddr(d.device, "vkCmdBeginRenderingKHR"));
    d.cmdEndRendering =
        reinterpret_cast<PFN_vkCmdEndRenderingKHR>(vkGetDeviceProcAddr(d.device, "vkCmdEndRenderingKHR"));
    if (d.dynamicStrides) {
        d.cmdBindVertexBuffers2 = reinterpret_cast<PFN_vkCmdBindVertexBuffers2EXT>(
            vkGetDeviceProcAddr(d.device, "vkCmdBindVertexBuffers2EXT"));
        d.cmdSetPrimitiveTopology = reinterpret_cast<PFN_vkCmdSetPrimitiveTopologyEXT>(
            vkGetDeviceProcAddr(d.device, "vkCmdSetPrimitiveTopologyEXT"));
        // Support is withdrawn if either function is missing, so a true flag means that both
        // pointers can be called.
        d.dynamicStrides = d.cmdBindVertexBuffers2 && d.cmdSetPrimitiveTopology;
    }

    VkSemaphoreTypeCreateInfo timelineType =
        vkInit<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
    // Without this type the semaphore would be binary, with no counter for completedSerial to read
    // and no values to wait for.
    timelineType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo semaphoreInfo = vkInit<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    semaphoreInfo.pNext = &timelineType;
    vkCreateSemaphore(d.device, &semaphoreInfo, nullptr, &d.submitTimeline);

    VkCommandPoolCreateInfo poolInfo = vkInit<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Init buffers are short-lived, recorded once and then freed, which is what the transient flag
    // tells the driver.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT | VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = d.queueFamily;
    vkCreateCommandPool(d.device, &poolInfo, nullptr, &d.initPool);
    return result;
}

// Waits for the GPU first, because command buffers in use may not be freed. Work still open in the
// init buffer is ended but never submitted, so it is dropped. The device goes last, as the pool
// and the semaphore belong to it.
VulkanDevice::~VulkanDevice() {
    if (!device)
        return;
    vkDeviceWaitIdle(device);
    if (initBuffer) {
        vkEndCommandBuffer(initBuffer);
        vkFreeCommandBuffers(device, initPool, 1, &initBuffer);
    }
    for (const Retired& r : retiredInit)
        vkFreeCommandBuffers(device, initPool, 1, &r.commands);
    vkDestroyCommandPool(device, initPool, nullptr);
    vkDestroySemaphore(device, submitTimeline, nullptr);
    vkDestroyDevice(device, nullptr);
}

// Makes all earlier writes visible to all later reads and writes on the queue. Earlier reads need
// no access bit: the stage dependency alone keeps later writes behind them. It changes no image
// layouts, and it must be recorded outside a rendering pass.
void VulkanDevice::fullBarrier(VkCommandBuffer commands) {
    VkMemoryBarrier barrier = vkInit<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// Returns the open init buffer, or starts a new one after freeing those the GPU has finished. The
// buffer stays owned by the device: callers record into it but must not end, submit or free it,
// and they must ask again after a submit, which closes it.
VkCommandBuffer VulkanDevice::initCommands() {
    if (initBuffer)
        return initBuffer;
    uint64_t done = completedSerial();
    for (size_t i = 0; i < retiredInit.size();) {
        if (retiredInit[i].serial <= done) {
            vkFreeCommandBuffers(device, initPool, 1, &retiredInit[i].commands);
            // The last entry fills the gap and i stays put, so the moved entry is checked next.
            // The order of the list carries no meaning.
            retiredInit[i] = retiredInit.back();
            retiredInit.pop_back();
        } else {
            ++i;
        }
    }
    VkCommandBufferAllocateInfo allocate =
        vkInit<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocate.commandPool = initPool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    vkAllocateCommandBuffers(device, &allocate, &initBuffer);
    // Numbers the batch now being recorded. A caller can remember this value and later pass it to
    // finishInit.
    initCount++;
    VkCommandBufferBeginInfo begin = vkInit<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(initBuffer, &begin);
    return initBuffer;
}

// Sends the pending init work and the caller's commands as one batch and returns its serial. A
// serial is returned even when the submission is skipped or fails, so it is no proof of success.
// No lock is taken here, and Vulkan requires access to a queue to be serialised, so calls must not
// overlap.
uint64_t VulkanDevice::submit(const VkCommandBuffer* commands, uint32_t count, const Wait* waits, uint32_t waitCount,
                              const Signal* signals, uint32_t signalCount) {
    std::vector<VkCommandBuffer> buffers;
    VkCommandBuffer init = initBuffer;
    // Init work goes first in the batch, ahead of the commands that may depend on it. Clearing the
    // member makes the next initCommands() start a new buffer instead of recording into one that
    // is already ended.
    if (init) {
        vkEndCommandBuffer(init);
        buffers.push_back(init);
        initBuffer = VK_NULL_HANDLE;
    }
    buffers.insert(buffers.end(), commands, commands + count);

    std::vector<VkSemaphore> waitSemaphores, signalSemaphores;
    std::vector<uint64_t> waitValues, signalValues;
    std::vector<VkPipelineStageFlags> waitStages;
    for (uint32_t i = 0; i < waitCount; ++i) {
        waitSemaphores.push_back(waits[i].semaphore);
        waitValues.push_back(waits[i].value);
        waitStages.push_back(waits[i].stages);
    }
    for (uint32_t i = 0; i < signalCount; ++i) {
        signalSemaphores.push_back(signals[i].semaphore);
        signalValues.push_back(signals[i].value);
    }
    // The number is used up whether or not the submission succeeds, so timeline values only ever
    // rise, as Vulkan demands of timeline signals.
    uint64_t serial = ++lastSerial;
    signalSemaphores.push_back(submitTimeline);
    signalValues.push_back(serial);

    VkTimelineSemaphoreSubmitInfo timeline =
        vkInit<VkTimelineSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
    // The value arrays must match the semaphore arrays in length and order. Vulkan ignores the
    // entries that belong to binary semaphores, so both kinds can be mixed in one call.
    timeline.waitSemaphoreValueCount = uint32_t(waitValues.size());
    timeline.pWaitSemaphoreValues = waitValues.data();
    timeline.signalSemaphoreValueCount = uint32_t(signalValues.size());
    timeline.pSignalSemaphoreValues = signalValues.data();
    VkSubmitInfo info = vkInit<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    info.pNext = &timeline;
    info.waitSemaphoreCount = uint32_t(waitSemaphores.size());
    info.pWaitSemaphores = waitSemaphores.data();
    info.pWaitDstStageMask = waitStages.data();
    info.commandBufferCount = uint32_t(buffers.size());
    info.pCommandBuffers = buffers.data();
    info.signalSemaphoreCount = uint32_t(signalSemaphores.size());
    info.pSignalSemaphores = signalSemaphores.data();
    // An armed loss is recorded before the lost() test, so this submission is the first one it
    // affects.
    if (reached(DeviceLossPoint::Submit))
        lose(armedReason.load());
    if (!lost()) {
        VkResult result = vkQueueSubmit(queue, 1, &info, VK_NULL_HANDLE);
        // Only accepted work moves submittedSerial, which may therefore trail lastSerial;
        // waitSerial relies on that gap.
        if (result == VK_SUCCESS)
            submittedSerial = serial;
        else if (result == VK_ERROR_DEVICE_LOST)
            lose(DXGI_ERROR_DEVICE_REMOVED);
        else
            logError("vkQueueSubmit failed (%d)", int(result));
    }
    // The buffer may still be running, so it is kept with its serial and batch number until
    // initCommands() or the destructor frees it. initCount still names this batch, because it only
    // grows when a new buffer is begun.
    if (init)
        retiredInit.push_back({init, serial, initCount});
    return serial;
}

// Waits until the init batch with this number is done, submitting it first if it is still open.
// With batch 3 open and initCount at 3, submit might give serial 10; the loop then finds number 3
// and waits for 10. A batch no longer in the list was already freed as finished, so there is
// nothing to wait for.
void VulkanDevice::finishInit(uint64_t number) {
    if (initBuffer && number == initCount)
        submit(nullptr, 0, nullptr, 0, nullptr, 0);
    for (const Retired& retired : retiredInit) {
        if (retired.number == number) {
            waitSerial(retired.serial);
            return;
        }
    }
}

// Returns the highest serial the GPU has signalled. On a lost device it returns the largest value,
// so every serial compares as complete and nobody keeps waiting for work that cannot finish.
uint64_t VulkanDevice::completedSerial() {
    uint64_t value = 0;
    if (vkGetSemaphoreCounterValue(device, submitTimeline, &value) == VK_ERROR_DEVICE_LOST) {
        lose(DXGI_ERROR_DEVICE_REMOVED);
        return UINT64_MAX;
    }
    return value;
}

// Serials that a lost device never submitted never arrive: the wait stops at the last submitted one.
void VulkanDevice::waitSerial(uint64_t serial) {
    // If serials 6 and 7 were handed out but 5 was the last one accepted, a wait for 7 becomes a
    // wait for 5. Without this clamp the unlimited timeout could block forever.
    waitValue(submitTimeline, std::min(serial, submittedSerial), UINT64_MAX);
}

void VulkanDevice::waitIdle() {
    if (vkQueueWaitIdle(queue) == VK_ERROR_DEVICE_LOST)
        lose(DXGI_ERROR_DEVICE_REMOVED);
}

// Blocks until the timeline semaphore reaches at least the value, or the timeout passes. The
// result goes back unchanged, so callers with a finite timeout must tell VK_TIMEOUT from success;
// only a lost device is also recorded.
VkResult VulkanDevice::waitValue(VkSemaphore semaphore, uint64_t value, uint64_t timeoutNanoseconds) {
    VkSemaphoreWaitInfo info = vkInit<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
    info.semaphoreCount = 1;
    info.pSemaphores = &semaphore;
    info.pValues = &value;
    VkResult result = vkWaitSemaphores(device, &info, timeoutNanoseconds);
    if (result == VK_ERROR_DEVICE_LOST)
        lose(DXGI_ERROR_DEVICE_REMOVED);
    return result;
}

// The exchange succeeds only while the reason is still S_OK, so the first reason stays and is
// logged once, even if several threads notice the loss together.
void VulkanDevice::lose(HRESULT reason) {
    HRESULT expected = S_OK;
    if (removedReason.compare_exchange_strong(expected, reason))
        logError("the device was lost (%#x)", unsigned(reason));
}

// The reason is stored before the point, so a thread that sees the point armed also finds its
// reason.
void VulkanDevice::arm(DeviceLossPoint point, HRESULT reason) {
    armedReason = reason;
    armedPoint = int(point);
}

// Fires once: the matching call swaps the point for -1, the disarmed value, and later calls return
// false until arm() is used again. Other points leave the armed one untouched.
bool VulkanDevice::reached(DeviceLossPoint point) {
    int expected = int(point);
    return armedPoint.compare_exchange_strong(expected, -1);
}

// Returns the first allowed type with all required and preferred flags, else the first with just
// the required ones, else -1. Say allowedTypes is 6 (types 1 and 2), type 1 has only the required
// flags and type 2 has both sets: type 1 becomes the fallback, then type 2 is returned. Passing 0
// as preferred accepts the first match at once.
int VulkanDevice::memoryType(uint32_t allowedTypes, VkMemoryPropertyFlags required,
                             VkMemoryPropertyFlags preferred) const {
    int fallback = -1;
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if (!(allowedTypes & (1u << i)))
            continue;
        VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        if ((flags & required) != required)
            continue;
        if ((flags & preferred) == preferred)
            return int(i);
        if (fallback < 0)
            fallback = int(i);
    }
    return fallback;
}

// Formats outside this table give VK_FORMAT_UNDEFINED, which callers have to treat as unsupported.
// formatBytes lists the same formats, so a new one belongs in both.
VkFormat vulkanFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case DXGI_FORMAT_R32G32B32A32_UINT: return VK_FORMAT_R32G32B32A32_UINT;
    case DXGI_FORMAT_R32G32B32_FLOAT: return VK_FORMAT_R32G32B32_SFLOAT;
    case DXGI_FORMAT_R32G32B32_UINT: return VK_FORMAT_R32G32B32_UINT;
    case DXGI_FORMAT_R32G32_FLOAT: return VK_FORMAT_R32G32_SFLOAT;
    case DXGI_FORMAT_R32G32_UINT: return VK_FORMAT_R32G32_UINT;
    case DXGI_FORMAT_R8G8B8A8_UNORM: return VK_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_R32_TYPELESS: return VK_FORMAT_D32_SFLOAT; // only as a depth buffer's storage
    case DXGI_FORMAT_D32_FLOAT: return VK_FORMAT_D32_SFLOAT;
    case DXGI_FORMAT_R32_FLOAT: return VK_FORMAT_R32_SFLOAT;
    case DXGI_FORMAT_R32_UINT: return VK_FORMAT_R32_UINT;
    case DXGI_FORMAT_R16_UINT: return VK_FORMAT_R16_UINT;
    case DXGI_FORMAT_R8_UNORM: return VK_FORMAT_R8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_UNORM: return VK_FORMAT_B8G8R8A8_UNORM;
    default: return VK_FORMAT_UNDEFINED;
    }
}

// Bytes per texel; a row of 100 R32G32B32_FLOAT texels takes 1200 bytes before any alignment.
// Unknown formats give 0, so check the result before dividing by it.
uint32_t formatBytes(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_UINT: return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT:
    case DXGI_FORMAT_R32G32B32_UINT: return 12;
    case DXGI_FORMAT_R32G32_FLOAT:
    case DXGI_FORMAT_R32G32_UINT: return 8;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_R32_UINT: return 4;
    case DXGI_FORMAT_R16_UINT: return 2;
    case DXGI_FORMAT_R8_UNORM: return 1;
    default: return 0;
    }
}

// One comparison is enough because vulkanFormat maps both R32_TYPELESS and D32_FLOAT to this
// format and yields no other depth format.
bool isDepthFormat(VkFormat format) { return format == VK_FORMAT_D32_SFLOAT; }

} // namespace d3d12vk

// A running total for the whole process that is not reset here; to check one stretch of work,
// compare the values before and after it.
uint32_t vulkanValidationMessageCount() { return d3d12vk::validationMessages.load(); }

// Creates the instance if none exists yet, so asking this first makes a later requestValidation
// come too late. The answer is what was really enabled, not what was requested.
bool vulkanValidationEnabled() {
    d3d12vk::Instance* i = d3d12vk::instance();
    return i && i->validation;
}
