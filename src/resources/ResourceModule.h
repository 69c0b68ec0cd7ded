#pragma once
// The resources of a Windows module held as objects: resource names and types, the resource
// base classes, the registry of resource classes and what a resource needs of its module.
#include "resources/ResourceBytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fab {

// A resource name or type in the Win32 convention: a number below 65536 or a UTF-16 text,
// which the value owns. The default value is the number 0.
class ResourceName {
public:
    ResourceName() = default;
    ResourceName(uint16_t number) : m_number(number) {}
    // The text up to its first null character.
    explicit ResourceName(std::u16string text);
    // A pointer-sized value: below 65536 it is a number, otherwise it points to a
    // null-terminated UTF-16 text, which is copied.
    static ResourceName FromValue(const char16_t* value);

    bool IsNumber() const { return !m_isText; }
    // 0 for a text name.
    uint16_t Number() const { return m_number; }
    // Empty for a numeric name.
    const std::u16string& Text() const { return m_text; }
    bool operator==(const ResourceName&) const = default;

private:
    bool m_isText = false;
    uint16_t m_number = 0;
    std::u16string m_text;
};

ResourceName CopyResourceName(const ResourceName& Value);
// Releases a text name; the value becomes the number 0.
void FreeResourceName(ResourceName& Value);

// A moving read position over resource data.
struct ByteCursor {
    ByteSpan Data;
    size_t Position = 0;
};
// Reads one counted UTF-16 string (a 16-bit count, then the code units) into an 8-bit text
// of the ANSI code page, cut at its first null; data too short raises ResourceError.
void ReadCountedWideString(ByteCursor& Cursor, std::string& Text);

class TResourceModule;
class TResource;
class TWriteableResource;

// A class reference: the class-level operations and the virtual constructors of one class.
struct TResourceClass {
    std::string ClassName;
    std::string (*GetTypeName)();
    uint16_t (*GetResourceType)();
    std::unique_ptr<TResource> (*Create)(TResourceModule* Module, const ResourceName& Name, size_t Size,
                                         const void* Data, const ResourceName& Type);
    std::unique_ptr<TWriteableResource> (*CreateNew)(TResourceModule* Module, uint32_t Id);
};

// The reference of class T, made from its static ClassTypeName, ClassResourceType and CreateNew.
template <class T>
const TResourceClass& ResourceClassOf();

// The registered classes in registration order; null before the first registration and
// after finalisation.
const std::vector<const TResourceClass*>* ResourceClasses();
void RegisterResourceClasses(std::initializer_list<const TResourceClass*> Classes);

class TResource {
public:
    // A resource made with a module stays known to it until one of the two is destroyed, so
    // neither is ever left pointing at the other.
    TResource(TResourceModule* Module, const ResourceName& Name, size_t Size, const void* Data,
              const ResourceName& Type);
    virtual ~TResource();
    TResource(const TResource&) = delete;
    TResource& operator=(const TResource&) = delete;

    static std::string ClassTypeName();
    static uint16_t ClassResourceType() { return 0; }
    static constexpr const char* ClassName = "TResource";

    virtual std::string GetTypeName() const { return ClassTypeName(); }
    virtual std::string GetDisplayName() const;
    virtual uint16_t GetResourceType() const { return ClassResourceType(); }

    TResourceModule* Module() const { return m_module; }
    const ResourceName& ResName() const { return m_resName; }
    const ResourceName& ResType() const { return m_resType; }
    MemoryStream& Data() { return m_data; }
    const MemoryStream& Data() const { return m_data; }
    bool Dirty() const { return m_dirty; }

protected:
    void SetDirty() { m_dirty = true; }

private:
    friend class TResourceModule;
    TResourceModule* m_module;
    ResourceName m_resName;
    MemoryStream m_data;
    ResourceName m_resType;
    bool m_dirty = false;
    // Whether the module lists the resource, which it does once at most.
    bool m_listed = false;
};

class TWriteableResource : public TResource {
public:
    using TResource::TResource;

    virtual void SaveToStream(MemoryStream& Stream) = 0;
    virtual std::string GetFilter() const { return {}; }
    // Adds the resource to its module; the resource must have one.
    virtual void InitNew();
    // Tells the module that the resource changed.
    void Changed();

protected:
    // The base virtual constructor of a blank resource: Id as numeric name, no data, no type.
    template <class T>
    static std::unique_ptr<T> CreateNewOf(TResourceModule* Module, uint32_t Id)
    {
        return std::make_unique<T>(Module, NumericId(Id), 0, nullptr, ResourceName());
    }

private:
    static ResourceName NumericId(uint32_t Id);
};

// What a resource requires of the module object that holds it.
class TResourceModule {
public:
    using Notification = std::function<void(TResourceModule& Sender, TResource& Resource)>;

    TResourceModule() = default;
    // Frees the resources the module owns, without notifications; every other resource made
    // with this module is detached, so that its own destruction leaves the module alone.
    virtual ~TResourceModule();
    TResourceModule(const TResourceModule&) = delete;
    TResourceModule& operator=(const TResourceModule&) = delete;

    int GetResourceCount() const { return static_cast<int>(m_resources.size()); }
    TResource* GetResource(int Index) const;
    // Appends a resource made with this module, then notifies. A resource already listed is
    // listed once only; one made with another module (or none) raises ResourceError.
    void AddResource(TResource& Resource);
    uint16_t GetFreeResourceId() const;
    void ResourceChanged(TResource& Resource);
    // The module takes ownership of a resource (the images that a new group makes).
    void Adopt(std::unique_ptr<TResource> Resource);
    bool Destroying() const { return m_destroying; }

    Notification OnResourceAdded;
    Notification OnResourceRemoved;
    Notification OnResourceChanged;

private:
    friend class TResource;
    void Attach(TResource& Resource);
    void Removing(TResource& Resource);

    std::vector<TResource*> m_resources;
    // Every live resource whose Module() is this module, listed or not.
    std::set<TResource*> m_attached;
    std::vector<std::unique_ptr<TResource>> m_owned;
    bool m_destroying = false;
};

template <class T>
const TResourceClass& ResourceClassOf()
{
    static const TResourceClass reference{
        T::ClassName, &T::ClassTypeName, &T::ClassResourceType,
        [](TResourceModule* module, const ResourceName& name, size_t size, const void* data,
           const ResourceName& type) -> std::unique_ptr<TResource> {
            return std::make_unique<T>(module, name, size, data, type);
        },
        [](TResourceModule* module, uint32_t id) -> std::unique_ptr<TWriteableResource> {
            return T::CreateNew(module, id);
        }};
    return reference;
}

void InitializeResourceModule();
void FinalizeResourceModule();

}
