#pragma once
// String-table blocks, which list their strings and write them as resource-script text, and
// message tables, which can only be made blank.
#include "resources/ResourceModule.h"

#include <string>
#include <vector>

namespace fab {

// One string of a block with its string number.
struct TNumberedString {
    std::string Text;
    int Number = 0;
    bool operator==(const TNumberedString&) const = default;
};
using TStringList = std::vector<TNumberedString>;

// A block of a string table: the block named k holds the strings (k - 1) x 16 to
// (k - 1) x 16 + 15 as 16 counted UTF-16 strings.
class TStringsResource : public TWriteableResource {
public:
    using TWriteableResource::TWriteableResource;
    static constexpr const char* ClassName = "TStringsResource";
    static std::string ClassTypeName() { return "Strings"; }
    static uint16_t ClassResourceType() { return 6; }
    // The block that holds string number Id; a text name raises.
    static std::unique_ptr<TStringsResource> CreateNew(TResourceModule* Module, uint32_t Id);

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    // The number of the block's first string.
    std::string GetDisplayName() const override;
    std::string GetFilter() const override { return "Text files (*.txt)|*.txt"; }
    // Writes the block as resource-script text in the ANSI code page.
    void SaveToStream(MemoryStream& Stream) override;
    // A blank block of 16 empty strings, which joins the module.
    void InitNew() override;

    // The non-empty strings with their numbers, in number order. Data that ends before its
    // 16 strings raises.
    void GetStrings(TStringList& Strings) const;

private:
    int FirstStringNumber() const;
};

// A message table: a 32-bit block count and the blocks.
class TMessagesResource : public TWriteableResource {
public:
    using TWriteableResource::TWriteableResource;
    static constexpr const char* ClassName = "TMessagesResource";
    static std::string ClassTypeName() { return "Message Table"; }
    static uint16_t ClassResourceType() { return 11; }
    static std::unique_ptr<TMessagesResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TMessagesResource>(Module, Id);
    }

    std::string GetTypeName() const override { return ClassTypeName(); }
    uint16_t GetResourceType() const override { return ClassResourceType(); }
    std::string GetFilter() const override { return "Text files (*.txt)|*.txt"; }
    void SaveToStream(MemoryStream& Stream) override;
    // A blank table without blocks, which joins the module.
    void InitNew() override;
};

void InitializeResourceMessages();
void FinalizeResourceMessages();

}
