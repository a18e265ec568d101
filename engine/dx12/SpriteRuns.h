#pragma once
// Draws a SpriteBatch with one call. Two renderer-internal programs stand in for the game's sprite
// shaders with the model-view matrix a vertex attribute (four float4 columns, MODELVIEW0..3) instead
// of a constant: texel x vertex colour from a texture-array layer (textured and fading sprites), and
// the vertex colour alone (heat tints, gauges). Their sources are files beside the game's shaders,
// named by the sprite-run table (engine/batching/SpriteRunTable.h). The projection comes from a
// constant slot of the runs' own (one per run and frame, views after the texture slots), so that
// runs take none of the slots the game's own draws use. Vertices and indices of a frame's runs go one
// after the other into two upload buffers that only grow; a buffer outgrown in the middle of a frame
// lives until the next frame start.
#include "engine/d3d12_on_vulkan/Dxgi.h" // first: the Windows types and interface ids the others use

#include "engine/batching/SpriteBatch.h"

#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Shader;

class SpriteRuns {
public:
    template <class T> using ComPtr = Microsoft::WRL::ComPtr<T>;
    enum Program { Textured = 0, Flat = 1, programCount = 2 };
    static constexpr uint32_t slotCount = 1024; // runs per frame; later sprites draw one by one
    static constexpr uint64_t slotBytes = 256;

    // A growing upload buffer, mapped for its whole life.
    struct Stream {
        ComPtr<ID3D12Resource> resource;
        uint8_t* cpu = nullptr;
        uint64_t size = 0;
        uint64_t used = 0; // bytes written this frame
    };

    std::shared_ptr<Shader> programs[programCount]; // shared: the renderer is reassigned at shutdown
    ComPtr<ID3D12Resource> constants;               // slotCount slots
    uint8_t* constantsCpu = nullptr;
    uint32_t slotsUsed = 0; // this frame
    Stream vertices, indices;
    std::vector<ComPtr<ID3D12Resource>> retired; // outgrown streams
    bool failed = false;                         // the constants cannot be made: no runs

    // The program from standIn + ".hlsl" (a compile failure ends the program, as for every shader),
    // and the constants with their views, on first use; false when they cannot be made.
    bool ready(Program program, const std::string& standIn);
    bool hasRoom() const { return slotsUsed < slotCount; }
    // Writes the constant views into a new heap (firstView: descriptor of slot 0).
    void writeViews(uint64_t firstView);
    // Records the run with the views in place: the array (textured runs) bound by the caller. Draws
    // `count` of the run's indices from `first` (all of them from there by default).
    void draw(const SpriteBatch& batch, uint64_t firstView, size_t first = 0, size_t count = SIZE_MAX);
    void beginFrame();
    void destroy();

private:
    bool write(Stream& stream, const void* data, uint64_t bytes, D3D12_GPU_VIRTUAL_ADDRESS* address);
};
