// A shader that does not compile ends the Direct3D program after the compiler's messages.
#include "engine/dx12/Shader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Loading a broken or absent shader ends the process with code 1, so the two death tests pass this
// function to EXPECT_EXIT, which runs it in a child process. The last test calls loadShader
// directly, which returns an empty string for an absent file and lets the program go on.
void compileFile(const std::string& base) {
    Shader shader;
    shader.load(base);
}

TEST(ShaderFailureDeathTest, CompileErrorEndsTheProgramAfterTheMessages) {
    // In this style the child runs the test again from its start, so it writes the broken file
    // itself before loading it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string base = std::string(CENDRAK_BINARY_DIR) + "/dx12-broken";
    FILE* file = std::fopen((base + ".hlsl").c_str(), "wb");
    ASSERT_TRUE(file);
    std::fputs("float4 VSMain() : SV_Position { return undefinedThing; }\n", file);
    std::fclose(file);
    EXPECT_EXIT(compileFile(base), ::testing::ExitedWithCode(1), "vertex shader");
    std::remove((base + ".hlsl").c_str());
}

TEST(ShaderFailureDeathTest, MissingFileIsReportedThenEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string base = std::string(CENDRAK_BINARY_DIR) + "/dx12-absent";
    EXPECT_EXIT(compileFile(base), ::testing::ExitedWithCode(1), "Could not load shader: .*dx12-absent.hlsl");
}

TEST(ShaderSource, LoadShaderReadsTheWholeFileOrNothing) {
    std::string path = std::string(CENDRAK_BINARY_DIR) + "/dx12-source.hlsl";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after "a".
    std::fwrite("a\0b\r\nc", 1, 6, file);
    std::fclose(file);
    EXPECT_EQ(Shader::loadShader(path), std::string("a\0b\r\nc", 6));
    std::remove(path.c_str());
    EXPECT_EQ(Shader::loadShader(path), "");
}

} // namespace
