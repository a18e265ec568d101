// Adapters, device creation, reference counting, fences with events, footprints and the resource
// descriptions the device refuses.
#include "tests/d3d12/D3D12Fixture.h"

#include <cstring>
#include <cwchar>

// These tests call the D3D12 and DXGI entry points directly and check result codes, reference
// counts, fence values and memory contents. Those that need no shared device make their own
// objects and release them, while the rest run on the fixture's device, queue, list and fence. The
// fixture's teardown signals the fence with fenceValue, so a test that signals by hand must leave
// that above the highest value it reached. Teardown also compares validation messages, which makes
// it the final check for the fixture's tests.
TEST(D3D12Adapters, CpuAdapterIsSoftwareSoHardwareChoiceFallsBackToDefaultDevice) {
    IDXGIFactory4* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
    // The hardware choice: skip software adapters, take the first that can make a device.
    IDXGIAdapter1* chosen = nullptr;
    int adapters = 0, software = 0;
    IDXGIAdapter1* adapter = nullptr;
    // Each adapter handed out carries a reference, which the body releases on every path but the
    // one that keeps it in chosen.
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        ++adapters;
        DXGI_ADAPTER_DESC1 desc;
        ASSERT_EQ(adapter->GetDesc1(&desc), S_OK);
        bool llvmpipe = std::wcsstr(desc.Description, L"llvmpipe") != nullptr;
        // The name and the flag must agree both ways: an llvmpipe adapter without the software
        // flag fails, and so does a flagged adapter of another name.
        EXPECT_EQ(llvmpipe, (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) << i;
        if (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) {
            ++software;
            // With a null output pointer the call only asks whether a device could be made; yes is
            // S_FALSE, which SUCCEEDED also accepts below.
            EXPECT_EQ(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr), S_FALSE);
            adapter->Release();
            continue;
        }
        // Once chosen is set the test short-circuits, so later hardware adapters are counted and
        // released without being tried.
        if (!chosen && SUCCEEDED(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            chosen = adapter;
        } else {
            adapter->Release();
        }
    }
    // The call that ends the enumeration must clear the pointer; otherwise it would still hold the
    // last adapter, perhaps already released.
    EXPECT_EQ(adapter, nullptr);
    ASSERT_GE(adapters, 1);
    if (software == adapters) {
        EXPECT_EQ(chosen, nullptr); // lavapipe alone: the default adapter is used instead
    }
    ID3D12Device* device = nullptr;
    // A null chosen asks for the default adapter, so this one call serves both outcomes of the
    // search.
    ASSERT_EQ(D3D12CreateDevice(chosen, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
    ASSERT_NE(device, nullptr);
    // Zero means that nothing else still holds a reference to the device.
    EXPECT_EQ(device->Release(), 0u);
    if (chosen)
        chosen->Release();
    EXPECT_EQ(factory->Release(), 0u);
}

TEST(D3D12Interfaces, QueryInterfaceWalksTheChainAndCountsReferences) {
    IDXGIFactory4* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
    IDXGIFactory1* base = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_PPV_ARGS(&base)), S_OK);
    // Both interfaces belong to one object, so as IUnknown they must be the same pointer.
    EXPECT_EQ(static_cast<IUnknown*>(base), static_cast<IUnknown*>(factory));
    // Starts non-null so that the check below can see the failed query clear it.
    ID3D12Device* notADevice = reinterpret_cast<ID3D12Device*>(1);
    EXPECT_EQ(factory->QueryInterface(IID_PPV_ARGS(&notADevice)), E_NOINTERFACE);
    EXPECT_EQ(notADevice, nullptr);
    // The count is one from creation and one from base, and the failed query added none, so AddRef
    // makes three. The releases then walk it down to zero through both pointers.
    EXPECT_EQ(factory->AddRef(), 3u);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(base->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
}

using D3D12Fences = D3D12Test;

TEST_F(D3D12Fences, QueueSignalSetsTheEventAndCompletedValue) {
    EXPECT_EQ(fence->GetCompletedValue(), 0u);
    // The fence jumps from 0 to 5: values need not be consecutive.
    ASSERT_EQ(queue->Signal(fence, 5), S_OK);
    ASSERT_EQ(fence->SetEventOnCompletion(5, event), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(fence->GetCompletedValue(), 5u);
    // Auto-reset: the wait consumed the event.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A value already reached sets the event at once.
    ASSERT_EQ(fence->SetEventOnCompletion(3, event), S_OK);
    // A timeout of zero does not wait, so this passes only if the event was set by the time
    // SetEventOnCompletion returned.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Values only grow: a lower one is refused instead of breaking the timeline.
    EXPECT_TRUE(FAILED(queue->Signal(fence, 4)));
    // Teardown signals this value next; the initial 1 would be below the 5 already reached and be
    // refused.
    fenceValue = 6;
}

TEST_F(D3D12Fences, WaitTimesOutUntilTheCpuSignals) {
    ASSERT_EQ(fence->SetEventOnCompletion(2, event), S_OK);
    // Nothing has signalled 2 yet, so the wait has to run out its 20 milliseconds.
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    ASSERT_EQ(fence->Signal(2), S_OK);
    // A bounded wait: a lost wake-up fails the test after a second instead of hanging it.
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
    ASSERT_EQ(fence->SetEventOnCompletion(2, nullptr), S_OK); // a null event blocks until reached: at once
    // One above the 2 signalled here, for the signal in teardown.
    fenceValue = 3;
}

// A queue with nothing left to run may give a signal at once; one still copying must not: the fence
// completes only after the copies, whose last one the readback then sees.
TEST_F(D3D12Fences, QueueSignalBehindUnfinishedWorkWaitsForIt) {
    constexpr UINT64 chunk = 8u << 20;
    constexpr int copies = 16; // 128 MB to copy: far longer than the calls between the submission and the check
    ID3D12Resource* source = buffer(D3D12_HEAP_TYPE_UPLOAD, chunk, D3D12_RESOURCE_STATE_GENERIC_READ);
    ID3D12Resource* target = buffer(D3D12_HEAP_TYPE_DEFAULT, chunk * copies, D3D12_RESOURCE_STATE_COPY_DEST);
    ID3D12Resource* readback = buffer(D3D12_HEAP_TYPE_READBACK, chunk, D3D12_RESOURCE_STATE_COPY_DEST);
    ASSERT_TRUE(source && target && readback);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(source->Map(0, nullptr, reinterpret_cast<void**>(&bytes)), S_OK);
    // The low byte of i * 7 + 3: it starts at 3, reaches 255 at i = 36 and wraps to 6 at i = 37.
    for (UINT64 i = 0; i < chunk; i++)
        bytes[i] = uint8_t(i * 7 + 3);
    source->Unmap(0, nullptr);
    for (int i = 0; i < copies; i++)
        list->CopyBufferRegion(target, chunk * i, source, 0, chunk);
    // Besides changing the state, the barrier orders the copies into target before the read from
    // it.
    barrier(target, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // Takes the last of the 16 chunks, at 120 MB, the one written by the final copy.
    list->CopyBufferRegion(readback, 0, target, chunk * (copies - 1), chunk);
    ASSERT_EQ(list->Close(), S_OK);
    // Submitted by hand because execute would wait for the GPU, and the fence has to be looked at
    // while the copies still run.
    ID3D12CommandList* lists[] = {list};
    queue->ExecuteCommandLists(1, lists);
    // Takes its value from the shared counter, as waitForGpu does, so that the signal in teardown
    // is higher.
    const UINT64 value = fenceValue++;
    ASSERT_EQ(queue->Signal(fence, value), S_OK);
    EXPECT_LT(fence->GetCompletedValue(), value) << "the signal came before the copies ended";
    ASSERT_EQ(fence->SetEventOnCompletion(value, event), S_OK);
    ASSERT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(readback->Map(0, nullptr, reinterpret_cast<void**>(&bytes)), S_OK);
    // Mismatches are counted and checked once, so a bad copy gives one failure rather than up to
    // eight million.
    UINT64 wrong = 0;
    for (UINT64 i = 0; i < chunk; i++)
        wrong += bytes[i] != uint8_t(i * 7 + 3);
    readback->Unmap(0, nullptr);
    EXPECT_EQ(wrong, 0u);
    for (ID3D12Resource* resource : {source, target, readback})
        resource->Release();
}

TEST(D3D12Events, ManualResetStaysSetAndStaleHandlesFail) {
    // The second argument asks for manual reset, unlike the fixture's event: the first successful
    // wait leaves it set, so the second succeeds too.
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(e));
    // A closed handle has to be recognised as such: the wait fails at once and a second close
    // returns false.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(e));
}

using D3D12Resources = D3D12Test;

TEST_F(D3D12Resources, CopyableFootprintsAlignRowsAndLevels) {
    // 4 by 4 RGBA with three levels: rows padded to 256 bytes, levels placed at 512-byte steps.
    D3D12_RESOURCE_DESC desc = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                0,
                                4,
                                4,
                                1,
                                3,
                                DXGI_FORMAT_R8G8B8A8_UNORM,
                                {1, 0},
                                D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                D3D12_RESOURCE_FLAG_NONE};
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layouts[3];
    UINT rows[3];
    UINT64 rowSizes[3], total = 0;
    device->GetCopyableFootprints(&desc, 0, 3, 0, layouts, rows, rowSizes, &total);
    // What one level should report: rowSize is the bytes of pixels in a row, such as 4 * 4 = 16 at
    // level 0, while pitch is the padded distance between rows.
    struct Expected {
        UINT64 offset;
        UINT width, height, pitch, rows;
        UINT64 rowSize;
    } expected[] = {{0, 4, 4, 256, 4, 16}, {1024, 2, 2, 256, 2, 8}, {1536, 1, 1, 256, 1, 4}};
    // Level 0 ends at 3 * 256 + 16 = 784, so level 1 starts at the next multiple of 512, 1024.
    // That one ends at 1024 + 256 + 8 = 1288, which puts level 2 at 1536.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layouts[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(layouts[i].Footprint.Width, expected[i].width) << i;
        EXPECT_EQ(layouts[i].Footprint.Height, expected[i].height) << i;
        EXPECT_EQ(layouts[i].Footprint.RowPitch, expected[i].pitch) << i;
        EXPECT_EQ(rows[i], expected[i].rows) << i;
        EXPECT_EQ(rowSizes[i], expected[i].rowSize) << i;
    }
    // The last row counts without its padding: level 2 adds its 4 bytes, not 256.
    EXPECT_EQ(total, 1536u + 4u);
    // Past the last subresource: the unusable answer, not a read past the chain.
    device->GetCopyableFootprints(&desc, 2, 2, 0, layouts, rows, rowSizes, &total);
    // The range asked for was subresources 2 and 3, and a chain of three levels ends at 2.
    EXPECT_EQ(total, UINT64(-1));
}

