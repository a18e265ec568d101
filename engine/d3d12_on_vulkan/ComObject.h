#pragma once
// What every object of the layer shares behind its interface (internal to engine/d3d12_on_vulkan):
// reference counting, QueryInterface over the interface's whole base chain, the private data of
// ID3D12Object and IDXGIObject, and the report of a method the layer does not offer.
#include "engine/d3d12_on_vulkan/D3DCompiler.h"
#include "engine/d3d12_on_vulkan/Dxgi.h"

#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace d3d12vk {

// Says on stderr, once per method name, that the layer does not offer it; returns E_NOTIMPL.
HRESULT unsupported(const char* method);

// The interface each one derives from, up to IUnknown.
template <class I> struct InterfaceBase;
#define D3D12VK_INTERFACE_BASE(I, B)                                                                                   \
    template <> struct InterfaceBase<I> { using type = B; }
D3D12VK_INTERFACE_BASE(ID3D10Blob, IUnknown);
D3D12VK_INTERFACE_BASE(ID3D12Object, IUnknown);
D3D12VK_INTERFACE_BASE(ID3D12DeviceChild, ID3D12Object);
D3D12VK_INTERFACE_BASE(ID3D12Pageable, ID3D12DeviceChild);
D3D12VK_INTERFACE_BASE(ID3D12RootSignature, ID3D12DeviceChild);
D3D12VK_INTERFACE_BASE(ID3D12Resource, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12CommandAllocator, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12Fence, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12PipelineState, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12DescriptorHeap, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12QueryHeap, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12CommandList, ID3D12DeviceChild);
D3D12VK_INTERFACE_BASE(ID3D12GraphicsCommandList, ID3D12CommandList);
D3D12VK_INTERFACE_BASE(ID3D12CommandQueue, ID3D12Pageable);
D3D12VK_INTERFACE_BASE(ID3D12Device, ID3D12Object);
D3D12VK_INTERFACE_BASE(ID3D12Debug, IUnknown);
D3D12VK_INTERFACE_BASE(IDXGIObject, IUnknown);
D3D12VK_INTERFACE_BASE(IDXGIDeviceSubObject, IDXGIObject);
D3D12VK_INTERFACE_BASE(IDXGIAdapter, IDXGIObject);
D3D12VK_INTERFACE_BASE(IDXGIAdapter1, IDXGIAdapter);
D3D12VK_INTERFACE_BASE(IDXGISwapChain, IDXGIDeviceSubObject);
D3D12VK_INTERFACE_BASE(IDXGISwapChain1, IDXGISwapChain);
D3D12VK_INTERFACE_BASE(IDXGISwapChain2, IDXGISwapChain1);
D3D12VK_INTERFACE_BASE(IDXGISwapChain3, IDXGISwapChain2);
D3D12VK_INTERFACE_BASE(IDXGIFactory, IDXGIObject);
D3D12VK_INTERFACE_BASE(IDXGIFactory1, IDXGIFactory);
D3D12VK_INTERFACE_BASE(IDXGIFactory2, IDXGIFactory1);
D3D12VK_INTERFACE_BASE(IDXGIFactory3, IDXGIFactory2);
D3D12VK_INTERFACE_BASE(IDXGIFactory4, IDXGIFactory3);
#undef D3D12VK_INTERFACE_BASE

template <class I> const IID& interfaceId() { return __uuidof(I); }
template <> inline const IID& interfaceId<ID3D10Blob>() { return IID_ID3D10Blob; } // not in dxguids.h

// Whether an object that implements I answers to riid: I itself or one of its bases.
template <class I> bool implements(REFIID riid) {
    if (riid == interfaceId<I>())
        return true;
    if constexpr (std::is_same_v<I, IUnknown>)
        return false;
    else
        return implements<typename InterfaceBase<I>::type>(riid);
}

