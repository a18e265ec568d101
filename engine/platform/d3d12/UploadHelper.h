#pragma once
// Texture and buffer uploads through an intermediate upload-heap buffer, as the Direct3D 12 helper
// header offers them: copy the caller's rows into the footprint layout the device asks for, then
// record one copy per subresource.
#include "engine/platform/d3d12/Direct3D12.h"

// Bytes the intermediate buffer needs for these subresources of destination.
UINT64 GetRequiredIntermediateSize(ID3D12Resource* destination, UINT firstSubresource, UINT numSubresources);

// Returns the bytes used in intermediate, or 0 when the arguments do not fit (intermediate too small,
// not a mappable buffer, or subresources the destination does not have): then nothing is recorded.
UINT64 UpdateSubresources(ID3D12GraphicsCommandList* list, ID3D12Resource* destination, ID3D12Resource* intermediate,
                          UINT64 intermediateOffset, UINT firstSubresource, UINT numSubresources,
                          const D3D12_SUBRESOURCE_DATA* data);