TEST_F(D3D12Resources, UnsupportedDescriptionsAreRefused) {
    D3D12_HEAP_PROPERTIES upload = {D3D12_HEAP_TYPE_UPLOAD, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                    1, 1};
    D3D12_HEAP_PROPERTIES local = upload;
    local.Type = D3D12_HEAP_TYPE_DEFAULT;
    // Each case is built around the property its name gives: a width of 0, a texture on an upload
    // heap, a width one past the limit of 16384, four levels where 4 by 4 has three (4, 2, 1), a
    // depth flag on a colour format, four samples. The name is printed when a case fails.
    struct Case {
        const char* name;
        const D3D12_HEAP_PROPERTIES* heap;
        D3D12_RESOURCE_DESC desc;
    } cases[] = {
        {"empty buffer",
         &upload,
         {D3D12_RESOURCE_DIMENSION_BUFFER,
          0,
          0,
          1,
          1,
          1,
          DXGI_FORMAT_UNKNOWN,
          {1, 0},
          D3D12_TEXTURE_LAYOUT_ROW_MAJOR,
          D3D12_RESOURCE_FLAG_NONE}},
        {"texture on an upload heap",
         &upload,
         {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
          0,
          4,
          4,
          1,
          1,
          DXGI_FORMAT_R8G8B8A8_UNORM,
          {1, 0},
          D3D12_TEXTURE_LAYOUT_UNKNOWN,
          D3D12_RESOURCE_FLAG_NONE}},
        {"too wide",
         &local,
         {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
          0,
          16385,
          4,
          1,
          1,
          DXGI_FORMAT_R8G8B8A8_UNORM,
          {1, 0},
          D3D12_TEXTURE_LAYOUT_UNKNOWN,
          D3D12_RESOURCE_FLAG_NONE}},
        {"more mips than the chain",
         &local,
         {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
          0,
          4,
          4,
          1,
          4,
          DXGI_FORMAT_R8G8B8A8_UNORM,
          {1, 0},
          D3D12_TEXTURE_LAYOUT_UNKNOWN,
          D3D12_RESOURCE_FLAG_NONE}},
        {"colour depth buffer",
         &local,
         {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
          0,
          4,
          4,
          1,
          1,
          DXGI_FORMAT_R8G8B8A8_UNORM,
          {1, 0},
          D3D12_TEXTURE_LAYOUT_UNKNOWN,
          D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL}},
        {"multisampled",
         &local,
         {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
          0,
          4,
          4,
          1,
          1,
          DXGI_FORMAT_R8G8B8A8_UNORM,
          {4, 0},
          D3D12_TEXTURE_LAYOUT_UNKNOWN,
          D3D12_RESOURCE_FLAG_NONE}},
    };
    for (const Case& c : cases) {
        // A placeholder that is neither used nor released, since no case is expected to produce a
        // resource.
        ID3D12Resource* resource = reinterpret_cast<ID3D12Resource*>(1);
        EXPECT_EQ(device->CreateCommittedResource(c.heap, D3D12_HEAP_FLAG_NONE, &c.desc, D3D12_RESOURCE_STATE_COMMON,
                                                  nullptr, IID_PPV_ARGS(&resource)),
                  E_INVALIDARG)
            << c.name;
    }
}

