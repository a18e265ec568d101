// Calls of the renderer that fail. At start-up init says which call failed and leaves nothing half
// made; after it, a failure takes the device-lost path (deviceLost, which ends the frame loop), is said
// once with the call's name, and the frames still run to their end.
#include "tests/dx12/Dx12Fixture.h"

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using Microsoft::WRL::ComPtr;

const Pixel clearWhite = {255, 255, 255, 0};

// Standard error while `run` runs.
std::string saidWhile(const std::function<void()>& run) {
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

TEST(StartUpFailure, InitNamesTheFailedCallAndLeavesTheRendererAsConstructed) {
    Renderer& renderer = Renderer::renderer;
    const uint32_t messagesBefore = vulkanValidationMessageCount();
    GLWindow window;
    ASSERT_TRUE(window.create(320, 180, 32, GLWindow::Windowed));
    renderer.window = nullptr; // no window to make the swap chain on
    renderer.viewPort(0, 0, 320, 180);
    const std::string said = saidWhile([&] { EXPECT_FALSE(renderer.init()); });
    EXPECT_NE(said.find("Direct3D 12: no swap chain on the window: CreateSwapChainForHwnd: error 0x"),
              std::string::npos)
        << said;
    EXPECT_FALSE(renderer.canDraw());
    // The device and queue made before the failure are released, not kept until a shutdown.
    EXPECT_EQ(renderer.device.Get(), nullptr);
    EXPECT_EQ(renderer.commandQueue.Get(), nullptr);
    EXPECT_FALSE(renderer.deviceLost) << "a failed start-up is not a lost device";

    renderer.window = &window;
    renderer.viewPort(0, 0, 320, 180);
    EXPECT_TRUE(renderer.init()) << "the renderer starts again as constructed";
    EXPECT_TRUE(renderer.canDraw());
    renderer.shutdown();
    window.destroy();
    SDL_DestroyWindow(window.windowHandle);
    EXPECT_EQ(vulkanValidationMessageCount(), messagesBefore) << "the validation layer reported problems";
}

struct FailureCase {
    const char* name;
    const char* call; // as the renderer names it
    std::function<void(Renderer& renderer)> fail;
};

// Textures larger than any the device makes (its largest side is 16384), and a resize refused
// because a back buffer is still held outside the swap chain.
const FailureCase failureCases[] = {
    {"colour texture too large", "CreateCommittedResource (texture)",
     [](Renderer&) {
         Texture texture;
         texture.width = 16385;
         texture.height = 2;
         texture.sendToGPU(nullptr, Texture::Color, Texture::Repeat);
     }},
    {"mipmapped texture with pixels too large", "CreateCommittedResource (texture)",
     [](Renderer&) {
         std::vector<unsigned char> pixels(size_t(16 * 20000) * 4, 200);
         Texture texture;
         texture.width = 16;
         texture.height = 20000;
         texture.sendToGPU(pixels.data(), Texture::ColorMipmapped, Texture::MirroredRepeat);
     }},
    {"depth texture too large", "CreateCommittedResource (depth texture)",
     [](Renderer&) {
         Texture texture;
         texture.width = 4;
         texture.height = 16385;
         texture.sendToGPU(nullptr, Texture::Depth, Texture::ClampToEdge);
     }},
    {"resize with a back buffer held", "ResizeBuffers",
     [](Renderer& renderer) {
         const ComPtr<ID3D12Resource> held = renderer.renderTargets[0];
         renderer.viewPort(0, 0, 320, 180);
     }},
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailedCallTest : public Dx12Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedCallTest, TakesTheDeviceLostPathAndTheFramesGoOn) {
    const FailureCase& c = GetParam();
    finishStartUp();
    frame([] {});
    ASSERT_FALSE(renderer.deviceLost);
    const std::string said = saidWhile([&] { c.fail(renderer); });
    EXPECT_TRUE(renderer.deviceLost);
    const std::string expected = std::string("Direct3D 12: ") + c.call + ": error 0x";
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    // The frame the loop ends after is drawn and shown; the failure is not said again.
    Picture picture;
    const std::string later = saidWhile([&] { picture = frame([] {}); });
    EXPECT_EQ(later.find("Direct3D 12:"), std::string::npos) << later;
    ASSERT_EQ(picture.width, width);
    EXPECT_EQ(picture.at(width / 2, height / 2), clearWhite);
}

INSTANTIATE_TEST_SUITE_P(Calls, FailedCallTest, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });

} // namespace
