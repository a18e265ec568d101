// The frame's opening kept as a picture (engine/batching/OpeningRecord.h): what the Direct3D renderer
// records, and its copies to and from the picture, a texture like the back buffer.
#include "engine/dx12/Renderer.h"

void Renderer::noteOpeningClear(bool colour, const float* rgba) {
    // A clear of a render target or depth view ignores the scissor rectangle: it is always whole.
    const int32_t box[4] = {scissorRect.left, scissorRect.top, scissorRect.right, scissorRect.bottom};
    opening.noteClear(colour, true, box, rgba);
}

// Copies the back buffer to the picture (keep) or back; false when it cannot.
bool Renderer::copyOpening(bool keep) {
    ID3D12Resource* target = renderTargets[frameIndex].Get();
    D3D12_RESOURCE_DESC desc = target->GetDesc();
    desc.Flags = D3D12_RESOURCE_FLAG_NONE;
    if (keep && openingPicture) {
        const D3D12_RESOURCE_DESC held = openingPicture->GetDesc();
        if (held.Width != desc.Width || held.Height != desc.Height || held.Format != desc.Format)
            openingPicture.Reset();
    }
    if (keep && !openingPicture) {
        const CD3DX12_HEAP_PROPERTIES local(D3D12_HEAP_TYPE_DEFAULT);
        if (!succeeded(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc,
                                                       D3D12_RESOURCE_STATE_COPY_SOURCE, nullptr,
                                                       IID_PPV_ARGS(&openingPicture)),
                       "CreateCommittedResource (opening picture)"))
            return false;
    }
    if (!openingPicture)
        return false;
    // Between copies the picture waits as a copy source.
    const D3D12_RESOURCE_STATES targetState = keep ? D3D12_RESOURCE_STATE_COPY_SOURCE : D3D12_RESOURCE_STATE_COPY_DEST;
    ID3D12Resource* picture = openingPicture.Get();
    const CD3DX12_RESOURCE_BARRIER before[2] = {
        CD3DX12_RESOURCE_BARRIER::Transition(target, D3D12_RESOURCE_STATE_RENDER_TARGET, targetState),
        CD3DX12_RESOURCE_BARRIER::Transition(picture, D3D12_RESOURCE_STATE_COPY_SOURCE,
                                             D3D12_RESOURCE_STATE_COPY_DEST)};
    commandList->ResourceBarrier(keep ? 2 : 1, before);
    if (keep)
        commandList->CopyResource(picture, target);
    else
        commandList->CopyResource(target, picture);
    const CD3DX12_RESOURCE_BARRIER after[2] = {
        CD3DX12_RESOURCE_BARRIER::Transition(target, targetState, D3D12_RESOURCE_STATE_RENDER_TARGET),
        CD3DX12_RESOURCE_BARRIER::Transition(picture, D3D12_RESOURCE_STATE_COPY_DEST,
                                             D3D12_RESOURCE_STATE_COPY_SOURCE)};
    commandList->ResourceBarrier(keep ? 2 : 1, after);
    return true;
}

void Renderer::drawOpeningRun() {
    // The picture holds colour only: with the depth test on, depth would decide pixels too.
    const bool keepable = opening.enabled && opening.clearedWhole && !depthTestEnabled && renderTargets[frameIndex] &&
                          viewport.Width > 0 && viewport.Height > 0;
    const size_t moved = opening.beginRun(sprites, keepable, viewport.Width, viewport.Height);
    if (moved == 0) {
        spriteRuns.draw(sprites, runViewBase);
        return;
    }
    const uint8_t op = OpeningRecord::RunOp;
    const D3D12_RESOURCE_DESC target = renderTargets[frameIndex]->GetDesc();
    const uint64_t size[2] = {target.Width, target.Height};
    const uint32_t pixels[2] = {spriteArrays.generation, sprites.key.program == SpriteRuns::Textured
                                                             ? spriteArrays.groups[size_t(sprites.key.texture)].version
                                                             : 0};
    opening.append(&op, 1);
    opening.append(size, sizeof size);
    opening.append(&viewport, sizeof viewport);
    opening.append(&scissorRect, sizeof scissorRect);
    opening.append(&sprites.key, sizeof sprites.key);
    opening.append(pixels, sizeof pixels);
    opening.drawRun(
        moved, [&](size_t first, size_t count) { spriteRuns.draw(sprites, runViewBase, first, count); },
        [&](bool keep) { return copyOpening(keep); });
}
