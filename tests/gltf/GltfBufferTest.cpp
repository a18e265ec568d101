// Where a document's bytes come from: files beside a ".gltf", base64 data: URIs, the BIN chunk of a
// ".glb", and several buffers at once. Every form must read exactly as the same data in one file.
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/gltfBinary.h"

#include "GltfFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace gltffixture;

namespace {

// An attributed triangle: positions, normals, interleaved uvs and colours, short indices.
struct Attributed {
    Document d;
    std::string rest;
    Attributed() {
        const int position = d.add<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, FLOAT, "VEC3");
        const int normal = d.add<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, FLOAT, "VEC3");
        const int uv = d.add<float>({0.25f, 0.5f, 1, 0, 0, 1}, FLOAT, "VEC2", 12);
        const int colour = d.add<uint8_t>({255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}, UBYTE, "VEC4");
        const int indices = d.add<uint16_t>({0, 1, 2, 0}, USHORT, "SCALAR", 0, 3);
        rest = singleMesh("\"POSITION\": " + std::to_string(position) + ", \"NORMAL\": " + std::to_string(normal) +
                              ", \"TEXCOORD_0\": " + std::to_string(uv) + ", \"COLOR_0\": " + std::to_string(colour),
                          indices);
    }
};

// The document of d with buffer view i moved alone into buffer i, whose uri uriOf(i, its bytes)
// gives (empty: no uri, for the BIN chunk of a GLB).
std::string split(const Document& d, const std::string& rest,
                  const std::function<std::string(size_t, const std::string&)>& uriOf) {
    std::string buffers, views;
    for (size_t i = 0; i < d.viewBytes.size(); ++i) {
        const Document::ViewBytes& v = d.viewBytes[i];
        const std::string uri = uriOf(i, d.bin.substr(v.offset, v.length));
        const std::string comma = i ? ", " : "";
        buffers += comma + "{\"byteLength\": " + std::to_string(v.length) +
                   (uri.empty() ? "" : ", \"uri\": \"" + uri + "\"") + "}";
        views += comma + "{\"buffer\": " + std::to_string(i) + ", \"byteLength\": " + std::to_string(v.length) +
                 (v.stride ? ", \"byteStride\": " + std::to_string(v.stride) : "") + "}";
    }
    std::string accessors;
    for (size_t i = 0; i < d.accessors.size(); ++i)
        accessors += (i ? ", " : "") + d.accessors[i];
    return "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [" + buffers + "], \"bufferViews\": [" + views +
           "], \"accessors\": [" + accessors + "], " + rest + "}";
}

// Writes bytes as a file of the scratch folder; returns its name, for a uri.
std::string fileFor(const std::string& name, const std::string& bytes) {
    write(path(name), bytes);
    return name;
}

void expectSame(const MeshBuilder& read, const MeshBuilder& reference, const std::string& name) {
    EXPECT_EQ(read.vertices, reference.vertices) << name;
    EXPECT_EQ(read.indices, reference.indices) << name;
}

} // namespace

TEST(GltfBuffer, Base64DecodesAsBrowsersDecodeDataUris) {
    const struct {
        const char* text;
        const char* bytes; // null: refused
    } cases[] = {
        // The examples of RFC 4648, padded and not.
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"Zg", "f"},
        {"Zm9vYmE", "fooba"},
        // The last two digits of every value, white space anywhere, bits past the last byte.
        {"+/+/", "\xfb\xff\xbf"},
        {" Zm9v\r\nYmFy\t", "foobar"},
        {"Zh==", "f"},
        // Refused.
        {"Z", nullptr},
        {"Zm9vY", nullptr},
        {"Zg=", nullptr},
        {"Zg===", nullptr},
        {"Zm9v====", nullptr},
        {"Zg==Zg==", nullptr},
        {"Zm-v", nullptr},
        {"Zm_v", nullptr},
        {"Zm9v%3D", nullptr},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        const bool decoded = gltf_decodeBase64(c.text, std::strlen(c.text), out);
        EXPECT_EQ(decoded, c.bytes != nullptr) << '"' << c.text << '"';
        EXPECT_EQ(out, c.bytes ? c.bytes : "untouched") << '"' << c.text << '"';
    }
    // A NUL byte is not white space.
    std::string out;
    EXPECT_FALSE(gltf_decodeBase64("Zg\0=", 4, out));
}

