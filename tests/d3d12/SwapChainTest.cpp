// The swap chain on an SDL window: buffer indices, clears that reach the screen through Present,
// ResizeBuffers, and calls the chain refuses without stopping presenting; each through both ways a
// software device presents (shared memory with the X server, and Vulkan's swap chain). Then the DXGI
// objects themselves: the interfaces each answers to, parents, descriptions, adapters and their LUIDs.
#include "tests/d3d12/D3D12Fixture.h"

#include <cwchar>
#include <functional>
#include <set>
#include <utility>

using Microsoft::WRL::ComPtr;

// These tests drive swap chains on real SDL windows and compare return codes, buffer contents and,
// where the screen can be read, the pixels shown. D3D12SwapChain runs each of its tests once per
// way of presenting, chosen by an environment variable while the window is opened; a frame is
// cleared, read back, returned to the present state and then presented. D3D12Dxgi keeps a factory
// and a window, and its tests make the chains they need to check identity, descriptions, argument
// checks and adapters. Both fixtures take device, queue and fence from D3D12Test, so its SetUp
// runs first and its TearDown last.
class D3D12SwapChain : public D3D12Test, public ::testing::WithParamInterface<bool> {
public:
    TestWindow test;
    // Copied from test without a reference of its own, so TearDown does not release it here.
    IDXGISwapChain3* swapChain = nullptr;
    ID3D12DescriptorHeap* rtvHeap = nullptr;
    // Odd: rows of 173 pixels are where a driver pads its images' rows (lavapipe to 176).
    static constexpr UINT windowWidth = 173;

    void SetUp() override {
        D3D12Test::SetUp();
        // Read when the swap chain is made.
        if (GetParam())
            setenv("CENDRAK_VULKAN_SWAPCHAIN", "1", 1);
        test.open(queue, windowWidth, 120);
        // Cleared right after the chain is made, so the choice does not leak into chains that
        // later tests make in the same process.
        unsetenv("CENDRAK_VULKAN_SWAPCHAIN");
        swapChain = test.swapChain;
        ASSERT_NE(swapChain, nullptr);
        // One descriptor is enough, because the view is written anew for whichever back buffer a
        // frame uses.
        D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    }

    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, hence the null checks here and
        // below. The wait comes first so that nothing is released while the GPU may still use it.
        if (queue && fence)
            waitForGpu();
        if (rtvHeap)
            rtvHeap->Release();
        // The chain was made on the base fixture's queue, so it has to go before the base tears
        // down.
        test.close();
        D3D12Test::TearDown();
    }

    // Clears the current back buffer, reads it back, presents it; returns its pixel at (x, y).
    std::vector<uint8_t> clearAndPresent(const float color[4], UINT x, UINT y) {
        // Read before Present, which moves the index on to the other buffer.
        UINT index = swapChain->GetCurrentBackBufferIndex();
        ID3D12Resource* backBuffer = nullptr;
        EXPECT_EQ(swapChain->GetBuffer(index, IID_PPV_ARGS(&backBuffer)), S_OK);
        D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        device->CreateRenderTargetView(backBuffer, nullptr, rtv);
        barrier(backBuffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ClearRenderTargetView(rtv, color, 0, nullptr);
        // The read-back copies from the buffer, so it needs the copy source state; the barrier
        // after it brings back the present state that Present requires.
        barrier(backBuffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        std::vector<uint8_t> pixels = readPixels(backBuffer);
        barrier(backBuffer, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT);
        execute();
        // The reference is dropped before the function returns, because ResizeBuffers refuses to
        // run while a back buffer is held.
        backBuffer->Release();
        EXPECT_EQ(swapChain->Present(1, 0), S_OK);
        waitForGpu();
        // The buffer is fetched again just for its width, which differs from the window's after a
        // resize.
        ID3D12Resource* again = nullptr;
        swapChain->GetBuffer(index, IID_PPV_ARGS(&again));
        UINT64 width = again->GetDesc().Width;
        again->Release();
        // The pixels are tightly packed, 4 bytes each. At (10, 10) in a buffer 173 wide the offset
        // is (10 * 173 + 10) * 4 = 6960.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    UINT presentCount() {
        UINT count = 0;
        EXPECT_EQ(swapChain->GetLastPresentCount(&count), S_OK);
        return count;
    }
};

TEST_P(D3D12SwapChain, BuffersAlternateAndClearsReachTheWindow) {
    // Each component is 0 or 1, so multiplying by 255 gives an exact byte. Blue has alpha 0 so
    // that the read-back covers alpha too: {0, 0, 1, 0} must come back as 0, 0, 255, 0.
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {1, 1, 0, 1}};
    for (int frame = 0; frame < 4; ++frame) {
        // Four frames over two buffers give the indices 0, 1, 0, 1, so each buffer is used a
        // second time after it was presented.
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), UINT(frame % 2)) << frame;
        std::vector<uint8_t> pixel = clearAndPresent(colors[frame], 10, 10);
        EXPECT_EQ(pixel, (std::vector<uint8_t>{uint8_t(colors[frame][0] * 255), uint8_t(colors[frame][1] * 255),
                                               uint8_t(colors[frame][2] * 255), uint8_t(colors[frame][3] * 255)}))
            << frame;
    }
    EXPECT_EQ(presentCount(), 4u);
    // The last frame, yellow, reaches the screen; the window's alpha is not the back buffer's.
    if (!TestWindow::canReadScreen())
        GTEST_SKIP() << "xwd or ImageMagick is missing";
    EXPECT_EQ(test.waitUntilShown(80, 60, {255, 255, 0}), (std::vector<uint8_t>{255, 255, 0}));
}

