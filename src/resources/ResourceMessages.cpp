/*
 * Maps string numbers to 16-string blocks, decodes a block into numbered strings and prints them
 * as a resource script. Saving goes through GetStrings, which numbers strings from the block's
 * numeric name, so a block with a text name raises there.
 */
#include "resources/ResourceMessages.h"

namespace fab {

namespace {

int g_initCount = 0;
constexpr int StringsPerBlock = 16;

}

std::unique_ptr<TStringsResource> TStringsResource::CreateNew(TResourceModule* Module, uint32_t Id)
{
    if (Id > 0xFFFF)
        throw ResourceError("String resources must have numeric IDs");
    // String 100 goes to block 100 / 16 + 1 = 7, whose first string is (7 - 1) * 16 = 96.
    return CreateNewOf<TStringsResource>(Module, Id / StringsPerBlock + 1);
}

int TStringsResource::FirstStringNumber() const
{
    if (!ResName().IsNumber())
        throw ResourceError("String resources must have numeric IDs");
    return (int{ResName().Number()} - 1) * StringsPerBlock;
}

std::string TStringsResource::GetDisplayName() const
{
    if (!ResName().IsNumber())
        return TWriteableResource::GetDisplayName();
    return std::to_string(FirstStringNumber());
}

void TStringsResource::GetStrings(TStringList& Strings) const
{
    Strings.clear();
    const int first = FirstStringNumber();
    ByteCursor cursor{Data().span(), 0};
    TStringList read;
    std::string text;
    for (int i = 0; i < StringsPerBlock; ++i) {
        ReadCountedWideString(cursor, text);
        if (!text.empty())
            read.push_back(TNumberedString{text, first + i});
    }
    // Handed over only after all 16 reads, so a raise midway leaves the caller an empty list, not
    // a partial one.
    Strings = std::move(read);
}

void TStringsResource::SaveToStream(MemoryStream& Stream)
{
    TStringList strings;
    GetStrings(strings);
    std::string script = "STRINGTABLE FIXED IMPURE\r\nBEGIN\r\n";
    for (const TNumberedString& s : strings)
        script += "    " + std::to_string(s.Number) + "\t" + s.Text + "\r\n";
    script += "END\r\n";
    Stream.WriteText(script);
}

void TStringsResource::InitNew()
{
    Data().Clear();
    Data().SetSize(2 * StringsPerBlock);
    Data().Seek(Data().Size());
    // Joining comes last because it notifies the module's listener, which then finds the blank
    // data in place.
    TWriteableResource::InitNew();
}

void TMessagesResource::SaveToStream(MemoryStream&)
{
    throw ResourceError("Not yet implemented");
}

void TMessagesResource::InitNew()
{
    Data().Clear();
    Data().WriteU32(0);
    TWriteableResource::InitNew();
}

void InitializeResourceMessages()
{
    // Registration appends without looking for duplicates, so only the first of nested calls may
    // do it.
    if (g_initCount++ > 0)
        return;
    RegisterResourceClasses({&ResourceClassOf<TStringsResource>(), &ResourceClassOf<TMessagesResource>()});
}

void FinalizeResourceMessages()
{
    if (g_initCount > 0)
        --g_initCount;
}

}
