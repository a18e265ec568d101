// #include in D3DCompile: the standard file handler reads files beside the source, a handler of the
// caller's gets every file it opened closed again, and whatever cannot be included fails the compile
// with a message instead of crashing or looping.
#include "engine/d3d12_on_vulkan/D3DCompiler.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>

namespace {

// Each test compiles a small pixel shader held in memory through compilePixel and checks the
// result code and the messages. Includes come either from a ShaderFolder on disk, which the
// standard handler finds because the source name given to the compiler is a path inside that
// folder, or from MemoryInclude, which counts its calls. The shader here uses COLOUR without
// defining it, so it compiles only if colour.hlsli was really read.
const char* includingShader = R"(
#include "colour.hlsli"
float4 PSMain() : SV_Target { return COLOUR; }
)";

// A folder with the given files, removed again at the end of the test.
struct ShaderFolder {
    std::filesystem::path path;
    explicit ShaderFolder(std::initializer_list<std::pair<const char*, const char*>> files) {
        // The running test's name is part of the path, so two tests do not share a folder.
        // current_test_info() is null outside a test, so a ShaderFolder must be made inside one.
        path = std::filesystem::temp_directory_path() /
               ("cendrak-include-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by a run that ended early would otherwise mix with this test's own.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        // The unnamed stream closes at the end of its statement, so each file is complete before a
        // compile reads it.
        for (const auto& [name, text] : files)
            std::ofstream(path / name) << text;
    }
    ~ShaderFolder() { std::filesystem::remove_all(path); }
};

struct Compiled {
    HRESULT result;
    std::string messages;
};

Compiled compilePixel(const char* source, const std::string& sourceName, ID3DInclude* include) {
    Microsoft::WRL::ComPtr<ID3DBlob> code, errors;
    Compiled c;
    c.result = D3DCompile(source, std::strlen(source), sourceName.c_str(), nullptr, include, "PSMain", "ps_5_0", 0, 0,
                          &code, &errors);
    // Without an error blob messages stays empty, which is how a test can tell a silent failure
    // from an explained one.
    if (errors)
        c.messages = static_cast<const char*>(errors->GetBufferPointer());
    // Code must come back exactly when the compile succeeds; each compile checks this pair.
    EXPECT_EQ(SUCCEEDED(c.result), code.Get() != nullptr);
    return c;
}

// Serves files from memory and counts what it opened and closed.
struct MemoryInclude : ID3DInclude {
    std::map<std::string, std::string> files;
    int opened = 0, closed = 0;
    HRESULT Open(D3D_INCLUDE_TYPE, LPCSTR fileName, LPCVOID, LPCVOID* data, UINT* bytes) override {
        auto file = files.find(fileName);
        // A name not in the map fails before the count goes up, so opened covers just the files
        // that need a Close.
        if (file == files.end())
            return E_FAIL;
        // The compiler gets a pointer into the map's own string, so files must not change during a
        // compile and Close has nothing to free.
        opened++;
        *data = file->second.data();
        *bytes = UINT(file->second.size());
        return S_OK;
    }
    HRESULT Close(LPCVOID) override {
        closed++;
        return S_OK;
    }
};

} // namespace

TEST(D3D12ShaderInclude, StandardHandlerReadsFilesBesideTheSource) {
    ShaderFolder folder({{"colour.hlsli", "#define COLOUR float4(1, 0, 0, 1)\n"}});
    // shader.hlsl is not written to disk; its path serves to tell the handler which folder to look
    // in.
    const std::string source = (folder.path / "shader.hlsl").string();
    Compiled c = compilePixel(includingShader, source, D3D_COMPILE_STANDARD_FILE_INCLUDE);
    EXPECT_EQ(c.result, S_OK) << c.messages;
}

TEST(D3D12ShaderInclude, WhatCannotBeIncludedFailsWithAMessage) {
    ShaderFolder folder({{"loop.hlsli", "#include \"loop.hlsli\"\n"}, {"empty.hlsli", ""}});
    const std::string source = (folder.path / "shader.hlsl").string();
    struct Case {
        const char* name;
        const char* source;
        ID3DInclude* include;
    } cases[] = {
        {"file not there", includingShader, D3D_COMPILE_STANDARD_FILE_INCLUDE},
        {"no handler", includingShader, nullptr},
        {"file that includes itself", "#include \"loop.hlsli\"\nfloat4 PSMain() : SV_Target { return 1; }",
         D3D_COMPILE_STANDARD_FILE_INCLUDE},
        {"empty file, name still undefined", "#include \"empty.hlsli\"\nfloat4 PSMain() : SV_Target { return COLOUR; }",
         D3D_COMPILE_STANDARD_FILE_INCLUDE},
    };
    for (const Case& c : cases) {
        Compiled compiled = compilePixel(c.source, source, c.include);
        EXPECT_EQ(compiled.result, E_FAIL) << c.name;
        EXPECT_FALSE(compiled.messages.empty()) << c.name;
    }
}

TEST(D3D12ShaderInclude, CallersHandlerGetsEveryOpenedFileClosed) {
    MemoryInclude include;
    // The nested include makes two opens, colour.hlsli and then value.hlsli, so closing just the
    // outer file would leave closed at 1.
    include.files["colour.hlsli"] = "#include \"value.hlsli\"\n#define COLOUR VALUE\n";
    include.files["value.hlsli"] = "#define VALUE float4(0, 1, 0, 1)\n";
    Compiled c = compilePixel(includingShader, "memory", &include);
    EXPECT_EQ(c.result, S_OK) << c.messages;
    EXPECT_EQ(include.opened, 2);
    EXPECT_EQ(include.closed, include.opened);
}