TEST(GltfBuffer, EmbeddedDataReadsLikeItsFile) {
    const Attributed a;
    MeshBuilder reference;
    ASSERT_TRUE(reference.loadGLTF(a.d.writeGltf("embedded-reference", a.rest).c_str()));
    const std::string data = base64(a.d.bin);
    std::string wrapped; // lines of 76 digits, as MIME writes them, the breaks escaped in the JSON
    for (size_t at = 0; at < data.size(); at += 76)
        wrapped += data.substr(at, 76) + "\\r\\n";
    std::string unpadded = data;
    while (unpadded.back() == '=')
        unpadded.pop_back();
    ASSERT_NE(unpadded, data); // the fixture's length is not a multiple of 3
    const struct {
        const char* name;
        std::string uri;
    } cases[] = {
        {"octet-stream", "data:application/octet-stream;base64," + data},
        {"gltf-buffer", "data:application/gltf-buffer;base64," + data},
        {"lines", "data:application/octet-stream;base64," + wrapped},
        {"unpadded", "data:application/gltf-buffer;base64," + unpadded},
    };
    for (const auto& c : cases) {
        write(path("embedded.gltf"), a.d.json(a.rest, c.uri.c_str()));
        MeshBuilder m;
        ASSERT_TRUE(m.loadGLTF(path("embedded.gltf").c_str())) << c.name;
        expectSame(m, reference, c.name);
    }
    // Malformed data refuses the document, and says why.
    std::string damaged = data;
    damaged[1] = '.';
    write(path("embedded.gltf"), a.d.json(a.rest, ("data:application/octet-stream;base64," + damaged).c_str()));
    MeshBuilder m;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(m.loadGLTF(path("embedded.gltf").c_str()));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not valid base64"), std::string::npos);
}

TEST(GltfBuffer, EveryViewInABufferOfItsOwn) {
    const Attributed a;
    MeshBuilder reference;
    ASSERT_TRUE(reference.loadGLB(a.d.writeGlb("split-reference", a.rest).c_str()));
    const std::string view0 = a.d.bin.substr(a.d.viewBytes[0].offset, a.d.viewBytes[0].length);
    const struct {
        const char* name;
        bool glb; // view 0 in the BIN chunk, the others as uriOf gives them
        std::function<std::string(size_t, const std::string&)> uriOf;
    } cases[] = {
        {"text, a file each", false,
         [](size_t i, const std::string& bytes) { return fileFor("split" + std::to_string(i) + ".bin", bytes); }},
        {"text, embedded each", false,
         [](size_t, const std::string& bytes) { return "data:application/octet-stream;base64," + base64(bytes); }},
        {"text, files and embedded", false,
         [](size_t i, const std::string& bytes) {
             return i % 2 ? fileFor("split" + std::to_string(i) + ".bin", bytes)
                          : "data:application/gltf-buffer;base64," + base64(bytes);
         }},
        {"binary, BIN chunk and files", true,
         [](size_t i, const std::string& bytes) {
             return i == 0 ? std::string() : fileFor("split" + std::to_string(i) + ".bin", bytes);
         }},
    };
    for (const auto& c : cases) {
        const std::string json = split(a.d, a.rest, c.uriOf);
        MeshBuilder m;
        if (c.glb) {
            write(path("split.glb"), glbBytes(json, view0));
            ASSERT_TRUE(m.loadGLB(path("split.glb").c_str())) << c.name;
        } else {
            write(path("split.gltf"), json);
            ASSERT_TRUE(m.loadGLTF(path("split.gltf").c_str())) << c.name;
        }
        expectSame(m, reference, c.name);
    }
}