TEST_P(D3D12SwapChain, ResizeBuffersWantsTheBuffersReleased) {
    ID3D12Resource* held = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&held)), S_OK);
    // The reference in held is the reason for the refusal; the same call succeeds in the loop
    // below once it is released.
    EXPECT_EQ(swapChain->ResizeBuffers(2, 200, 100, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    held->Release();
    const float blue[4] = {0, 0, 1, 1};
    clearAndPresent(blue, 0, 0); // leaves the index at 1
    struct Case {
        UINT width, height, expectedWidth, expectedHeight;
    } cases[] = {{200, 100, 200, 100}, {0, 0, windowWidth, 120}}; // 0 takes the window's size
    for (const Case& c : cases) {
        ASSERT_EQ(swapChain->ResizeBuffers(2, c.width, c.height, DXGI_FORMAT_UNKNOWN, 0), S_OK);
        // In the first case the blue frame had left the index at 1, so 0 shows that the resize
        // starts over. In the second, the red and green frames had already brought it back to 0.
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 0u);
        for (UINT i = 0; i < 2; ++i) {
            ASSERT_EQ(swapChain->GetBuffer(i, IID_PPV_ARGS(&held)), S_OK);
            D3D12_RESOURCE_DESC desc = held->GetDesc();
            EXPECT_EQ(desc.Width, c.expectedWidth);
            EXPECT_EQ(desc.Height, c.expectedHeight);
            // DXGI_FORMAT_UNKNOWN in the resize keeps the format the chain had.
            EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
            // Released in each round, or the next case's ResizeBuffers would be refused like the
            // first one.
            held->Release();
        }
        const float red[4] = {1, 0, 0, 1};
        // The bottom right pixel proves the new size is really backed by memory. For 200 x 100 it
        // is (199, 99), at offset (99 * 200 + 199) * 4 = 79996, the last 4 of 80000 bytes.
        EXPECT_EQ(clearAndPresent(red, c.expectedWidth - 1, c.expectedHeight - 1),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
        // Buffers of another size than the window's are stretched to it.
        if (TestWindow::canReadScreen()) {
            // Row 110 lies below a buffer 100 high but inside the window of 173 x 120, so in the
            // first case red can get there just by stretching.
            EXPECT_EQ(test.waitUntilShown(150, 110, {255, 0, 0}), (std::vector<uint8_t>{255, 0, 0}));
        }
        // The second frame comes from the other buffer, so both resized buffers are seen on the
        // screen. It also leaves green behind, so the next case cannot pass on red left over from
        // this one.
        const float green[4] = {0, 1, 0, 1};
        clearAndPresent(green, 0, 0);
        if (TestWindow::canReadScreen()) {
            EXPECT_EQ(test.waitUntilShown(150, 110, {0, 255, 0}), (std::vector<uint8_t>{0, 255, 0}));
        }
    }
}

// Each row reaches its own row of the window: a frame whose left and right halves differ shows them
// where they were drawn, top to bottom (the back buffer's rows may lie further apart than its width).
TEST_P(D3D12SwapChain, HalvesReachTheWindowWhereTheyWereDrawn) {
    // Everything this test proves is on the screen, so it skips before drawing rather than at the
    // end.
    if (!TestWindow::canReadScreen())
        GTEST_SKIP() << "xwd or ImageMagick is missing";
    ID3D12Resource* backBuffer = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(swapChain->GetCurrentBackBufferIndex(), IID_PPV_ARGS(&backBuffer)), S_OK);
    const D3D12_RESOURCE_DESC desc = backBuffer->GetDesc();
    const LONG width = LONG(desc.Width), height = LONG(desc.Height);
    D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
    device->CreateRenderTargetView(backBuffer, nullptr, rtv);
    barrier(backBuffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    list->ClearRenderTargetView(rtv, red, 0, nullptr);
    // The right and bottom edges are exclusive. With a width of 173 the split is at 86: columns 0
    // to 85 stay red and 86 to 172 turn green.
    const D3D12_RECT right = {width / 2, 0, width, height};
    list->ClearRenderTargetView(rtv, green, 1, &right);
    barrier(backBuffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    execute();
    backBuffer->Release();
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    waitForGpu();
    // Columns 80 and 92 lie six pixels to either side of the split at 86, so a small shift shows.
    // If rows 176 pixels apart were read as 173 apart, the point (10, 5) would come from pixel 5 *
    // 173 + 10 = 875, which is row 4, column 171: green instead of red.
    struct Point {
        int x, y;
        std::vector<uint8_t> rgb;
    } points[] = {{10, 5, {255, 0, 0}},   {165, 5, {0, 255, 0}},  {10, 115, {255, 0, 0}},
                  {80, 115, {255, 0, 0}}, {92, 115, {0, 255, 0}}, {165, 115, {0, 255, 0}}};
    for (const Point& p : points)
        EXPECT_EQ(test.waitUntilShown(p.x, p.y, p.rgb), p.rgb) << p.x << ", " << p.y;
}

// A refused call changes nothing: the buffer index, the present count and the chain's frames stay as
// they were, and the next frame reaches the window. A test present shows nothing either.
TEST_P(D3D12SwapChain, RefusedCallsLeaveTheChainPresenting) {
    const float green[4] = {0, 1, 0, 1};
    // One presented frame puts the index and the count at 1, so a refused call that set either
    // back to 0 would be noticed.
    clearAndPresent(green, 0, 0);
    RECT dirty = {0, 0, 8, 8};
    const DXGI_PRESENT_PARAMETERS dirtyRects = {1, &dirty, nullptr, nullptr};
    const DXGI_MODE_DESC mode = {640,
                                 480,
                                 {60, 1},
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED,
                                 DXGI_MODE_SCALING_UNSPECIFIED};
    // Each call is wrapped in a function so that it runs inside the loop, after the index and
    // count have been read. The functions capture by reference, so mode and dirtyRects must
    // outlive the loop.
    struct Case {
        const char* call;
        std::function<HRESULT()> make;
        HRESULT expected;
    } cases[] = {
        {"SetFullscreenState(TRUE)", [&] { return swapChain->SetFullscreenState(TRUE, nullptr); }, E_NOTIMPL},
        {"ResizeTarget", [&] { return swapChain->ResizeTarget(&mode); }, E_NOTIMPL},
        {"SetRotation(ROTATE90)", [&] { return swapChain->SetRotation(DXGI_MODE_ROTATION_ROTATE90); }, E_NOTIMPL},
        {"Present1 with a dirty rectangle", [&] { return swapChain->Present1(1, 0, &dirtyRects); }, E_NOTIMPL},
        {"Present(5)", [&] { return swapChain->Present(5, 0); }, DXGI_ERROR_INVALID_CALL},
        // Tearing needs a sync interval of 0 and a chain made to allow it.
        {"Present(0, ALLOW_TEARING)", [&] { return swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING); },
         DXGI_ERROR_INVALID_CALL},
        {"SetColorSpace1(linear)", [&] { return swapChain->SetColorSpace1(DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709); },
         E_INVALIDARG},
        // The chain was made without a waitable object, which no resize can add.
        {"SetMaximumFrameLatency", [&] { return swapChain->SetMaximumFrameLatency(2); }, DXGI_ERROR_INVALID_CALL},
        {"ResizeBuffers adding a waitable object",
         [&] {
             // The zeros ask for no particular count or size and UNKNOWN for no particular format,
             // which leaves the added flag as the reason to refuse.
             return swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN,
                                             DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT);
         },
         DXGI_ERROR_INVALID_CALL},
        {"ResizeBuffers(1 buffer)", [&] { return swapChain->ResizeBuffers(1, 0, 0, DXGI_FORMAT_UNKNOWN, 0); },
         DXGI_ERROR_INVALID_CALL},
        {"Present(TEST)", [&] { return swapChain->Present(0, DXGI_PRESENT_TEST); }, S_OK},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so a failure is put down to the call that caused it and not to
        // an earlier one.
        const UINT index = swapChain->GetCurrentBackBufferIndex(), count = presentCount();
        EXPECT_EQ(c.make(), c.expected) << c.call;
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), index) << c.call;
        EXPECT_EQ(presentCount(), count) << c.call;
    }
    EXPECT_EQ(swapChain->SetFullscreenState(FALSE, nullptr), S_OK); // what programs say before they end
    BOOL fullscreen = TRUE;
    // Both outputs start with the opposite of the expected answer, TRUE and a non-null pointer, so
    // the checks fail if the call leaves them unwritten. The pointer is not dereferenced.
    IDXGIOutput* output = reinterpret_cast<IDXGIOutput*>(1);
    EXPECT_EQ(swapChain->GetFullscreenState(&fullscreen, &output), S_OK);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(output, nullptr);

    const UINT index = swapChain->GetCurrentBackBufferIndex();
    const float blue[4] = {0, 0, 1, 1};
    EXPECT_EQ(clearAndPresent(blue, 5, 5), (std::vector<uint8_t>{0, 0, 255, 255}));
    // With two buffers 1 - index is the other one, so one real frame moves the index exactly one
    // step even after all the refusals.
    EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 1 - index);
    if (TestWindow::canReadScreen()) {
        EXPECT_EQ(test.waitUntilShown(80, 60, {0, 0, 255}), (std::vector<uint8_t>{0, 0, 255}));
    }
}

