/*
 * Keeps resources and their module consistent while either may be destroyed first, and holds the
 * shared list of registered resource classes. A resource attaches itself to its module on
 * construction, is listed only once AddResource runs, and leaves both records through Removing in
 * its destructor. The module's destructor frees what it adopted and cuts the link of the rest.
 * Names are owned copies, either a 16-bit number or a text.
 */
#include "resources/ResourceModule.h"

#include "resources/AnsiCodePage.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace fab {

namespace {

std::unique_ptr<std::vector<const TResourceClass*>> g_resourceClasses;
int g_initCount = 0;

std::u16string UpToNull(std::u16string text)
{
    const auto end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

}

ResourceName::ResourceName(std::u16string text) : m_isText(true), m_text(UpToNull(std::move(text))) {}

ResourceName ResourceName::FromValue(const char16_t* value)
{
    // Values below 0x10000 are never dereferenced; a null pointer therefore becomes the number 0.
    const auto raw = reinterpret_cast<uintptr_t>(value);
    if (raw < 0x10000)
        return ResourceName(static_cast<uint16_t>(raw));
    return ResourceName(std::u16string(value));
}

ResourceName CopyResourceName(const ResourceName& Value)
{
    return Value;
}

void FreeResourceName(ResourceName& Value)
{
    Value = ResourceName();
}

void ReadCountedWideString(ByteCursor& Cursor, std::string& Text)
{
    const char* what = "String table data";
    const uint16_t count = ReadU16(Cursor.Data, Cursor.Position, what);
    RequireBytes(Cursor.Data, Cursor.Position + 2, 2 * uint64_t{count}, what);
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(ReadU16(Cursor.Data, Cursor.Position + 2 + 2 * i, what));
    // The count covers the whole stored string: 3 units take 2 + 6 = 8 bytes. Moving by it before
    // the text is cut at a null keeps the next string's start right.
    Cursor.Position += 2 + 2 * size_t{count};
    Text = Utf16ToAnsi(units);
    const auto end = Text.find('\0');
    if (end != std::string::npos)
        Text.resize(end);
}

const std::vector<const TResourceClass*>* ResourceClasses()
{
    return g_resourceClasses.get();
}

void RegisterResourceClasses(std::initializer_list<const TResourceClass*> Classes)
{
    // The list is made on demand, so registering does not depend on InitializeResourceModule
    // having run.
    if (!g_resourceClasses)
        g_resourceClasses = std::make_unique<std::vector<const TResourceClass*>>();
    g_resourceClasses->insert(g_resourceClasses->end(), Classes.begin(), Classes.end());
}

void InitializeResourceModule()
{
    // The resource-update entry points of the system have nothing to stand for here, so
    // initialisation only counts.
    ++g_initCount;
}

void FinalizeResourceModule()
{
    // A surplus call at count 0 does nothing, and only the call that brings the count to 0 frees
    // the list.
    if (g_initCount == 0 || --g_initCount > 0)
        return;
    g_resourceClasses.reset();
}

TResource::TResource(TResourceModule* Module, const ResourceName& Name, size_t Size, const void* Data,
                     const ResourceName& Type)
    : m_module(Module), m_resName(CopyResourceName(Name)), m_resType(CopyResourceName(Type))
{
    // Without a data pointer the stream stays empty, whatever Size says.
    if (Data)
        m_data.Write(Data, Size);
    if (m_module)
        m_module->Attach(*this);
}

TResource::~TResource()
{
    m_data.Clear();
    FreeResourceName(m_resName);
    FreeResourceName(m_resType);
    // The data and names are already released here, so a removal handler sees an empty stream and
    // the name 0; only the object's identity is still of use to it.
    if (m_module)
        m_module->Removing(*this);
}

std::string TResource::ClassTypeName()
{
    char text[40];
    std::snprintf(text, sizeof text, "Unknown resource type - %8.8X", unsigned{ClassResourceType()});
    return text;
}

std::string TResource::GetDisplayName() const
{
    if (!m_resName.IsNumber())
        return Utf16ToAnsi(m_resName.Text());
    // The number 5 shows as 005, while 65535 keeps its five digits.
    char text[16];
    // At least three digits, padded with leading zeros.
    std::snprintf(text, sizeof text, "%.3d", int{m_resName.Number()});
    return text;
}

ResourceName TWriteableResource::NumericId(uint32_t Id)
{
    // Checked before the cast, which would otherwise turn 65536 into 0.
    if (Id > 0xFFFF)
        throw ResourceError("Resource IDs must be numbers below 65536");
    return ResourceName(static_cast<uint16_t>(Id));
}

void TWriteableResource::InitNew()
{
    if (!Module())
        throw ResourceError("A new resource needs a module to join");
    Module()->AddResource(*this);
}

void TWriteableResource::Changed()
{
    if (!Module())
        throw ResourceError("A resource without a module cannot report a change");
    Module()->ResourceChanged(*this);
}

TResourceModule::~TResourceModule()
{
    // Set before anything is freed, since each destructor below calls Removing, which would
    // otherwise notify.
    m_destroying = true;
    while (!m_owned.empty()) {
        // Taken out of the list before it is destroyed, so m_owned holds no half-destroyed entry
        // while the destructor runs. The last adopted goes first.
        auto last = std::move(m_owned.back());
        m_owned.pop_back();
        last.reset();
    }
    // What remains belongs to others; with a null module their destructors skip Removing on this
    // freed object.
    for (TResource* resource : m_attached)
        resource->m_module = nullptr;
}

TResource* TResourceModule::GetResource(int Index) const
{
    if (Index < 0 || Index >= GetResourceCount())
        throw ResourceError("Resource index out of range");
    return m_resources[static_cast<size_t>(Index)];
}

void TResourceModule::AddResource(TResource& Resource)
{
    // Only a resource made with this module removes itself from the list when destroyed; any
    // other entry would be left pointing at freed memory.
    if (Resource.Module() != this)
        throw ResourceError("A resource can only join the module it was made with");
    // Adding a second time is harmless and sends no second notification.
    if (Resource.m_listed)
        return;
    m_resources.push_back(&Resource);
    Resource.m_listed = true;
    if (OnResourceAdded && !m_destroying)
        OnResourceAdded(*this, Resource);
}

uint16_t TResourceModule::GetFreeResourceId() const
{
    // The smallest number from 0 that no resource uses as its numeric name, whatever its type.
    std::set<uint32_t> used;
    for (const TResource* resource : m_resources)
        if (resource->ResName().IsNumber())
            used.insert(resource->ResName().Number());
    uint32_t candidate = 0;
    // With 0, 1 and 3 in use this stops at 2; with all 65536 numbers taken it stops at 65536,
    // which is refused below.
    while (used.count(candidate))
        ++candidate;
    if (candidate > 0xFFFF)
        throw ResourceError("The module has no free resource ID");
    return static_cast<uint16_t>(candidate);
}

void TResourceModule::ResourceChanged(TResource& Resource)
{
    if (OnResourceChanged && !m_destroying)
        OnResourceChanged(*this, Resource);
}

void TResourceModule::Adopt(std::unique_ptr<TResource> Resource)
{
    // Ownership alone does not list the resource; that still takes AddResource.
    if (Resource)
        m_owned.push_back(std::move(Resource));
}

void TResourceModule::Attach(TResource& Resource)
{
    m_attached.insert(&Resource);
}

void TResourceModule::Removing(TResource& Resource)
{
    m_attached.erase(&Resource);
    if (!Resource.m_listed)
        return;
    // Listed once at most, so the search may start where resources are usually freed first.
    const auto found = std::find(m_resources.rbegin(), m_resources.rend(), &Resource);
    // A reverse iterator's base lies one past its element, so stepping once more makes base()
    // point at the element itself. The m_listed check above guarantees that the search found it.
    m_resources.erase(std::next(found).base());
    Resource.m_listed = false;
    if (OnResourceRemoved && !m_destroying)
        OnResourceRemoved(*this, Resource);
}

}
