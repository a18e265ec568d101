// Texture uploads: pixel formats as the decoders give them, widened where Direct3D needs four
// channels, mip chains, and textures that have no pixels.
#include "tests/dx12/Dx12Fixture.h"
#include "tests/gl/ImageFiles.h"

#include <cstdio>

namespace {

// Loads small images written by each test, or sends pixels directly, then reads the texture back
// from the GPU and compares single texels. Uploads are queued in staging buffers and run at a
// flush, so a texture's pixels can be checked only after one. The tests also look into the
// renderer's slot table, where a texture's id is its index, to check mip counts, owners and view
// formats.
class TextureTest : public Dx12Test {
public:
    std::string path(const char* name) { return std::string(CENDRAK_BINARY_DIR) + "/dx12-" + name; }

    // The texture's level 0 after the uploads have run.
    Picture contents(Texture& texture) {
        // Without this the copy from the staging buffer would still be pending. The state passed
        // below is the one the texture is in once its upload has run, and the id must not be
        // negative, as it indexes the slots.
        renderer.flushUploads();
        return read(renderer.textureSlots[texture.id].resource.Get(), D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
};

TEST_F(TextureTest, BmpPixelsBecomeRgbaWithOpaqueAlpha) {
    // 3 pixels wide: each file row carries 3 bytes of padding that must not shift the next row.
    std::vector<uint8_t> bgr = {10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
    // Rows go into the file in this order and row 0 of the texture is the first of them: 10, 20,
    // 30 reads back as 30, 20, 10 at (0, 0), and the second row starts at the tenth byte, 7.
    writeBMP24(path("pixel.bmp"), 3, 2, bgr);
    Texture texture;
    texture.load(path("pixel.bmp").c_str());
    EXPECT_EQ(texture.format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(texture.bytesPerPixel, 4);
    ASSERT_GE(texture.id, 0);
    Picture picture = contents(texture);
    ASSERT_EQ(picture.width, 3);
    EXPECT_EQ(picture.at(0, 0), (Pixel{30, 20, 10, 255}));
    EXPECT_EQ(picture.at(2, 0), (Pixel{6, 5, 4, 255}));
    EXPECT_EQ(picture.at(0, 1), (Pixel{9, 8, 7, 255}));
    EXPECT_EQ(picture.at(2, 1), (Pixel{16, 15, 14, 255}));
    std::remove(path("pixel.bmp").c_str());
}

TEST_F(TextureTest, PngChannelsChooseFormat) {
    struct Case {
        int channels;
        DXGI_FORMAT format;
        int bytesPerPixel;
        Pixel first; // bytes as the texture holds them
    };
    const Case cases[] = {{4, DXGI_FORMAT_R8G8B8A8_UNORM, 4, {10, 20, 30, 40}},
                          {3, DXGI_FORMAT_R8G8B8A8_UNORM, 4, {10, 20, 30, 255}},
                          {1, DXGI_FORMAT_R8_UNORM, 1, {10, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The file's last row is the picture's bottom row, which the decoder gives first.
        std::vector<uint8_t> rows(size_t(4 * 4 * c.channels), 77);
        // Marks the first pixel of the last row: with 3 channels, bytes 36 to 38 become 10, 20,
        // 30. Everything else is 77, so a wrong row or channel order shows.
        for (int i = 0; i < c.channels; ++i)
            rows[size_t(3 * 4 * c.channels + i)] = uint8_t(10 * (i + 1));
        std::string file = path("channels.png");
        ASSERT_TRUE(writePNG(file, 4, 4, c.channels, rows));
        Texture texture;
        texture.load(file.c_str());
        EXPECT_EQ(texture.format, c.format) << c.channels;
        EXPECT_EQ(texture.bytesPerPixel, c.bytesPerPixel) << c.channels;
        Picture picture = contents(texture);
        EXPECT_EQ(picture.at(0, 0), c.first) << c.channels << " channels";
        std::remove(file.c_str());
    }
}

TEST_F(TextureTest, TwoChannelPngKeepsTheFormatButReadsNothingBeyondItsPixels) {
    std::vector<uint8_t> rows(4 * 4 * 2, 200);
    ASSERT_TRUE(writePNG(path("ga.png"), 4, 4, 2, rows));
    Texture texture;
    texture.load(path("ga.png").c_str());
    EXPECT_EQ(texture.format, DXGI_FORMAT_R8G8B8A8_UNORM) << "kept from construction";
    Picture picture = contents(texture);
    // Zero rather than the file's 200 shows that no pixels were uploaded from the two-channel
    // data.
    EXPECT_EQ(picture.at(0, 0), (Pixel{0, 0, 0, 0}));
    std::remove(path("ga.png").c_str());
}

TEST_F(TextureTest, MissingFileGivesTransparentBlackTexture) {
    Texture texture;
    // The size set beforehand survives the failed load, so the last texel is at (7, 3).
    texture.width = 8;
    texture.height = 4;
    texture.load(path("absent.png").c_str());
    ASSERT_GE(texture.id, 0);
    Picture picture = contents(texture);
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.at(7, 3), (Pixel{0, 0, 0, 0}));

    Texture never; // no size either: one transparent pixel
    never.load(path("absent.bmp").c_str());
    ASSERT_GE(never.id, 0);
    EXPECT_EQ(contents(never).width, 1);
}

TEST_F(TextureTest, MipChainLevelsAndSlotRecycling) {
    std::vector<uint8_t> rows(16 * 8 * 4, 128);
    ASSERT_TRUE(writePNG(path("mips.png"), 16, 8, 4, rows));
    {
        Texture texture(path("mips.png").c_str());
        EXPECT_EQ(texture.id, 0);
        D3D12_RESOURCE_DESC desc = renderer.textureSlots[0].resource->GetDesc();
        // The chain ends once the shorter side reaches 1: 16 x 8, 8 x 4, 4 x 2, 2 x 1, with no 1 x
        // 1 level.
        EXPECT_EQ(desc.MipLevels, 4) << "16 x 8 down to 2 x 1";
        EXPECT_EQ(renderer.textureSlots[0].owner, &texture);
        Texture second;
        second.width = second.height = 2;
        second.sendToGPU(nullptr, Texture::Color, Texture::Repeat);
        EXPECT_EQ(second.id, 1);
        EXPECT_EQ(renderer.textureSlots[1].resource->GetDesc().MipLevels, 1);
        renderer.flushUploads();
    }
    // Leaving the block destroyed both textures, which clears the owner and lets the next texture
    // take id 0 again.
    EXPECT_EQ(renderer.textureSlots[0].owner, nullptr);
    Texture again;
    again.width = again.height = 1;
    again.sendToGPU(nullptr, Texture::ColorMipmapped, Texture::MirroredRepeat);
    EXPECT_EQ(again.id, 0);
    std::remove(path("mips.png").c_str());
}

TEST_F(TextureTest, FullStagingListIsFlushedFirst) {
    std::vector<uint8_t> pixel = {1, 2, 3, 4};
    // Made at full size at once, since a slot keeps its texture's address and the elements must
    // not move.
    std::vector<Texture> textures(Renderer::stagingCapacity + 2);
    for (Texture& texture : textures) {
        texture.width = texture.height = 1;
        texture.sendToGPU(pixel.data(), Texture::Color, Texture::Repeat);
        ASSERT_LE(Renderer::stagingBufferCount, Renderer::stagingCapacity);
    }
    // The first stagingCapacity uploads fill the list, the next one flushes it and becomes entry
    // 1, and the last makes 2. This must be checked before contents(), whose own flush empties the
    // list.
    EXPECT_EQ(Renderer::stagingBufferCount, 2);
    EXPECT_EQ(contents(textures.back()).at(0, 0), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(Renderer::stagingBufferCount, 0);
}

TEST_F(TextureTest, DepthTextureIsReadableStorage) {
    Texture depth;
    depth.width = 16;
    depth.height = 16;
    depth.sendToGPU(nullptr, Texture::Depth, Texture::ClampToEdge);
    ASSERT_GE(depth.id, 0);
    // The view has a colour format of one float, through which shaders can read the depth values.
    EXPECT_EQ(renderer.textureSlots[depth.id].viewDesc.Format, DXGI_FORMAT_R32_FLOAT);
    renderer.flushUploads();
}

} // namespace
