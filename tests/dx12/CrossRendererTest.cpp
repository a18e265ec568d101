// The same game moments (tiles, fire, people, a water bomber, smoke, text, the end of the game) drawn
// by the OpenGL and the Direct3D program into windows of the same size agree within a small
// tolerance. Both pictures come from helper programs, one per renderer (tests/dx12/scene).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Image readPpm(const std::string& path) {
    Image image;
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> image.width >> image.height >> maximum;
    file.get();
    if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0)
        return Image();
    image.rgb.resize(size_t(image.width) * image.height * 3);
    file.read(reinterpret_cast<char*>(image.rgb.data()), std::streamsize(image.rgb.size()));
    return file ? image : Image();
}

// Runs one helper; returns its standard output and error.
std::string run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    *status = pclose(pipe);
    return output;
}

TEST(CrossRenderer, BothProgramsDrawTheSameMoments) {
    std::string folder = std::string(CENDRAK_BINARY_DIR) + "/cross-renderer";
    std::string gl = folder + "/gl", dx12 = folder + "/dx12";
    ASSERT_EQ(std::system(("mkdir -p " + gl + " " + dx12).c_str()), 0);
    int status = 0;
    std::string glOutput = run(std::string("LIBGL_ALWAYS_SOFTWARE=1 ") + SCENE_SHOT_GL + " " + gl, &status);
    ASSERT_EQ(status, 0) << glOutput;
    std::string dx12Output = run(std::string("CENDRAK_VULKAN_VALIDATION=1 ") + SCENE_SHOT_DX12 + " " + dx12, &status);
    ASSERT_EQ(status, 0) << dx12Output;
    EXPECT_EQ(dx12Output.find("VULKAN:"), std::string::npos) << dx12Output;
    EXPECT_EQ(dx12Output.find("D3D12:"), std::string::npos) << dx12Output;

    for (const char* moment : {"start", "bomber", "crowd", "end"}) {
        Image a = readPpm(gl + "/" + moment + ".ppm"), b = readPpm(dx12 + "/" + moment + ".ppm");
        ASSERT_GT(a.width, 0) << moment;
        ASSERT_EQ(a.width, b.width) << moment;
        ASSERT_EQ(a.height, b.height) << moment;
        // Mip chains are made by the driver in one program and on the processor in the other, and
        // the rasterisers round differently at edges: small differences, rare large ones. A missing
        // layer, a flipped picture or a wrong colour gives several times these bounds.
        size_t pixels = a.rgb.size() / 3, far = 0;
        double total = 0;
        for (size_t i = 0; i < pixels; ++i) {
            int largest = 0;
            for (int c = 0; c < 3; ++c) {
                int d = std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c]));
                total += d;
                largest = std::max(largest, d);
            }
            far += largest > 64;
        }
        double mean = total / double(a.rgb.size());
        double farShare = double(far) / double(pixels);
        std::printf("%s: mean difference %.2f, %.3f%% of pixels differ by more than 64\n", moment, mean,
                    100.0 * farShare);
        EXPECT_LT(mean, 8.0) << moment;
        EXPECT_LT(farShare, 0.02) << moment;
    }
}

} // namespace
