// glTF import of a document whose 100,000 nodes form one chain, the mesh at its bottom and a skin
// over its lower half with one channel per joint: every walk up the tree (the mesh's placement, the
// skin's root joint and common ancestor) crosses the whole chain. Linear walks load it in well under
// a second; walks that rescan every node at each step need tens of seconds. The file is written once,
// outside the timed region; each iteration reads, parses and imports it.
#include "engine/assets/MeshBuilder.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/Skeleton.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int chainLength = 100000;
constexpr int firstJoint = chainLength / 2;

void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out += (char)(v >> (8 * i));
}

template <typename T> void putAll(std::string& out, std::initializer_list<T> values) {
    for (T v : values)
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Binary: positions (36 bytes), indices (6 + 2 padding), key times (8), key translations (24).
std::string chainGlb() {
    std::string bin;
    putAll<float>(bin, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    putAll<uint16_t>(bin, {0, 1, 2, 0});
    putAll<float>(bin, {0, 0.5f});
    putAll<float>(bin, {0, 1, 0, 0, 1, 0});
    std::string nodes, joints, channels;
    for (int k = 0; k < chainLength; k++) {
        nodes += k ? ", " : "";
        nodes += k + 1 < chainLength ? "{\"translation\": [0, 1, 0], \"children\": [" + std::to_string(k + 1) + "]}"
                                     : std::string("{\"translation\": [0, 1, 0], \"mesh\": 0}");
        if (k < firstJoint)
            continue;
        joints += (k > firstJoint ? ", " : "") + std::to_string(k);
        channels += (k > firstJoint ? ", " : "") + std::string("{\"sampler\": 0, \"target\": {\"node\": ") +
                    std::to_string(k) + ", \"path\": \"translation\"}}";
    }
    std::string json =
        "{\"asset\": {\"version\": \"2.0\"}, \"buffers\": [{\"byteLength\": " + std::to_string(bin.size()) +
        "}],"
        " \"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 36},"
        " {\"buffer\": 0, \"byteOffset\": 36, \"byteLength\": 6}, {\"buffer\": 0, \"byteOffset\": 44, \"byteLength\": "
        "8},"
        " {\"buffer\": 0, \"byteOffset\": 52, \"byteLength\": 24}],"
        " \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"},"
        " {\"bufferView\": 1, \"componentType\": 5123, \"count\": 3, \"type\": \"SCALAR\"},"
        " {\"bufferView\": 2, \"componentType\": 5126, \"count\": 2, \"type\": \"SCALAR\"},"
        " {\"bufferView\": 3, \"componentType\": 5126, \"count\": 2, \"type\": \"VEC3\"}],"
        " \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}]}],"
        " \"nodes\": [" +
        nodes + "], \"skins\": [{\"joints\": [" + joints +
        "]}],"
        " \"animations\": [{\"samplers\": [{\"input\": 2, \"output\": 3}], \"channels\": [" +
        channels + "]}]}";
    while (json.size() % 4)
        json += ' ';
    std::string out;
    put32(out, 0x46546C67); // "glTF"
    put32(out, 2);
    put32(out, (uint32_t)(12 + 8 + json.size() + 8 + bin.size()));
    put32(out, (uint32_t)json.size());
    put32(out, 0x4E4F534A); // "JSON"
    out += json;
    put32(out, (uint32_t)bin.size());
    put32(out, 0x004E4942); // "BIN"
    return out + bin;
}

void BM_GltfChain(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("cendrak_bench_chain_" + std::to_string(getpid()) + ".glb"))
            .string();
    {
        std::ofstream file(path, std::ios::binary);
        file << chainGlb();
    }
    for (auto _ : state) {
        MeshBuilder mesh;
        mesh.layout = Mesh::PositionUvColorNormalSkin;
        Skeleton skeleton;
        SkeletalAnimation animation;
        std::vector<std::vector<Transform>> keys;
        float frameRate = 0;
        if (!mesh.loadGLB(path.c_str(), &skeleton, &animation, &keys, &frameRate) ||
            skeleton.jointCount != chainLength - firstJoint) {
            state.SkipWithError("the chain did not load");
            break;
        }
        benchmark::DoNotOptimize(keys.data());
    }
    std::remove(path.c_str());
    state.counters["nodes"] = chainLength;
}
BENCHMARK(BM_GltfChain)->Name("gltf/chain_100000_nodes")->Unit(benchmark::kMillisecond);

} // namespace
