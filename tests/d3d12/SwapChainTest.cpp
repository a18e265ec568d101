// The swap chain on an SDL window: buffer indices, clears that reach the screen through Present,
// and ResizeBuffers; each through both ways a software device presents (shared memory with the X
// server, and Vulkan's swap chain).
#include "tests/d3d12/D3D12Fixture.h"

class D3D12SwapChain : public D3D12Test, public ::testing::WithParamInterface<bool> {
public:
    TestWindow test;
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
        unsetenv("CENDRAK_VULKAN_SWAPCHAIN");
        swapChain = test.swapChain;
        ASSERT_NE(swapChain, nullptr);
        D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
        ASSERT_EQ(device->CreateDescriptorHeap(&heapDesc, IID_PPV_ARGS(&rtvHeap)), S_OK);
    }

    void TearDown() override {
        if (queue && fence)
            waitForGpu();
        if (rtvHeap)
            rtvHeap->Release();
        test.close();
        D3D12Test::TearDown();
    }

    // Clears the current back buffer, reads it back, presents it; returns its pixel at (x, y).
    std::vector<uint8_t> clearAndPresent(const float color[4], UINT x, UINT y) {
        UINT index = swapChain->GetCurrentBackBufferIndex();
        ID3D12Resource* backBuffer = nullptr;
        EXPECT_EQ(swapChain->GetBuffer(index, IID_PPV_ARGS(&backBuffer)), S_OK);
        D3D12_CPU_DESCRIPTOR_HANDLE rtv = rtvHeap->GetCPUDescriptorHandleForHeapStart();
        device->CreateRenderTargetView(backBuffer, nullptr, rtv);
        barrier(backBuffer, D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ClearRenderTargetView(rtv, color, 0, nullptr);
        barrier(backBuffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        std::vector<uint8_t> pixels = readPixels(backBuffer);
        barrier(backBuffer, D3D12_RESOURCE_STATE_COPY_SOURCE, D3D12_RESOURCE_STATE_PRESENT);
        execute();
        backBuffer->Release();
        EXPECT_EQ(swapChain->Present(1, 0), S_OK);
        waitForGpu();
        ID3D12Resource* again = nullptr;
        swapChain->GetBuffer(index, IID_PPV_ARGS(&again));
        UINT64 width = again->GetDesc().Width;
        again->Release();
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_P(D3D12SwapChain, BuffersAlternateAndClearsReachTheWindow) {
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {1, 1, 0, 1}};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), UINT(frame % 2)) << frame;
        std::vector<uint8_t> pixel = clearAndPresent(colors[frame], 10, 10);
        EXPECT_EQ(pixel, (std::vector<uint8_t>{uint8_t(colors[frame][0] * 255), uint8_t(colors[frame][1] * 255),
                                               uint8_t(colors[frame][2] * 255), uint8_t(colors[frame][3] * 255)}))
            << frame;
    }
    // The last frame, yellow, reaches the screen; the window's alpha is not the back buffer's.
    if (!TestWindow::canReadScreen())
        GTEST_SKIP() << "xwd or ImageMagick is missing";
    EXPECT_EQ(test.waitUntilShown(80, 60, {255, 255, 0}), (std::vector<uint8_t>{255, 255, 0}));
}

TEST_P(D3D12SwapChain, ResizeBuffersWantsTheBuffersReleased) {
    ID3D12Resource* held = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_PPV_ARGS(&held)), S_OK);
    EXPECT_EQ(swapChain->ResizeBuffers(2, 200, 100, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    held->Release();
    const float blue[4] = {0, 0, 1, 1};
    clearAndPresent(blue, 0, 0); // leaves the index at 1
    struct Case {
        UINT width, height, expectedWidth, expectedHeight;
    } cases[] = {{200, 100, 200, 100}, {0, 0, windowWidth, 120}}; // 0 takes the window's size
    for (const Case& c : cases) {
        ASSERT_EQ(swapChain->ResizeBuffers(2, c.width, c.height, DXGI_FORMAT_UNKNOWN, 0), S_OK);
        EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 0u);
        for (UINT i = 0; i < 2; ++i) {
            ASSERT_EQ(swapChain->GetBuffer(i, IID_PPV_ARGS(&held)), S_OK);
            D3D12_RESOURCE_DESC desc = held->GetDesc();
            EXPECT_EQ(desc.Width, c.expectedWidth);
            EXPECT_EQ(desc.Height, c.expectedHeight);
            EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
            held->Release();
        }
        const float red[4] = {1, 0, 0, 1};
        EXPECT_EQ(clearAndPresent(red, c.expectedWidth - 1, c.expectedHeight - 1),
                  (std::vector<uint8_t>{255, 0, 0, 255}));
        // Buffers of another size than the window's are stretched to it.
        if (TestWindow::canReadScreen()) {
            EXPECT_EQ(test.waitUntilShown(150, 110, {255, 0, 0}), (std::vector<uint8_t>{255, 0, 0}));
        }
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
    const D3D12_RECT right = {width / 2, 0, width, height};
    list->ClearRenderTargetView(rtv, green, 1, &right);
    barrier(backBuffer, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_PRESENT);
    execute();
    backBuffer->Release();
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    waitForGpu();
    struct Point {
        int x, y;
        std::vector<uint8_t> rgb;
    } points[] = {{10, 5, {255, 0, 0}},   {165, 5, {0, 255, 0}},  {10, 115, {255, 0, 0}},
                  {80, 115, {255, 0, 0}}, {92, 115, {0, 255, 0}}, {165, 115, {0, 255, 0}}};
    for (const Point& p : points)
        EXPECT_EQ(test.waitUntilShown(p.x, p.y, p.rgb), p.rgb) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Presenting, D3D12SwapChain, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VulkanSwapChain" : "SharedMemory";
                         });
