#pragma once
// What every renderer, shader and texture offers the code both programs share (the game, engine/render's
// meshes and sprites, the text code), written once as concepts. Each backend asserts them next to its
// class, so a method removed or renamed in one backend fails to compile there, naming the concept and the
// expression it lacks, instead of only in the program of that backend.
//
// Where the backends named the same thing differently, the contract takes one name (copyUniform); where
// they counted differently, one convention: scissor boxes count from the window's bottom-left corner, y
// up, as OpenGL's do (the Direct3D 12 backend turns them over for its top-left render target).
// The differences that stay are named as constants every renderer defines, so that shared code and
// tests read them instead of asking which program they are in:
// - clearAlpha: the alpha of the clear colour (1 in OpenGL; 0 in Direct3D 12, whose swap chain keeps it).
// - depthMaskSwitchesDepthTest: enableDepthMask also switches the depth test (Direct3D 12's pipeline
//   states carry the two together).
// - frameCallbacksEveryFrame: beginFrame runs frameCallbacks every frame (OpenGL) or only at the first
//   frame after a resize (Direct3D 12).
// - apiName: the graphics interface, for the messages that name it.
// - windowSurface: what the shared window makes for the renderer to draw into.
#include "engine/assets/Mesh.h"
#include "engine/math/matrixMath.h"
#include "engine/shell/WindowSurface.h"

#include <concepts>
#include <string>

class GLWindow;

template <class R>
concept RendererContract = requires(R& renderer, const R& constRenderer, int i, unsigned u, float* floats,
                                    unsigned* indices, Mesh::VertexInputDesc layout, GLWindow* window) {
    { R::renderer } -> std::same_as<R&>; // the one instance
    typename R::RegisteredFunction;
    renderer.frameCallbacks.push_back(typename R::RegisteredFunction{[](void*) {}, nullptr});
    renderer.window = window;
    { renderer.maxTextureSize } -> std::convertible_to<int>; // pixels; 0 until init has read it
    { renderer.init() } -> std::same_as<bool>;
    { constRenderer.canDraw() } -> std::same_as<bool>;
    renderer.viewPort(i, i, i, i);
    renderer.scissor(i, i, i, i);
    renderer.clear();
    renderer.clearDepth();
    renderer.enableDepthTest(true);
    renderer.enableDepthMask(true);
    renderer.beginFrame();
    renderer.endFrame();
    renderer.swapBuffers();
    { renderer.createVertexInputBuffer(u, floats, layout) } -> std::same_as<unsigned>;
    { renderer.updateVertexInputBuffer(u, u, floats, layout) } -> std::same_as<unsigned>;
    renderer.deleteVertexInputBuffer(u);
    { renderer.createIndexBuffer(u, indices) } -> std::same_as<unsigned>;
    { renderer.updateIndexBuffer(u, u, indices) } -> std::same_as<unsigned>;
    renderer.deleteIndexBuffer(u);
    // The differences that stay, named.
    { R::clearAlpha } -> std::convertible_to<float>;
    { R::depthMaskSwitchesDepthTest } -> std::convertible_to<bool>;
    { R::frameCallbacksEveryFrame } -> std::convertible_to<bool>;
    { R::apiName } -> std::convertible_to<const char*>;
    { R::windowSurface } -> std::convertible_to<WindowSurface>;
};

template <class S>
concept ShaderContract = requires(S& shader, const S& constShader, const std::string& path, const char* name,
                                  float* values, unsigned count, vec2f v2, vec3f v3, int handle,
                                  Mesh::VertexInputDesc layout, const typename S::UniformLayout* uniforms) {
    { S::bound } -> std::same_as<S*&>;                  // the shader draws go through
    (typename S::UniformLayout{std::string(), -1, 16}); // name, location (-1: look it up), size
    { shader.load(path) } -> std::same_as<bool>;
    shader.setInput(layout, uniforms, count);
    { shader.compile() } -> std::same_as<bool>;
    shader.bind();
    shader.drawIndexed(handle, handle);
    shader.drawIndexed(); // again with the buffers of the last full draw
    shader.sendMatrix4x4(name, values);
    shader.sendMatrix3x3(name, values);
    shader.sendFloat(name, 1.0f);
    shader.sendVector2D(name, v2);
    shader.sendVector3D(name, v3);
    shader.sendVector4D(name, values);
    constShader.copyUniform(name, values, count); // the floats as last sent, zeros when never sent
    { constShader.uniformExists(name) } -> std::same_as<bool>;
};

template <class T>
concept TextureContract = requires(T& texture, const char* path, unsigned char* pixels, int unit, bool flag) {
    { T::unitCount } -> std::convertible_to<int>;
    { T::bound[0] } -> std::same_as<T*&>; // per unit, the texture last bound there
    requires std::constructible_from<T, const char*>;
    { texture.width } -> std::convertible_to<int>; // pixels
    { texture.height } -> std::convertible_to<int>;
    texture.load(path);
    texture.sendToGPU(pixels, T::Color, T::MirroredRepeat);
    texture.sendToGPU(pixels, T::ColorMipmapped, T::MirroredRepeat);
    texture.useOneChannel(); // later uploads: one byte per pixel, sampled as red
    texture.bind(unit);
    texture.smooth(flag);
    texture.unloadFromGPU();
};
