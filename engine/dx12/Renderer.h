#pragma once
// The Direct3D 12 program's device layer, one instance: Renderer::renderer. Same operations as the
// OpenGL renderer, so that the game cannot tell them apart except for the clear colour's alpha (0),
// frame callbacks that run only at the first frame after a resize, and a depth mask that also
// switches the depth test.
//
// Fully synchronous: swapBuffers waits for the graphics processor at the end of every frame, so one
// frame is in flight, one allocator serves all drawing, and upload-heap buffers (vertices, indices,
// constants) are rewritten in place between frames.
//
// Constant data: every draw copies its shader's constant buffer into a slot of one mapped upload
// buffer. Slots come in pools by size (256, 512, ... bytes); slot j of a pool is the j-th draw of that
// size in the frame. The shader-visible heap holds the 256 texture descriptors, then one constant view
// per slot. A pool that runs out of views grows by one slot per draw until the heap is full; draws
// beyond that are skipped for the frame and the next beginFrame re-creates buffer and heap larger.
// Heap layout: texture slots, the sprite runs' constant views, the sprite arrays' views, then the
// constant views of the pools.
//
// Sprites of the game's sprite shaders are gathered into runs (sprites, drawn by spriteRuns from the
// spriteArrays): a run is drawn when a sprite of another program, texture array or projection comes,
// before any other draw, clear, scissor or depth change, texture upload into an array, and at the
// frame's end. A frame that opens as the last ones did gets its opening copied from a kept picture
// (opening, OpeningRecord.h).
//
// Every device object is held by a ComPtr; raw pointers are passed where the calls take them. A call
// that fails during init makes init say which and return false with nothing made; one that fails
// later marks the device as lost (succeeded), and the frame loop ends after that frame.
#include "engine/d3d12_on_vulkan/Dxgi.h" // first: the Windows types and interface ids the others use

#include "engine/assets/Mesh.h"
#include "engine/dx12/FrameStatistics.h"
#include "engine/dx12/SpriteArrays.h"
#include "engine/dx12/SpriteRuns.h"
#include "engine/batching/OpeningRecord.h"
#include "engine/render/RendererContract.h"
#include "engine/batching/SpriteBatch.h"

#include <directx/d3dx12.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

class GLWindow;
class Shader;
class Texture;
enum class SpriteTrim;

class Renderer {
public:
    template <class T> using ComPtr = Microsoft::WRL::ComPtr<T>;

    struct RegisteredFunction {
        void (*function)(void*);
        void* userData;
    };
    struct ScissorRect {
        int32_t left, top, right, bottom; // pixels from the top-left corner
    };
    struct ConstantPool {
        uint64_t slotSize = 0; // bytes: pool k holds (k + 1) x 256
        uint64_t base = 0;     // byte offset of its first slot in constantBuffer
        uint64_t capacity = 0; // slots that have a view
        uint64_t used = 0;     // slots handed out this frame
        // Descriptor of its first slot's view, fixed from one layout to the next, so that a pool
        // growing in the middle of a frame does not shift the views of the pools behind it.
        uint64_t firstView = 0;
    };
    struct TextureSlot {
        Texture* owner = nullptr;        // null while the slot is free
        ComPtr<ID3D12Resource> resource; // kept after release until the slot is used again
        D3D12_SHADER_RESOURCE_VIEW_DESC viewDesc = {};
    };
    struct SlotRange {
        uint32_t first, last; // inclusive
    };