TEST_F(D3D12Resources, UploadBuffersMapAndHaveDistinctAddresses) {
    ID3D12Resource* a = buffer(D3D12_HEAP_TYPE_UPLOAD, 176, D3D12_RESOURCE_STATE_GENERIC_READ);
    ID3D12Resource* b = buffer(D3D12_HEAP_TYPE_UPLOAD, 100000, D3D12_RESOURCE_STATE_GENERIC_READ);
    ID3D12Resource* local = buffer(D3D12_HEAP_TYPE_DEFAULT, 256, D3D12_RESOURCE_STATE_COMMON);
    EXPECT_NE(a->GetGPUVirtualAddress(), 0u);
    // Address ranges never overlap, so a view's address names one buffer.
    EXPECT_GE(b->GetGPUVirtualAddress(), a->GetGPUVirtualAddress() + 176);
    void* data = nullptr;
    // An empty read range tells Map that the CPU will not read the memory, only write it.
    D3D12_RANGE nothing = {0, 0};
    ASSERT_EQ(a->Map(0, &nothing, &data), S_OK);
    std::memset(data, 7, 176);
    // A null range on Unmap means that any of the mapped bytes may have been written.
    a->Unmap(0, nullptr);
    EXPECT_EQ(local->Map(0, &nothing, &data), E_INVALIDARG); // default-heap memory is not mappable
    for (ID3D12Resource* r : {a, b, local})
        r->Release();
}