// false and true reach SetUp through GetParam, so each TEST_P of the fixture runs twice.
INSTANTIATE_TEST_SUITE_P(Presenting, D3D12SwapChain, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The returned text becomes the end of the test's name, where
                             // GoogleTest accepts letters, digits and underscores but no spaces.
                             return info.param ? "VulkanSwapChain" : "SharedMemory";
                         });

// The factory, and swap chains on a window of the fixture's own that each test makes as it needs.
class D3D12Dxgi : public D3D12Test {
public:
    SDL_Window* window = nullptr;
    ComPtr<IDXGIFactory4> factory;
    // Chains described with a size of 0 take these values, and the description test compares
    // against them.
    static constexpr int windowWidth = 96, windowHeight = 64;

    void SetUp() override {
        D3D12Test::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The window is created with Vulkan support, which SDL requires before a Vulkan surface
        // can be made on it.
        window = SDL_CreateWindow("Cendrak DXGI test", 0, 0, windowWidth, windowHeight, SDL_WINDOW_VULKAN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), S_OK);
    }

    void TearDown() override {
        if (queue && fence)
            waitForGpu();
        // The chains are locals of the tests and are gone by now. The factory follows, then the
        // window, and the base's device and queue last.
        factory.Reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        D3D12Test::TearDown();
    }

    // Width and Height stay 0, which asks for the window's size. The rest is a plain flip-model
    // chain with two buffers, so a test can change one field and know what caused a refusal.
    static DXGI_SWAP_CHAIN_DESC1 flipDesc(UINT flags = 0) {
        DXGI_SWAP_CHAIN_DESC1 desc = {};
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.Scaling = DXGI_SCALING_STRETCH;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        desc.Flags = flags;
        return desc;
    }

    // Returns null if creation fails; the expectation does not stop the test, so callers assert on
    // the result before using it.
    ComPtr<IDXGISwapChain3> makeChain(UINT flags = 0) {
        const DXGI_SWAP_CHAIN_DESC1 desc = flipDesc(flags);
        ComPtr<IDXGISwapChain1> chain;
        // For Direct3D 12 the first argument is the command queue that presents, not the device.
        EXPECT_EQ(factory->CreateSwapChainForHwnd(queue, window, &desc, nullptr, nullptr, &chain), S_OK);
        ComPtr<IDXGISwapChain3> chain3;
        if (chain.Get()) {
            EXPECT_EQ(chain.As(&chain3), S_OK);
        }
        return chain3;
    }

    ComPtr<ID3D12CommandQueue> makeDirectQueue() {
        const D3D12_COMMAND_QUEUE_DESC desc = {D3D12_COMMAND_LIST_TYPE_DIRECT, D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                               D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
        ComPtr<ID3D12CommandQueue> made;
        EXPECT_EQ(device->CreateCommandQueue(&desc, IID_PPV_ARGS(&made)), S_OK);
        return made;
    }

    // COM requires a query for IUnknown to give the same pointer whichever interface of an object
    // is asked. Comparing these pointers therefore tells whether two interfaces belong to one
    // object.
    static ComPtr<IUnknown> identity(IUnknown* object) {
        ComPtr<IUnknown> unknown;
        EXPECT_EQ(object->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
        return unknown;
    }
};

TEST_F(D3D12Dxgi, SwapChainIsOneObjectBehindEveryInterfaceOfItsChain) {
    ComPtr<IDXGISwapChain3> chain = makeChain();
    ASSERT_NE(chain.Get(), nullptr);
    const ComPtr<IUnknown> self = identity(chain.Get());
    // AddRef returns the new count, so taking 1 away gives the count before it. That count
    // includes the references held by chain and self, which both stay alive through the loops.
    const ULONG references = chain->AddRef() - 1;
    chain->Release();
    const IID answered[] = {__uuidof(IDXGISwapChain3), __uuidof(IDXGISwapChain2),      __uuidof(IDXGISwapChain1),
                            __uuidof(IDXGISwapChain),  __uuidof(IDXGIDeviceSubObject), __uuidof(IDXGIObject),
                            __uuidof(IUnknown)};
    for (const IID& iid : answered) {
        IUnknown* answer = nullptr;
        ASSERT_EQ(chain->QueryInterface(iid, reinterpret_cast<void**>(&answer)), S_OK);
        EXPECT_EQ(identity(answer).Get(), self.Get());
        // The query added one reference and this Release takes it away, so the count must be back
        // at the starting value; a higher one means the query leaked.
        EXPECT_EQ(answer->Release(), references);
    }
    const IID refused[] = {__uuidof(IDXGIFactory), __uuidof(IDXGIAdapter), __uuidof(ID3D12Resource),
                           __uuidof(ID3D12CommandQueue), __uuidof(ID3D12Device)};
    for (const IID& iid : refused) {
        // Pointing the variable at itself gives it a value that is not null, so the check below
        // proves that a refused query clears it.
        void* answer = &answer;
        EXPECT_EQ(chain->QueryInterface(iid, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
    // The same count as at the start, plus this one, shows that neither the answered nor the
    // refused queries left a reference behind.
    EXPECT_EQ(chain->AddRef(), references + 1);
    chain->Release();
}

// The adapter's and the chain's parent is the factory that made them; the chain's device is the queue
// it presents on. Each stays alive while a child holds it.
TEST_F(D3D12Dxgi, ParentsAreTheFactoryAndTheChainsDeviceIsItsQueue) {
    ComPtr<IDXGIAdapter1> adapter;
    ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
    ComPtr<IDXGISwapChain3> chain = makeChain();
    ASSERT_NE(chain.Get(), nullptr);
    const ComPtr<IUnknown> factorySelf = identity(factory.Get());
    // The adapter and the chain share IDXGIObject as a base, so one loop can ask both for their
    // parent.
    for (IDXGIObject* child : {static_cast<IDXGIObject*>(adapter.Get()), static_cast<IDXGIObject*>(chain.Get())}) {
        ComPtr<IDXGIFactory> parent;
        ASSERT_EQ(child->GetParent(IID_PPV_ARGS(&parent)), S_OK);
        EXPECT_EQ(identity(parent.Get()).Get(), factorySelf.Get());
    }
    ComPtr<ID3D12CommandQueue> presentQueue;
    ASSERT_EQ(chain->GetDevice(IID_PPV_ARGS(&presentQueue)), S_OK);
    EXPECT_EQ(presentQueue.Get(), queue);
    ComPtr<ID3D12Device> notTheDevice;
    // GetDevice passes the request on to the queue, which does not answer to ID3D12Device.
    EXPECT_EQ(chain->GetDevice(IID_PPV_ARGS(&notTheDevice)), E_NOINTERFACE);

    // The program's last reference to the factory goes; the adapter still answers with it.
    factory.Reset();
    ComPtr<IDXGIFactory4> again;
    ASSERT_EQ(adapter->GetParent(IID_PPV_ARGS(&again)), S_OK);
    EXPECT_EQ(identity(again.Get()).Get(), factorySelf.Get());
}

// GetDesc and GetDesc1 describe the same chain, before and after ResizeBuffers, and so do the older
// description's creation method and the newer one.
TEST_F(D3D12Dxgi, SwapChainDescriptionsAgree) {
    // A failed ASSERT in here returns from the lambda and not from the test, so the remaining
    // states are still checked; when tells them apart in the output.
    auto expectAgree = [&](IDXGISwapChain1* chain, const char* when) {
        DXGI_SWAP_CHAIN_DESC desc;
        DXGI_SWAP_CHAIN_DESC1 desc1;
        ASSERT_EQ(chain->GetDesc(&desc), S_OK) << when;
        ASSERT_EQ(chain->GetDesc1(&desc1), S_OK) << when;
        EXPECT_EQ(desc.BufferDesc.Width, desc1.Width) << when;
        EXPECT_EQ(desc.BufferDesc.Height, desc1.Height) << when;
        EXPECT_EQ(desc.BufferDesc.Format, desc1.Format) << when;
        EXPECT_EQ(desc.SampleDesc.Count, desc1.SampleDesc.Count) << when;
        EXPECT_EQ(desc.BufferUsage, desc1.BufferUsage) << when;
        EXPECT_EQ(desc.BufferCount, desc1.BufferCount) << when;
        EXPECT_EQ(desc.SwapEffect, desc1.SwapEffect) << when;
        EXPECT_EQ(desc.Flags, desc1.Flags) << when;
        EXPECT_EQ(desc.OutputWindow, window) << when;
        EXPECT_TRUE(desc.Windowed) << when;
        ComPtr<ID3D12Resource> buffer;
        // The last index must work and the next one must be refused: with three buffers, 2
        // succeeds and 3 fails. The local reference ends with the lambda, so the ResizeBuffers
        // that follows is not blocked by it.
        ASSERT_EQ(chain->GetBuffer(desc1.BufferCount - 1, IID_PPV_ARGS(&buffer)), S_OK) << when;
        EXPECT_EQ(buffer->GetDesc().Width, desc1.Width) << when;
        EXPECT_EQ(buffer->GetDesc().Height, desc1.Height) << when;
        EXPECT_EQ(buffer->GetDesc().Format, desc1.Format) << when;
        EXPECT_EQ(chain->GetBuffer(desc1.BufferCount, IID_PPV_ARGS(&buffer)), DXGI_ERROR_INVALID_CALL) << when;
        EXPECT_EQ(buffer.Get(), nullptr) << when;
        // The window handle in this API is the SDL_Window pointer itself, so it can be compared
        // directly with the fixture's window.
        SDL_Window* hwnd = nullptr;
        EXPECT_EQ(chain->GetHwnd(&hwnd), S_OK) << when;
        EXPECT_EQ(hwnd, window) << when;
    };
    {
        // The block releases this chain before the next one is made, so that two flip-model chains
        // do not hold the same window.
        ComPtr<IDXGISwapChain3> chain = makeChain();
        ASSERT_NE(chain.Get(), nullptr);
        DXGI_SWAP_CHAIN_DESC1 desc1;
        ASSERT_EQ(chain->GetDesc1(&desc1), S_OK);
        EXPECT_EQ(desc1.Width, UINT(windowWidth)); // 0 took the window's size
        EXPECT_EQ(desc1.Height, UINT(windowHeight));
        expectAgree(chain.Get(), "as made");
        // Count, size and format change in one call, so a description that kept any old value
        // would disagree with the buffers.
        ASSERT_EQ(chain->ResizeBuffers(3, 50, 30, DXGI_FORMAT_B8G8R8A8_UNORM, 0), S_OK);
        expectAgree(chain.Get(), "resized");
        ASSERT_EQ(chain->GetDesc1(&desc1), S_OK);
        EXPECT_EQ(desc1.BufferCount, 3u);
        EXPECT_EQ(desc1.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    }
    waitForGpu();

    DXGI_SWAP_CHAIN_DESC older = {};
    // The older structure also holds a refresh rate and a scanline order, which
    // DXGI_SWAP_CHAIN_DESC1 has no fields for; the checks below make sure they survive creation.
    older.BufferDesc = {40,
                        20,
                        {60, 1},
                        DXGI_FORMAT_R8G8B8A8_UNORM,
                        DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE,
                        DXGI_MODE_SCALING_UNSPECIFIED};
    older.SampleDesc = {1, 0};
    older.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    older.BufferCount = 2;
    older.OutputWindow = window;
    older.Windowed = TRUE;
    older.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    ComPtr<IDXGISwapChain> chain;
    ASSERT_EQ(factory->CreateSwapChain(queue, &older, &chain), S_OK);
    ComPtr<IDXGISwapChain1> chain1;
    ASSERT_EQ(chain.As(&chain1), S_OK);
    expectAgree(chain1.Get(), "made from the older description");
    DXGI_SWAP_CHAIN_DESC desc;
    ASSERT_EQ(chain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.BufferDesc.Width, 40u);
    EXPECT_EQ(desc.BufferDesc.RefreshRate.Numerator, 60u);
    EXPECT_EQ(desc.BufferDesc.ScanlineOrdering, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE);
    // In the newer API the refresh rate and the windowed state live in this separate description,
    // so the 60 given above must turn up here too.
    DXGI_SWAP_CHAIN_FULLSCREEN_DESC fullscreen;
    ASSERT_EQ(chain1->GetFullscreenDesc(&fullscreen), S_OK);
    EXPECT_TRUE(fullscreen.Windowed);
    EXPECT_EQ(fullscreen.RefreshRate.Numerator, 60u);
    EXPECT_EQ(chain->Present(1, 0), S_OK);
}

TEST_F(D3D12Dxgi, OnlyFlipModelChainsOnAQueueAreMade) {
    // Apart from the swap effect this is a description the factory accepts, so the blit-model
    // DISCARD is what gets it refused.
    DXGI_SWAP_CHAIN_DESC bitblt = {};
    bitblt.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    bitblt.SampleDesc = {1, 0};
    bitblt.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    bitblt.BufferCount = 2;
    bitblt.OutputWindow = window;
    bitblt.Windowed = TRUE;
    bitblt.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    // Starts as a value that is not null, to show that a failed creation clears the caller's
    // pointer.
    IDXGISwapChain* chain = reinterpret_cast<IDXGISwapChain*>(1);
    EXPECT_EQ(factory->CreateSwapChain(queue, &bitblt, &chain), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(chain, nullptr);

    const DXGI_SWAP_CHAIN_DESC1 desc = flipDesc();
    struct Case {
        const char* what;
        IUnknown* device;
        // A flip-model chain may have 2 to 16 buffers, so 1 and 17 test just outside each end.
        UINT bufferCount;
    } cases[] = {{"the device instead of a queue", device, 2}, {"one buffer", queue, 1}, {"17 buffers", queue, 17}};
    for (const Case& c : cases) {
        // Each case works on its own copy, so one bad value does not carry over to the next.
        DXGI_SWAP_CHAIN_DESC1 d = desc;
        d.BufferCount = c.bufferCount;
        IDXGISwapChain1* chain1 = reinterpret_cast<IDXGISwapChain1*>(1);
        EXPECT_EQ(factory->CreateSwapChainForHwnd(c.device, window, &d, nullptr, nullptr, &chain1),
                  DXGI_ERROR_INVALID_CALL)
            << c.what;
        EXPECT_EQ(chain1, nullptr) << c.what;
    }
}

// ResizeBuffers1 with one direct queue of the device for every buffer is ResizeBuffers on that queue,
// which then presents; node masks name the device's one node.
TEST_F(D3D12Dxgi, ResizeBuffers1TakesOneQueueOfTheDevice) {
    ComPtr<IDXGISwapChain3> chain = makeChain();
    ASSERT_NE(chain.Get(), nullptr);
    const ComPtr<ID3D12CommandQueue> second = makeDirectQueue();
    // ResizeBuffers1 reads one queue and one mask per buffer, so with two buffers each array has
    // two entries.
    IUnknown* const ours[] = {queue, queue};
    IUnknown* const seconds[] = {second.Get(), second.Get()};
    IUnknown* const mixed[] = {queue, second.Get()};
    // A node mask has one bit per GPU node. 0 and 1 both mean the first node, while 2 is the bit
    // of a second node that this device lacks.
    const UINT nodeZero[] = {0, 0}, nodeOne[] = {1, 1}, nodeTwo[] = {2, 2};
    struct Case {
        const char* what;
        const UINT* masks;
        IUnknown* const* queues;
        HRESULT expected;
        // The cases share one chain and their order matters: the third moves presenting to the
        // second queue, and the three refused ones after it must leave it there.
        ID3D12CommandQueue* presentQueue; // after the call
    } cases[] = {
        {"no masks or queues", nullptr, nullptr, S_OK, queue},
        {"its own queue", nodeZero, ours, S_OK, queue},
        {"another direct queue", nodeOne, seconds, S_OK, second.Get()},
        {"a second node", nodeTwo, ours, DXGI_ERROR_INVALID_CALL, second.Get()},
        {"masks without queues", nodeZero, nullptr, DXGI_ERROR_INVALID_CALL, second.Get()},
        {"a queue for each buffer", nodeZero, mixed, E_NOTIMPL, second.Get()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chain->ResizeBuffers1(2, 40, 30, DXGI_FORMAT_UNKNOWN, 0, c.masks, c.queues), c.expected) << c.what;
        ComPtr<ID3D12CommandQueue> presentQueue;
        ASSERT_EQ(chain->GetDevice(IID_PPV_ARGS(&presentQueue)), S_OK) << c.what;
        EXPECT_EQ(presentQueue.Get(), c.presentQueue) << c.what;
    }
    // Shows that the chain still presents after the refusals, now on the second queue.
    EXPECT_EQ(chain->Present(1, 0), S_OK);
}

// The chain never queues a frame: its waitable object is always set, and the latency is only kept.
TEST_F(D3D12Dxgi, FrameLatencyWaitableObjectIsSetAfterEveryPresent) {
    // The latency calls need a chain made with this flag; without it SetMaximumFrameLatency is
    // refused.
    ComPtr<IDXGISwapChain3> chain = makeChain(DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT);
    ASSERT_NE(chain.Get(), nullptr);
    EXPECT_EQ(chain->SetMaximumFrameLatency(0), DXGI_ERROR_INVALID_CALL);
    ASSERT_EQ(chain->SetMaximumFrameLatency(3), S_OK);
    UINT latency = 0;
    ASSERT_EQ(chain->GetMaximumFrameLatency(&latency), S_OK);
    EXPECT_EQ(latency, 3u);
    // The handle belongs to the caller, who has to close it, as is done after the loop.
    HANDLE waitable = chain->GetFrameLatencyWaitableObject();
    ASSERT_NE(waitable, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        // A timeout of 0 asks without waiting, so the result is WAIT_OBJECT_0 just when the object
        // is already set. Frames 1 and 2 ask right after a Present.
        EXPECT_EQ(WaitForSingleObject(waitable, 0), WAIT_OBJECT_0) << frame;
        EXPECT_EQ(chain->Present(0, 0), S_OK) << frame;
    }
    EXPECT_TRUE(CloseHandle(waitable));
    // The flag stays through a resize that keeps it.
    EXPECT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT),
              S_OK);
    // Dropping the flag is refused just as adding it is, so a program must pass it again at each
    // resize.
    EXPECT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
}

// The back buffers' values go to the screen unchanged: sRGB-encoded, the one colour space shown.
TEST_F(D3D12Dxgi, OnlyTheSrgbColourSpaceIsPresented) {
    ComPtr<IDXGISwapChain3> chain = makeChain();
    ASSERT_NE(chain.Get(), nullptr);
    struct Case {
        DXGI_COLOR_SPACE_TYPE space;
        UINT support;
        HRESULT set;
    } cases[] = {{DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, DXGI_SWAP_CHAIN_COLOR_SPACE_SUPPORT_FLAG_PRESENT, S_OK},
                 {DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, 0, E_INVALIDARG},
                 {DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, 0, E_INVALIDARG}};
    for (const Case& c : cases) {
        // Starts with bits set, so that an answer of 0 is known to have been written. The query
        // itself succeeds for an unsupported space too; the answer is in support.
        UINT support = 0xffu;
        ASSERT_EQ(chain->CheckColorSpaceSupport(c.space, &support), S_OK) << c.space;
        EXPECT_EQ(support, c.support) << c.space;
        // Setting a space must agree with what the query reported: accepted where the present bit
        // is set, refused where support is 0.
        EXPECT_EQ(chain->SetColorSpace1(c.space), c.set) << c.space;
    }
}

TEST_F(D3D12Dxgi, FactoryFlagsAreCheckedAndKept) {
    struct Case {
        UINT flags;
        HRESULT expected;
    } cases[] = {{0, S_OK}, {DXGI_CREATE_FACTORY_DEBUG, S_OK}, {2, E_INVALIDARG}};
    for (const Case& c : cases) {
        // The starting value is not null, so the check for a refused flag proves that the pointer
        // was cleared.
        IDXGIFactory4* made = reinterpret_cast<IDXGIFactory4*>(1);
        ASSERT_EQ(CreateDXGIFactory2(c.flags, IID_PPV_ARGS(&made)), c.expected) << c.flags;
        if (FAILED(c.expected)) {
            EXPECT_EQ(made, nullptr) << c.flags;
            continue;
        }
        EXPECT_EQ(made->GetCreationFlags(), c.flags);
        // A count of 0 shows that the caller held the one reference to the new factory, so nothing
        // else keeps it alive.
        EXPECT_EQ(made->Release(), 0u);
    }
    // The failure here comes from the interface asked for, as a factory does not answer to
    // ID3D12Device.
    ID3D12Device* notAFactory = nullptr;
    EXPECT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&notAFactory)), E_NOINTERFACE);
    // The fixture's factory was made with 0, so the debug factory made above must not have changed
    // its flags.
    EXPECT_EQ(factory->GetCreationFlags(), 0u);

    EXPECT_EQ(factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES), S_OK);
    SDL_Window* associated = nullptr;
    ASSERT_EQ(factory->GetWindowAssociation(&associated), S_OK);
    EXPECT_EQ(associated, window);
    // 0x100 lies outside the defined association flags, and an unknown bit is refused rather than
    // ignored.
    EXPECT_EQ(factory->MakeWindowAssociation(window, 0x100), DXGI_ERROR_INVALID_CALL);
}