    static constexpr int backBufferCount = 2;
    static constexpr int textureSlotCount = 256; // descriptors 0..255 of cbvSrvHeap
    static constexpr int samplerHeapCount = 32;  // samplerCount filled at init, the others empty
    static constexpr int samplerCount = 8;
    static constexpr int unitCount = 6;                        // texture units: registers t0..t5, s0..s5
    static constexpr int freeStackCapacity = 1024;             // released handles waiting per kind
    static constexpr int stagingCapacity = 128;                // texture uploads between two flushes
    static constexpr int constantPoolCount = 16;               // at construction: slots of 256 .. 4096 bytes
    static constexpr uint64_t initialConstantBytes = 32505856; // 31 MiB
    static constexpr uint64_t runViewBase = textureSlotCount;
    static constexpr uint64_t arrayViewBase = runViewBase + SpriteRuns::slotCount;
    static constexpr uint64_t constantViewBase = arrayViewBase + SpriteArrays::maxGroups;
    // Meshes up to this size are kept in CPU memory too and may join a run (a sprite is a quad).
    static constexpr unsigned batchMeshMaxVertices = 16;
    static constexpr unsigned batchMeshMaxIndices = 48;
    static constexpr DXGI_FORMAT backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    static constexpr DXGI_FORMAT depthFormat = DXGI_FORMAT_D32_FLOAT;
    // The conventions that differ from the OpenGL program's (RendererContract.h).
    static constexpr float clearAlpha = 0;
    static constexpr bool depthMaskSwitchesDepthTest = true;
    static constexpr bool frameCallbacksEveryFrame = false; // only at the first frame after a resize
    static constexpr const char* apiName = "Direct3D 12";
    static constexpr WindowSurface windowSurface = WindowSurface::VulkanSurface;

    std::vector<RegisteredFunction> frameCallbacks; // run in order after a resize; appended to directly
    ScissorRect scissorRect = {0, 0, 0, 0};
    // A resize reached the swap chain; views, depth buffer and callbacks are redone by beginFrame.
    bool viewportSet = false;
    ComPtr<ID3D12GraphicsCommandList> commandList;       // the frame's drawing
    ComPtr<ID3D12GraphicsCommandList> uploadCommandList; // texture copies; open between flushes
    D3D12_CPU_DESCRIPTOR_HANDLE rtvHandle = {0};
    D3D12_CPU_DESCRIPTOR_HANDLE dsvHandle = {0};
    ComPtr<ID3D12Device> device;
    ComPtr<ID3D12RootSignature> rootSignature;
    D3D12_VIEWPORT viewport = {0, 0, 0, 0, 0, 1}; // its size is also the back buffers' and depth's
    ComPtr<ID3D12CommandQueue> commandQueue;
    ComPtr<ID3D12DescriptorHeap> rtvHeap;
    ComPtr<ID3D12DescriptorHeap> dsvHeap;
    ComPtr<ID3D12Resource> depthBuffer;
    ComPtr<ID3D12DescriptorHeap> cbvSrvHeap;
    uint32_t rtvDescriptorSize = 0;
    ComPtr<ID3D12Resource> renderTargets[backBufferCount];
    ComPtr<ID3D12CommandAllocator> commandAllocator;
    ComPtr<ID3D12CommandAllocator> uploadCommandAllocator;
    ComPtr<ID3D12Fence> fence; // made by the first flushUploads
    HANDLE fenceEvent = nullptr;
    uint64_t fenceValue = 0; // the next value to signal
    bool uploadsPending = false;
    // The device was removed, or a call failed after init: the frame loop ends after this frame.
    bool deviceLost = false;
    // A frame has been swapped since init. Until then the game's draws find no constant slot and the
    // first frame shows only the clear; sprite runs, which have slots of their own, wait with them.
    bool frameSwapped = false;

    std::vector<ComPtr<ID3D12Resource>> vertexResources;
    std::vector<D3D12_VERTEX_BUFFER_VIEW> vertexViews;
    std::vector<ComPtr<ID3D12Resource>> indexResources;
    std::vector<D3D12_INDEX_BUFFER_VIEW> indexViews;
    // Per handle: the vertices of a small sprite-layout mesh, the indices of a small mesh; else empty.
    std::vector<std::vector<float>> vertexCopies;
    std::vector<std::vector<uint32_t>> indexCopies;

    SpriteBatch sprites; // the pending run
    SpriteRuns spriteRuns;
    SpriteArrays spriteArrays;
    // The frame's opening (OpeningRecord.h), recorded from beginFrame until the first draw other
    // than a clear or a fill, and its picture (in the copy-source state), null until first kept.
    OpeningRecord opening;
    FrameStatistics frameStatistics; // counts a frame's shading when enabled (benchmarks)
    ComPtr<ID3D12Resource> openingPicture;

