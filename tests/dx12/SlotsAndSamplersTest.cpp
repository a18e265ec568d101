// Texture slots handed out lowest first and merged back into ranges, and the choice among the eight
// fixed samplers. Neither needs a device.
#include "engine/dx12/Renderer.h"
#include "engine/dx12/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each slot test starts with its own Renderer, so that no slot is taken yet and the expected
// numbers can be exact. Acquiring takes slots out of the free ranges and releasing puts them back,
// joining neighbours. The sampler tests check the same numbering from two sides: findSampler gets
// an index from a description, and Texture::smooth moves between indices.
std::unique_ptr<Renderer> freshRenderer() { return std::make_unique<Renderer>(); }

TEST(TextureSlots, LowestFirstAndReleasedSlotAgain) {
    auto r = freshRenderer();
    EXPECT_EQ(r->acquireTextureSlot(), 0);
    EXPECT_EQ(r->acquireTextureSlot(), 1);
    EXPECT_EQ(r->acquireTextureSlot(), 2);
    r->releaseTextureSlot(1);
    EXPECT_EQ(r->acquireTextureSlot(), 1);
    EXPECT_EQ(r->acquireTextureSlot(), 3);
}

TEST(TextureSlots, ReleasingAllInAnyOrderLeavesOneRange) {
    unsigned order[3] = {0, 1, 2};
    // next_permutation reaches all six orders only because the array starts sorted; it returns
    // false after 2, 1, 0.
    do {
        auto r = freshRenderer();
        for (int i = 0; i < 3; ++i)
            r->acquireTextureSlot();
        for (unsigned slot : order)
            r->releaseTextureSlot(slot);
        // In the order 0, 2, 1 the last release must close the gap between two free ranges. This
        // is an ASSERT because the next lines read element 0.
        ASSERT_EQ(r->freeTextureSlots.size(), 1u) << order[0] << order[1] << order[2];
        EXPECT_EQ(r->freeTextureSlots[0].first, 0u);
        EXPECT_EQ(r->freeTextureSlots[0].last, 255u);
    } while (std::next_permutation(order, order + 3));
}

TEST(TextureSlots, ReleasingTwiceOrOutOfRangeChangesNothing) {
    auto r = freshRenderer();
    for (int i = 0; i < 5; ++i)
        r->acquireTextureSlot();
    r->releaseTextureSlot(2);
    // If the second release were counted, slot 2 would be handed out twice and the last line would
    // not get 5.
    r->releaseTextureSlot(2);
    r->releaseTextureSlot(999);
    EXPECT_EQ(r->acquireTextureSlot(), 2);
    EXPECT_EQ(r->acquireTextureSlot(), 5);
}

TEST(TextureSlots, AllTakenGivesNoSlot) {
    auto r = freshRenderer();
    for (int i = 0; i < Renderer::textureSlotCount; ++i)
        ASSERT_EQ(r->acquireTextureSlot(), i);
    EXPECT_EQ(r->acquireTextureSlot(), -1);
    r->releaseTextureSlot(100);
    EXPECT_EQ(r->acquireTextureSlot(), 100);
}

TEST(Samplers, IndexIsWrapModePlusFourWhenPointFiltered) {
    auto r = freshRenderer();
    // The order here is the order of the sampler indices: clamp is entry 2, so its point-filtered
    // sampler is 2 + 4 = 6.
    const D3D12_TEXTURE_ADDRESS_MODE modes[4] = {D3D12_TEXTURE_ADDRESS_MODE_MIRROR, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
                                                 D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_TEXTURE_ADDRESS_MODE_BORDER};
    for (int point = 0; point < 2; ++point)
        for (int wrap = 0; wrap < 4; ++wrap) {
            D3D12_SAMPLER_DESC desc = r->samplerDescs[0];
            desc.Filter = point ? D3D12_FILTER_MIN_MAG_MIP_POINT : D3D12_FILTER_MIN_MAG_MIP_LINEAR;
            desc.AddressU = desc.AddressV = desc.AddressW = modes[wrap];
            EXPECT_EQ(r->findSampler(desc), wrap + 4 * point);
        }
    // Starts from sampler 1, so that an answer of 0 can only be the fallback and not a match that
    // ignored the anisotropy.
    D3D12_SAMPLER_DESC other = r->samplerDescs[1];
    other.MaxAnisotropy = 8;
    EXPECT_EQ(r->findSampler(other), 0) << "no match falls back to sampler 0";
}

TEST(Samplers, SmoothSwitchesFilterAndKeepsAddressMode) {
    struct Case {
        int from;
        bool smooth;
        int to;
    };
    // The last two cases already have the wanted filter and must stay as they are: smooth sets the
    // filter and does not toggle it.
    const Case cases[] = {{0, false, 4}, {4, true, 0}, {2, false, 6}, {7, true, 3}, {1, true, 1}, {5, false, 5}};
    for (const Case& c : cases) {
        Texture texture;
        texture.sampler = c.from;
        texture.smooth(c.smooth);
        EXPECT_EQ(texture.sampler, c.to) << "from " << c.from;
    }
    Texture fresh;
    EXPECT_EQ(fresh.sampler, 0);
    fresh.smooth(false);
    EXPECT_EQ(fresh.sampler, 4);
    fresh.smooth(true);
    EXPECT_EQ(fresh.sampler, 0);
}

} // namespace
