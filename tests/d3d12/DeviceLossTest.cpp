// A lost device: every fence completes, so that no wait hangs, and the calls that report a loss on
// Windows report it. The device is lost through the layer's own hook, at once or at a point the
// layer reaches later.
#include "D3D12Fixture.h"
#include "engine/d3d12_on_vulkan/DeviceLoss.h"

#include <thread>

namespace {

class DeviceLossTest : public D3D12Test {
public:
    void TearDown() override {
        // The fixture's last wait expects a working queue.
        if (fence)
            fence->Release();
        fence = nullptr;
        D3D12Test::TearDown();
    }

    // Each case of a table on a device of its own.
    void freshDevice() {
        TearDown();
        SetUp();
    }

    void submitEmptyList() {
        ASSERT_EQ(list->Close(), S_OK);
        ID3D12CommandList* lists[] = {list};
        queue->ExecuteCommandLists(1, lists);
    }
};

TEST_F(DeviceLossTest, AWorkingDeviceReportsNoLoss) {
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
    waitForGpu();
    EXPECT_EQ(fence->GetCompletedValue(), fenceValue - 1);
}

TEST_F(DeviceLossTest, LostDeviceCompletesFencesAndReportsItsReason) {
    for (HRESULT reason : {DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_HUNG}) {
        SCOPED_TRACE(reason);
        freshDevice();
        ASSERT_TRUE(loseDevice(device, DeviceLossPoint::Now, reason));
        EXPECT_EQ(device->GetDeviceRemovedReason(), reason);
        EXPECT_EQ(fence->GetCompletedValue(), UINT64_MAX);
        EXPECT_EQ(queue->Signal(fence, 1), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(fence->Signal(1), DXGI_ERROR_DEVICE_REMOVED);
        // Waits for values that nothing will ever signal.
        EXPECT_EQ(fence->SetEventOnCompletion(1000, event), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(fence->SetEventOnCompletion(1000, nullptr), DXGI_ERROR_DEVICE_REMOVED);
        // Work submitted after the loss is dropped, and its allocator can be reused.
        submitEmptyList();
        EXPECT_EQ(allocator->Reset(), S_OK);
        EXPECT_EQ(list->Reset(allocator, nullptr), S_OK);
        // A later loss does not change the first reason.
        loseDevice(device, DeviceLossPoint::Now,
                   reason == DXGI_ERROR_DEVICE_HUNG ? DXGI_ERROR_DEVICE_REMOVED : DXGI_ERROR_DEVICE_HUNG);
        EXPECT_EQ(device->GetDeviceRemovedReason(), reason);
    }
}

// A wait for a value nothing signals would last forever; a loss from another thread ends it,
// whether it comes before or during the wait.
TEST_F(DeviceLossTest, LossFromAnotherThreadEndsAWaitThatNothingElseWould) {
    for (bool withEvent : {true, false}) {
        SCOPED_TRACE(withEvent ? "event wait" : "wait inside SetEventOnCompletion");
        freshDevice();
        std::thread loser([this] { loseDevice(device, DeviceLossPoint::Now, DXGI_ERROR_DEVICE_HUNG); });
        if (withEvent) {
            fence->SetEventOnCompletion(1, event);
            EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        } else {
            EXPECT_EQ(fence->SetEventOnCompletion(1, nullptr), DXGI_ERROR_DEVICE_REMOVED);
        }
        loser.join();
        EXPECT_EQ(fence->GetCompletedValue(), UINT64_MAX);
    }
}

TEST_F(DeviceLossTest, ArmedLossHappensWhereTheLayerGetsTo) {
    // Armed at the next submission: the work before it ran, that submission is the one lost.
    waitForGpu();
    ASSERT_TRUE(loseDevice(device, DeviceLossPoint::Submit, DXGI_ERROR_DEVICE_REMOVED));
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
    submitEmptyList();
    EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(fence->GetCompletedValue(), UINT64_MAX);
}

TEST_F(DeviceLossTest, ArmedFenceWaitLosesTheDeviceWhileTheWaitBlocks) {
    for (bool withEvent : {true, false}) {
        SCOPED_TRACE(withEvent ? "event wait" : "wait inside SetEventOnCompletion");
        freshDevice();
        ASSERT_TRUE(loseDevice(device, DeviceLossPoint::FenceWait, DXGI_ERROR_DEVICE_HUNG));
        // The signal is held back, as by a GPU that hangs: only the loss can end the wait.
        ASSERT_EQ(queue->Signal(fence, 1), S_OK);
        EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
        if (withEvent) {
            EXPECT_EQ(fence->SetEventOnCompletion(1, event), S_OK);
            EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
        } else {
            EXPECT_EQ(fence->SetEventOnCompletion(1, nullptr), DXGI_ERROR_DEVICE_REMOVED);
        }
        EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_HUNG);
        EXPECT_EQ(fence->GetCompletedValue(), UINT64_MAX);
    }
}

TEST(DeviceLossHook, RefusesADeviceOfAnotherKind) {
    EXPECT_FALSE(loseDevice(nullptr, DeviceLossPoint::Now, DXGI_ERROR_DEVICE_REMOVED));
}

} // namespace