    uint32_t frameIndex = 0;
    ComPtr<IDXGISwapChain3> swapChain;

    ComPtr<ID3D12Resource> constantBuffer;
    uint64_t constantBufferSize = 0;
    uint64_t constantBytesThisFrame = 0;
    // A draw of this frame found no room for its constants and was left out; the next frame has room.
    bool frameIncomplete = false;
    uint8_t* constantBufferCpu = nullptr;
    std::vector<ConstantPool> constantPools;
    uint64_t constantBufferTop = 0;
    uint64_t constantViewCapacity = 0;
    bool constantLayoutDirty = false;

    TextureSlot textureSlots[textureSlotCount];
    std::vector<SlotRange> freeTextureSlots;
    D3D12_SAMPLER_DESC samplerDescs[samplerHeapCount] = {};
    ComPtr<ID3D12DescriptorHeap> samplerHeaps[samplerHeapCount];

    uint32_t freeVertexInputHandles[freeStackCapacity] = {};
    int32_t freeVertexInputCount = 0;
    uint32_t freeIndexHandles[freeStackCapacity] = {};
    int32_t freeIndexCount = 0;
    GLWindow* window = nullptr;
    bool depthTestEnabled = true; // chooses each shader's pipeline state
    // No draw has written the depth buffer since its last clear, so every fragment passes the test.
    bool depthUntouched = false;
    int32_t maxTextureSize = 0; // pixels; 16384 from init

    // Never destroyed: the program ends without shutdown, after its window, and its device objects
    // must not be released then.
    static Renderer& renderer;
    // The sampler index last bound per texture unit; -1 forces the next bind to set it.
    static int boundSamplers[16];
    static ComPtr<ID3D12Resource> stagingBuffers[stagingCapacity];
    static int stagingBufferCount;

    Renderer();

    // Frame operations, called as by the OpenGL program.
    void viewPort(int x, int y, int width, int height);
    // False, with a message on standard error naming the call that failed, when a device object
    // could not be made; the renderer is then as constructed (canDraw false).
    bool init();
    // Whether anything can be drawn: false without a device. The game then skips its GPU assets and
    // the program ends as when its window cannot be made.
    bool canDraw() const { return commandList != nullptr; }
    void beginFrame();
    void clear();
    void clearDepth();
    // From the window's bottom-left corner, y up, as in the OpenGL program; kept turned over in scissorRect.
    void scissor(int x0, int y0, int x1, int y1);
    void enableDepthTest(bool enable);
    void enableDepthMask(bool enable); // the same as enableDepthTest here
    void endFrame();
    void swapBuffers();

    // Waits for the graphics processor, releases every device object and returns to the state of
    // construction (frame callbacks kept), so that init may run again, on another window.
    void shutdown();

    // Whether a call succeeded. A failure says which call it was on standard error (only the first
    // of a loss) and takes the device-lost path: deviceLost, so the frame loop ends after this frame.
    // During init the first failure ends the start-up instead.
    bool succeeded(HRESULT result, const char* call);

    void getHardwareAdapter(IDXGIFactory1* factory, IDXGIAdapter1** adapter);
    bool createDepthBuffer(int width, int height);
    void flushUploads();

    // Constant data (one slot per draw).
    // A buffer and view heap that could not be made leave the old heap in place and no constant
    // buffer: draws then find no slot.
    bool createConstantBuffer(uint64_t size);
    // Copies size bytes (a multiple of 256, at most 4096) into this draw's slot and binds its view
    // as root table 0. False when the frame's budget or the heap's views are used up.
    bool setConstants(const void* data, uint32_t size);
    void prepareConstantsForFrame();
    bool noRoomForConstants();