// Data a program attaches to an object by GUID (SetPrivateData, SetPrivateDataInterface), with the
// answers of GetPrivateData. An interface entry holds a reference until it is replaced or removed.
class PrivateData {
public:
    ~PrivateData();
    HRESULT get(REFGUID guid, UINT* size, void* data);
    HRESULT set(REFGUID guid, UINT size, const void* data);
    HRESULT setInterface(REFGUID guid, const IUnknown* object);

private:
    struct Entry {
        GUID guid;
        std::vector<uint8_t> bytes; // an interface entry: its pointer's bytes
        IUnknown* object = nullptr;
    };
    void remove(REFGUID guid); // with the lock held
    std::mutex lock;
    std::vector<Entry> entries;
};

// Reference counting. The interface's references (AddRef/Release, what programs hold) together
// hold one of the object's own references; views, recorded command lists and children hold the
// others (Ref). The object ends at its one point of destruction: its last own reference.
class ObjectBase {
public:
    std::atomic<ULONG> references{1};         // public
    std::atomic<ULONG> internalReferences{1}; // the public ones' share, and each Ref
    PrivateData privateData;

    virtual ~ObjectBase() = default;
    ULONG addReference() {
        ULONG count = ++references;
        if (count == 1) // a child handed out again after its last public release (GetDevice)
            retain();
        return count;
    }
    ULONG releaseReference() {
        ULONG count = --references;
        if (count == 0)
            unretain();
        return count;
    }
    void retain() { ++internalReferences; }
    void unretain() {
        if (--internalReferences == 0)
            delete this;
    }
};

template <class I> class ComObject : public I, public ObjectBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (!implements<I>(riid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<I*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }
};

// ID3D12Object's methods; SetName keeps the name as private data under WKPDID_D3DDebugObjectNameW,
// where debugging tools look for it.
template <class I> class D3D12Object : public ComObject<I> {
public:
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        return this->privateData.get(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return this->privateData.set(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
        return this->privateData.setInterface(guid, data);
    }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override;
};
template <class I> HRESULT D3D12Object<I>::SetName(LPCWSTR name) {
    if (!name)
        return this->privateData.set(WKPDID_D3DDebugObjectNameW, 0, nullptr);
    size_t length = std::char_traits<wchar_t>::length(name);
    return this->privateData.set(WKPDID_D3DDebugObjectNameW, UINT((length + 1) * sizeof(wchar_t)), name);
}

class DeviceImpl;
HRESULT queryDevice(DeviceImpl* device, REFIID riid, void** out); // device->QueryInterface

// An internal reference to one of our objects.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* object) : p(object) {
        if (p)
            base()->retain();
    }
    Ref(const Ref& other) : Ref(other.p) {}
    Ref& operator=(const Ref& other) {
        Ref copy(other);
        std::swap(p, copy.p);
        return *this;
    }
    ~Ref() {
        if (p)
            base()->unretain();
    }
    T* get() const { return p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }

private:
    ObjectBase* base() const { return static_cast<ObjectBase*>(p); }
    T* p = nullptr;
};

// ID3D12DeviceChild: an object that belongs to a device and keeps it alive.
template <class I> class DeviceChild : public D3D12Object<I> {
public:
    Ref<DeviceImpl> device;
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** out) override {
        return queryDevice(device.get(), riid, out);
    }
};

// IDXGIObject's methods; parent: what GetParent answers through (null: DXGI_ERROR_NOT_FOUND).
template <class I> class DxgiObject : public ComObject<I> {
public:
    Ref<ObjectBase> parentObject;
    IUnknown* parent = nullptr; // the parent's IUnknown, kept alive by parentObject

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override {
        return this->privateData.set(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override {
        return this->privateData.setInterface(guid, data);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override {
        return this->privateData.get(guid, size, data);
    }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return parent ? parent->QueryInterface(riid, out) : DXGI_ERROR_NOT_FOUND;
    }
};

// Hands a newly made object (one reference) to the caller through riid; S_FALSE with a null out.
template <class T> HRESULT handOver(T* object, REFIID riid, void** out) {
    if (!out) {
        object->Release();
        return S_FALSE;
    }
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

} // namespace d3d12vk
