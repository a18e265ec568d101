// The report of methods the layer does not offer, and private data.
#include "engine/d3d12_on_vulkan/ComObject.h"

#include <cstdio>
#include <cstring>
#include <set>

// Keeps data attached to an object by GUID in a list searched front to back under a mutex, and
// reports methods the layer lacks. Both setters drop the GUID's old entry before appending a new
// one, so a GUID has at most one entry and lookups stop at the first match. An interface entry
// owns a reference, given back on replacement, removal or destruction.
HRESULT d3d12vk::unsupported(const char* method) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    // insert's second is true only for a name not yet in the set, so repeated calls stay silent.
    if (reported.insert(method).second)
        std::fprintf(stderr, "d3d12: %s is not supported by this Vulkan layer\n", method);
    return E_NOTIMPL;
}

using d3d12vk::PrivateData;

PrivateData::~PrivateData() {
    for (Entry& entry : entries)
        if (entry.object)
            entry.object->Release();
}

void PrivateData::remove(REFGUID guid) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->guid == guid) {
            if (it->object)
                it->object->Release();
            entries.erase(it);
            return;
        }
}

HRESULT PrivateData::get(REFGUID guid, UINT* size, void* data) {
    if (!size)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock);
    for (const Entry& entry : entries) {
        if (entry.guid != guid)
            continue;
        UINT stored = UINT(entry.bytes.size());
        // Without a buffer this is a size query: no bytes are copied and no reference is taken.
        if (!data) {
            *size = stored;
            return S_OK;
        }
        // With 16 bytes stored and *size at 8, nothing is copied and *size becomes 16 for a retry.
        if (*size < stored) {
            *size = stored;
            return DXGI_ERROR_MORE_DATA;
        }
        *size = stored;
        std::memcpy(data, entry.bytes.data(), stored);
        if (entry.object) // the caller gets a reference of its own, as from QueryInterface
            entry.object->AddRef();
        return S_OK;
    }
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
}

HRESULT PrivateData::set(REFGUID guid, UINT size, const void* data) {
    if (size && !data)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock);
    remove(guid);
    if (!data) // a null pointer removes the entry
        return S_OK;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Size 0 with non-null data still stores an empty entry, which get finds with S_OK.
    entries.push_back({guid, std::vector<uint8_t>(bytes, bytes + size), nullptr});
    return S_OK;
}

HRESULT PrivateData::setInterface(REFGUID guid, const IUnknown* object) {
    std::lock_guard<std::mutex> guard(lock);
    remove(guid);
    if (!object)
        return S_OK;
    auto* held = const_cast<IUnknown*>(object);
    held->AddRef();
    // The bytes are the pointer's own value, so get hands it out through the same copy as plain
    // data.
    Entry entry{guid, std::vector<uint8_t>(sizeof(held)), held};
    std::memcpy(entry.bytes.data(), &held, sizeof(held));
    entries.push_back(std::move(entry));
    return S_OK;
}