// Each adapter's two descriptions agree and carry a LUID of its own, by which the factory finds it
// again; the device made on the default adapter reports the first adapter's. A loop over outputs ends.
TEST_F(D3D12Dxgi, AdaptersAreFoundAgainByTheirLuids) {
    // Stored as pairs because a LUID has no comparison operators, which the set and the equality
    // check below need.
    std::vector<std::pair<DWORD, LONG>> luids;
    ComPtr<IDXGIAdapter1> adapter;
    // The index runs until the factory reports DXGI_ERROR_NOT_FOUND, the usual way to list
    // adapters, so the test works for any number of them.
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC desc;
        DXGI_ADAPTER_DESC1 desc1;
        ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
        ASSERT_EQ(adapter->GetDesc1(&desc1), S_OK);
        EXPECT_EQ(std::wcscmp(desc.Description, desc1.Description), 0) << i;
        EXPECT_GT(std::wcslen(desc.Description), 0u) << i;
        EXPECT_EQ(desc.VendorId, desc1.VendorId) << i;
        EXPECT_EQ(desc.DeviceId, desc1.DeviceId) << i;
        EXPECT_EQ(desc.DedicatedVideoMemory, desc1.DedicatedVideoMemory) << i;
        EXPECT_EQ(desc.SharedSystemMemory, desc1.SharedSystemMemory) << i;
        EXPECT_EQ(desc.AdapterLuid.LowPart, desc1.AdapterLuid.LowPart) << i;
        EXPECT_EQ(desc.AdapterLuid.HighPart, desc1.AdapterLuid.HighPart) << i;
        EXPECT_TRUE(desc.AdapterLuid.LowPart != 0 || desc.AdapterLuid.HighPart != 0) << i;
        luids.emplace_back(desc.AdapterLuid.LowPart, desc.AdapterLuid.HighPart);

        ComPtr<IDXGIAdapter> older;
        // The older call must number the adapters in the same order, so index i has to give the
        // same LUID.
        ASSERT_EQ(factory->EnumAdapters(i, &older), S_OK);
        DXGI_ADAPTER_DESC olderDesc;
        ASSERT_EQ(older->GetDesc(&olderDesc), S_OK);
        EXPECT_EQ(olderDesc.AdapterLuid.LowPart, desc.AdapterLuid.LowPart) << i;
        ComPtr<IDXGIAdapter1> found;
        ASSERT_EQ(factory->EnumAdapterByLuid(desc.AdapterLuid, IID_PPV_ARGS(&found)), S_OK) << i;
        DXGI_ADAPTER_DESC1 foundDesc;
        ASSERT_EQ(found->GetDesc1(&foundDesc), S_OK);
        EXPECT_EQ(std::wcscmp(foundDesc.Description, desc1.Description), 0) << i;
        EXPECT_EQ(foundDesc.Flags, desc1.Flags) << i;

        // Asking for output 0 already fails, so a program's loop over outputs ends before its
        // first round, with the pointer cleared.
        IDXGIOutput* output = reinterpret_cast<IDXGIOutput*>(1);
        EXPECT_EQ(adapter->EnumOutputs(0, &output), DXGI_ERROR_NOT_FOUND) << i;
        EXPECT_EQ(output, nullptr) << i;
        LARGE_INTEGER version = {};
        // This call is meant for Direct3D 10 interfaces, so asking about a Direct3D 12 device is
        // answered with unsupported.
        EXPECT_EQ(adapter->CheckInterfaceSupport(__uuidof(ID3D12Device), &version), DXGI_ERROR_UNSUPPORTED) << i;
    }
    ASSERT_FALSE(luids.empty());
    // A set drops duplicates, so equal sizes mean that no two adapters share a LUID.
    const std::set<std::pair<DWORD, LONG>> distinct(luids.begin(), luids.end());
    EXPECT_EQ(distinct.size(), luids.size());
    // A made-up value expected to match no adapter, used to check that a failed search leaves the
    // pointer null.
    const LUID unknown = {0x7fff0001, 0x7fff};
    ComPtr<IDXGIAdapter1> none;
    EXPECT_EQ(factory->EnumAdapterByLuid(unknown, IID_PPV_ARGS(&none)), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(none.Get(), nullptr);

    const LUID deviceLuid = device->GetAdapterLuid();
    EXPECT_EQ(std::make_pair(deviceLuid.LowPart, deviceLuid.HighPart), luids.front());
    ComPtr<IDXGIAdapter1> ofTheDevice;
    EXPECT_EQ(factory->EnumAdapterByLuid(deviceLuid, IID_PPV_ARGS(&ofTheDevice)), S_OK);
}