    // Vertex and index buffers behind small handles; buffers live on an upload heap.
    unsigned createVertexInputBuffer(unsigned vertexCount, float* data, Mesh::VertexInputDesc layout);
    // In place when the byte count is unchanged; any other size makes a new buffer of exactly that
    // size, under the same handle.
    unsigned updateVertexInputBuffer(unsigned handle, unsigned vertexCount, float* data, Mesh::VertexInputDesc layout);
    unsigned createIndexBuffer(unsigned count, unsigned* data);
    unsigned updateIndexBuffer(unsigned handle, unsigned count, unsigned* data);
    // Release the handle; its buffer stays until the handle is taken again.
    void deleteVertexInputBuffer(unsigned handle) { pushToFreeVertexHandleStack(handle); }
    void deleteIndexBuffer(unsigned handle) { pushToFreeIndexHandleStack(handle); }
    void pushToFreeVertexHandleStack(unsigned handle);
    void popFromFreeVertexHandleStack();
    void pushToFreeIndexHandleStack(unsigned handle);
    void popFromFreeIndexHandleStack();

    // Adds a draw of the bound sprite shader to the pending run (drawing the run first when the sprite
    // cannot join it); false when the sprite cannot be batched and must be drawn as usual.
    // A sprite of one opaque colour whose quad holds the whole box it may paint (the scissor box inside
    // the viewport) becomes a clear of that box. A draw with the depth test on still draws the quad for
    // its depth, with colour writes off.
    struct SpriteFill {
        float colour[4];
        D3D12_RECT box;
    };
    // Whether the draw is such a sprite, and the clear that stands for it.
    bool findSpriteFill(const Shader& shader, int indexHandle, int vertexHandle, SpriteFill& fill) const;
    void clearSpriteFill(const SpriteFill& fill);
    // Every draw and every sprite that joins a run calls this: with the depth test on, it writes depth.
    void noteDraw() {
        if (depthTestEnabled)
            depthUntouched = false;
    }
    bool addSprite(const Shader& shader, int indexHandle, int vertexHandle);
    // Draws the pending run and restores the bound shader's pipeline and texture unit 0.
    void flushSprites();
    void noteOpeningClear(bool colour, const float* rgba);
    bool copyOpening(bool keep);
    void drawOpeningRun();

    // Texture slots (descriptor i of cbvSrvHeap) and samplers.
    // Lowest free slot first; -1 when all 256 are taken.
    int acquireTextureSlot();
    void releaseTextureSlot(unsigned slot);
    // First of the 32 descriptions equal to desc field by field; 0 when none is.
    int findSampler(const D3D12_SAMPLER_DESC& desc) const;
    void releaseStagingBuffers();
    // Makes room on the staging list: flushes the uploads when it is full.
    void reserveStagingBuffer();
    // Copies count subresources of a texture (desc; in the copy-destination state) through a new
    // staging buffer on the upload list (d3dx12's UpdateSubresources), then makes it readable by
    // pixel shaders. False when no staging buffer could be made or filled.
    bool uploadTexture(ID3D12Resource* texture, const D3D12_RESOURCE_DESC& desc, UINT count,
                       const D3D12_SUBRESOURCE_DATA* data);

    // A committed buffer on an upload heap, in the generic-read state; null when it cannot be made.
    ComPtr<ID3D12Resource> createUploadBuffer(uint64_t bytes);

    D3D12_GPU_DESCRIPTOR_HANDLE viewHeapGpuHandle(uint64_t index) const;
    D3D12_CPU_DESCRIPTOR_HANDLE viewHeapCpuHandle(uint64_t index) const;

private:
    bool createDeviceObjects();
    bool createSwapChain(IDXGIFactory2* factory);
    bool createCommandLists();
    bool createRenderTargetViews();
    bool createRootSignature();
    bool createSamplers();
    void fillSamplerDescs();
    void createConstantViews();
    void transitionBackBuffer(D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after);
    void waitForFence(uint64_t value);
    // Signals the next fence value on the queue and waits until the graphics processor reaches it.
    void waitForQueue();
    unsigned takeVertexHandle();
    unsigned takeIndexHandle();
    // Maps the buffer, copies the bytes in and unmaps it.
    void writeBuffer(ID3D12Resource* resource, const void* data, uint64_t bytes);

    uint32_t descriptorIncrement = 0; // of the view heap
    bool commandListOpen = false;     // commandList records: from its reset to endFrame's close
};
static_assert(RendererContract<Renderer>);
