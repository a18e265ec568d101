// A shader that does not compile ends the Direct3D program after the compiler's messages.
#include "engine/dx12/Shader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// Death tests that run a shader load in a child process and check its exit code 1 and its standard
// error, plus one plain test of reading source files. The threadsafe style starts the test program
// again and repeats the test body up to the checked statement, so the child writes the shader file
// again itself. If load returned, this helper would return too and the check would fail.
void compileFile(const std::string& base) {
    Shader shader;
    shader.load(base);
}

TEST(ShaderFailureDeathTest, CompileErrorEndsTheProgramAfterTheMessages) {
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

// The compiler's messages go to standard output: the child sends them to standard error for the check.
void compileFileTellingAll(const std::string& base) {
    // Runs only in the child, so the parent's standard output stays as it was.
    dup2(2, 1);
    compileFile(base);
}

TEST(ShaderFailureDeathTest, MessagesAboutNoLineNameTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* source;
    };
    const Case cases[] = {
        {"dx12-empty", ""},
        {"dx12-no-pixel-entry", "float4 VSMain() : SV_Position { return float4(0, 0, 0, 1); }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = std::string(CENDRAK_BINARY_DIR) + "/" + c.name;
        FILE* file = std::fopen((base + ".hlsl").c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs(c.source, file);
        std::fclose(file);
        // The pattern accepts either stage, since the empty source lacks both entry points and the
        // other only PSMain; [^\n]* ties "Entry point" to the line right after the heading.
        EXPECT_EXIT(compileFileTellingAll(base), ::testing::ExitedWithCode(1),
                    std::string(c.name) + "\\.hlsl \\([a-z]+ shader, [A-Z]+Main\\):\n[^\n]*Entry point");
        std::remove((base + ".hlsl").c_str());
    }
}

TEST(ShaderSource, LoadShaderReadsTheWholeFileOrNothing) {
    std::string path = std::string(CENDRAK_BINARY_DIR) + "/dx12-source.hlsl";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    // The length is given because the zero byte would otherwise end the text after "a".
    std::fwrite("a\0b\r\nc", 1, 6, file);
    std::fclose(file);
    EXPECT_EQ(Shader::loadShader(path), std::string("a\0b\r\nc", 6));
    std::remove(path.c_str());
    EXPECT_EQ(Shader::loadShader(path), "");
}

} // namespace
