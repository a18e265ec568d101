// The Direct3D program's frame loop on a device lost at each point of a frame: the loop ends in that
// frame, says that the graphics device was lost and returns 1.
#include "Dx12Fixture.h"
#include "engine/platform/d3d12/DeviceLoss.h"
#include "engine/shell/runProgram.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Loses the renderer's device while drawing its third frame, before that frame is submitted.
struct LosingGame {
    DeviceLossPoint point = DeviceLossPoint::Now;
    HRESULT reason = DXGI_ERROR_DEVICE_REMOVED;
    int frames = 0;
    Clock::time_point lostAt;
    bool init() { return true; }
    void onResize(int, int) {}
    void prepare(float) {}
    void render() {
        if (++frames == 3) {
            lostAt = Clock::now();
            loseDevice(Renderer::renderer.device, point, reason);
        }
    }
};

struct LossCase {
    const char* name;
    DeviceLossPoint point;
    HRESULT reason;
};

TEST(DeviceLossProgramTest, LoopEndsInTheFrameOfTheLossWithAMessage) {
    setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
    const LossCase cases[] = {
        {"before the submit", DeviceLossPoint::Now, DXGI_ERROR_DEVICE_REMOVED},
        {"at the submit", DeviceLossPoint::Submit, DXGI_ERROR_DEVICE_REMOVED},
        {"between submit and present", DeviceLossPoint::Present, DXGI_ERROR_DEVICE_REMOVED},
        {"during the fence wait", DeviceLossPoint::FenceWait, DXGI_ERROR_DEVICE_HUNG},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t messagesBefore = vulkanValidationMessageCount();
        GLWindow window;
        LosingGame game;
        game.point = c.point;
        game.reason = c.reason;
        ::testing::internal::CaptureStderr();
        int result = runProgram(window, &game, Renderer::renderer, ProgramTiming{90});
        Clock::duration afterLoss = Clock::now() - game.lostAt;
        std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(game.frames, 3);
        EXPECT_EQ(Renderer::renderer.device->GetDeviceRemovedReason(), c.reason);
        EXPECT_NE(messages.find("The graphics device was lost"), std::string::npos) << messages;
        // Nothing after the loss waits for the graphics processor: a wait it would never end
        // returns within one slice of the layer's fence wait.
        EXPECT_LT(afterLoss, std::chrono::seconds(1));
        Renderer::renderer.shutdown();
        if (window.windowHandle)
            SDL_DestroyWindow(window.windowHandle);
        EXPECT_EQ(vulkanValidationMessageCount(), messagesBefore) << "the validation layer reported problems";
    }
}

} // namespace
