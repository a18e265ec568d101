// Every generated file read through the engine's own readers, as the game reads them.
#include "engine/assets/Image.h"
#include "engine/assets/MeshBuilder.h"
#include "engine/sound/SoundSource.h"
#include "tests/assetgen/DataFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(EngineReaders, DecodeEveryImage) {
    for (const ImageSpec& expected : imageSpecs) {
        SCOPED_TRACE(expected.file);
        const std::string path = dataDir + expected.file;
        unsigned short width = 0, height = 0;
        std::unique_ptr<unsigned char[]> pixels;
        if (std::strstr(expected.file, ".bmp")) {
            pixels.reset(Image::loadBMP24(path.c_str(), &width, &height));
        } else {
            unsigned channels = 0;
            pixels.reset(Image::loadPNG(path.c_str(), &width, &height, channels));
            // 8-bit RGBA (or RGB for opaque pictures) is what the texture upload expects.
            EXPECT_TRUE(channels == 4 || (expected.opaque && channels == 3)) << channels;
        }
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(width, expected.width);
        EXPECT_EQ(height, expected.height);
    }
}

TEST(EngineReaders, ReadTheQuadMesh) {
    MeshBuilder mesh;
    ASSERT_TRUE(mesh.load((dataDir + "quad.mesh").c_str()));
    EXPECT_EQ(mesh.layout, Mesh::PositionUvColorNormal);
    EXPECT_EQ(mesh.getVertexCount(), 4u);
    ASSERT_EQ(mesh.indices.size(), 6u);
    // The same square as the builder's own unit quad.
    MeshBuilder reference;
    reference.quad();
    for (unsigned v = 0; v < 4; ++v)
        for (int i = 0; i < 8; ++i) // position, uv and colour
            EXPECT_EQ(mesh.vertices[v * 11 + i], reference.vertices[v * 11 + i]) << "vertex " << v << " slot " << i;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.indices[i], reference.indices[i]);
}

TEST(EngineReaders, LoadEverySound) {
    for (const SoundSpec& expected : soundSpecs) {
        SCOPED_TRACE(expected.file);
        SoundSource source;
        ASSERT_TRUE(source.load((dataDir + expected.file).c_str()));
        EXPECT_FALSE(source.empty());
        EXPECT_EQ(source.sampleRate, 44100);
        EXPECT_GE(source.lengthSeconds(), expected.minSeconds);
    }
}
