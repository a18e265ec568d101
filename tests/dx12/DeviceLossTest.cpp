// The Direct3D program's frame loop on a device lost at each point of a frame, or on a call that fails
// after start-up: the loop ends in that frame, says that the graphics device was lost and returns 1.
#include "Dx12Fixture.h"
#include "engine/d3d12_on_vulkan/DeviceLoss.h"
#include "engine/shell/runProgram.h"

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Runs `lose` while drawing its third frame, before that frame is submitted.
struct LosingGame {
    std::function<void()> lose;
    int frames = 0;
    Clock::time_point lostAt;
    bool init() { return true; }
    void onResize(int, int) {}
    void prepare(float) {}
    void render() {
        if (++frames == 3) {
            lostAt = Clock::now();
            lose();
        }
    }
};

// The program's frame loop with the game, on a window of its own, and what it said on standard error.
struct LoopRun {
    GLWindow window;
    int result = 0;
    std::string messages;
    uint32_t validationBefore = vulkanValidationMessageCount();

    explicit LoopRun(LosingGame& game) {
        setenv("CENDRAK_NO_MESSAGE_BOX", "1", 1);
        ::testing::internal::CaptureStderr();
        result = runProgram(window, &game, Renderer::renderer, ProgramTiming{90});
        messages = ::testing::internal::GetCapturedStderr();
    }
    ~LoopRun() {
        Renderer::renderer.shutdown();
        if (window.windowHandle)
            SDL_DestroyWindow(window.windowHandle);
        EXPECT_EQ(vulkanValidationMessageCount(), validationBefore) << "the validation layer reported problems";
    }
};

struct LossCase {
    const char* name;
    DeviceLossPoint point;
    HRESULT reason;
};

TEST(DeviceLossProgramTest, LoopEndsInTheFrameOfTheLossWithAMessage) {
    const LossCase cases[] = {
        {"before the submit", DeviceLossPoint::Now, DXGI_ERROR_DEVICE_REMOVED},
        {"at the submit", DeviceLossPoint::Submit, DXGI_ERROR_DEVICE_REMOVED},
        {"between submit and present", DeviceLossPoint::Present, DXGI_ERROR_DEVICE_REMOVED},
        {"during the fence wait", DeviceLossPoint::FenceWait, DXGI_ERROR_DEVICE_HUNG},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        LosingGame game;
        game.lose = [&] { loseDevice(Renderer::renderer.device.Get(), c.point, c.reason); };
        LoopRun run(game);
        Clock::duration afterLoss = Clock::now() - game.lostAt;
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(game.frames, 3);
        EXPECT_EQ(Renderer::renderer.device->GetDeviceRemovedReason(), c.reason);
        EXPECT_NE(run.messages.find("The graphics device was lost"), std::string::npos) << run.messages;
        // Nothing after the loss waits for the graphics processor: a wait it would never end
        // returns within one slice of the layer's fence wait.
        EXPECT_LT(afterLoss, std::chrono::seconds(1));
    }
}

// A texture larger than any the device makes: its resource cannot be created while a frame is drawn,
// and the program ends after that frame as on a lost device, instead of drawing on without it.
TEST(DeviceLossProgramTest, ACallThatFailsAfterStartUpEndsTheLoopAsALoss) {
    const struct {
        const char* name;
        Texture::Type kind;
        const char* call;
    } cases[] = {
        {"a colour texture", Texture::Color, "CreateCommittedResource (texture)"},
        {"a depth texture", Texture::Depth, "CreateCommittedResource (depth texture)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LosingGame game;
        game.lose = [&] {
            Texture texture;
            texture.width = 16385;
            texture.height = 4;
            texture.sendToGPU(nullptr, c.kind, Texture::ClampToEdge);
        };
        LoopRun run(game);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(game.frames, 3);
        EXPECT_EQ(Renderer::renderer.device->GetDeviceRemovedReason(), S_OK) << "the device itself works on";
        EXPECT_NE(run.messages.find(std::string("Direct3D 12: ") + c.call + ": error 0x"), std::string::npos)
            << run.messages;
        EXPECT_NE(run.messages.find("The graphics device was lost"), std::string::npos) << run.messages;
    }
}

} // namespace
