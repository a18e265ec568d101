// Frames handed to the X server through shared memory: both channel orders and padded rows reach the
// window, bad sizes or a window that is gone are refused without ending the process, and presenters
// come and go with libxcb loaded once.
#include "engine/d3d12_on_vulkan/SharedMemoryPresenter.h"
#include "tests/d3d12/D3D12Fixture.h"

#include <cstring>

using d3d12vk::SharedMemoryPresenter;

class SharedMemoryPresenterTest : public ::testing::Test {
public:
    TestWindow test;

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        test.window = SDL_CreateWindow("Cendrak shared memory test", 0, 0, 64, 48, 0);
        ASSERT_NE(test.window, nullptr) << SDL_GetError();
    }

    void TearDown() override {
        if (test.window)
            SDL_DestroyWindow(test.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

TEST_F(SharedMemoryPresenterTest, RowsOfEitherChannelOrderReachTheWindow) {
    std::unique_ptr<SharedMemoryPresenter> presenter = SharedMemoryPresenter::open(test.window);
    ASSERT_NE(presenter, nullptr) << "the test's X server has MIT-SHM";
    if (!TestWindow::canReadScreen())
        GTEST_SKIP() << "xwd or ImageMagick is missing";
    // Rows of 64 pixels with 5 words of padding: the left half holds bytes 200 10 40 (alpha 0, which
    // the window must not take), the right half 0 90 250.
    const uint32_t width = 64, height = 48;
    const size_t rowBytes = width * 4 + 20;
    std::vector<uint8_t> pixels(rowBytes * height, 0x77);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[y * rowBytes + x * 4];
            const uint8_t left[4] = {200, 10, 40, 0}, right[4] = {0, 90, 250, 255};
            std::memcpy(p, x < width / 2 ? left : right, 4);
        }
    struct Case {
        bool bgra;
        std::vector<uint8_t> left, right; // RGB on the screen
    } cases[] = {{false, {200, 10, 40}, {0, 90, 250}}, {true, {40, 10, 200}, {250, 90, 0}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(presenter->show(pixels.data(), width, height, rowBytes, c.bgra)) << c.bgra;
        EXPECT_EQ(test.waitUntilShown(5, 40, c.left), c.left) << c.bgra;
        EXPECT_EQ(test.waitUntilShown(60, 2, c.right), c.right) << c.bgra;
    }
}

TEST_F(SharedMemoryPresenterTest, BadSizesAndAWindowThatIsGoneAreRefused) {
    EXPECT_EQ(SharedMemoryPresenter::open(nullptr), nullptr);
    std::unique_ptr<SharedMemoryPresenter> presenter = SharedMemoryPresenter::open(test.window);
    ASSERT_NE(presenter, nullptr);
    std::vector<uint8_t> pixels(64 * 48 * 4, 0xff);
    EXPECT_FALSE(presenter->show(pixels.data(), 0, 48, 64 * 4, false));
    EXPECT_FALSE(presenter->show(pixels.data(), 64, 48, 63 * 4, false)); // rows shorter than the width
    EXPECT_TRUE(presenter->show(pixels.data(), 64, 48, 64 * 4, false));
    SDL_DestroyWindow(test.window);
    test.window = nullptr;
    EXPECT_FALSE(presenter->show(pixels.data(), 64, 48, 64 * 4, false));
}

// libxcb is loaded once for the process: presenters opened after one has ended, and side by side,
// still reach the server.
TEST_F(SharedMemoryPresenterTest, PresentersOpenOneAfterAnother) {
    std::vector<uint8_t> pixels(64 * 48 * 4, 0x80);
    std::unique_ptr<SharedMemoryPresenter> first = SharedMemoryPresenter::open(test.window);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->show(pixels.data(), 64, 48, 64 * 4, true));
    first.reset();
    std::unique_ptr<SharedMemoryPresenter> second = SharedMemoryPresenter::open(test.window);
    std::unique_ptr<SharedMemoryPresenter> third = SharedMemoryPresenter::open(test.window);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(second->show(pixels.data(), 64, 48, 64 * 4, true));
    EXPECT_TRUE(third->show(pixels.data(), 32, 16, 64 * 4, false));
}