// A new image's first layout is set by commands that go out with the next submission; an image
// released before that submission must not leave them behind (the validation layer reports a
// destroyed image in a submitted command buffer).
TEST_F(D3D12Resources, TexturesReleasedBeforeAnySubmissionLeaveNothingBehind) {
    D3D12_HEAP_PROPERTIES local = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                   D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC desc = {D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                0,
                                16,
                                16,
                                1,
                                1,
                                DXGI_FORMAT_R8G8B8A8_UNORM,
                                {1, 0},
                                D3D12_TEXTURE_LAYOUT_UNKNOWN,
                                D3D12_RESOURCE_FLAG_NONE};
    // Stays alive across the submission, so there is still a first layout to carry out when those
    // of the released textures are gone.
    ID3D12Resource* kept = nullptr;
    ASSERT_EQ(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON,
                                              nullptr, IID_PPV_ARGS(&kept)),
              S_OK);
    for (int i = 0; i < 3; i++) {
        ID3D12Resource* released = nullptr;
        ASSERT_EQ(device->CreateCommittedResource(&local, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON,
                                                  nullptr, IID_PPV_ARGS(&released)),
                  S_OK);
        // Drops the only reference while nothing has been submitted since the texture was made.
        released->Release();
    }
    // The check itself comes in teardown, which fails the test if this submission raised a
    // validation message.
    waitForGpu(); // the submission that carries the kept texture's first layout
    kept->Release();
}
