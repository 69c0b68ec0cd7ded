/*
 * Covers the module's list, the naming of resources, the registry of resource classes and the
 * conversion to Windows-1252. A resource is made with a link to its module; InitNew or AddResource
 * puts it in the list, and destroying it takes it out. The tests end these lifetimes in different
 * orders to show that neither side keeps a stale pointer. Events logs the module's notifications
 * so that their order can be compared.
 */
#include "IconFixtures.h"

#include "resources/AnsiCodePage.h"
#include "resources/ResourceGraphics.h"
#include "resources/ResourceMessages.h"
#include "resources/ResourceModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace fab::test {
namespace {

// A plain writeable class for the base behaviour.
class TPlainResource : public TWriteableResource {
public:
    using TWriteableResource::TWriteableResource;
    static constexpr const char* ClassName = "TPlainResource";
    static std::string ClassTypeName() { return TResource::ClassTypeName(); }
    static uint16_t ClassResourceType() { return 0; }
    static std::unique_ptr<TPlainResource> CreateNew(TResourceModule* Module, uint32_t Id)
    {
        return CreateNewOf<TPlainResource>(Module, Id);
    }
    void SaveToStream(MemoryStream& Stream) override { Stream.Write(Data().span()); }
};

// Makes a resource without data that knows its module but is not in its list; AddResource is a
// separate step.
std::unique_ptr<TPlainResource> Named(TResourceModule* module, ResourceName name, ResourceName type = {})
{
    return std::make_unique<TPlainResource>(module, name, 0, nullptr, type);
}

// The handlers capture this, so the object must stay in place for as long as a watched module can
// still raise events.
struct Events {
    std::vector<std::string> Log;
    void Watch(TResourceModule& module)
    {
        module.OnResourceAdded = [this](TResourceModule&, TResource& r) { Log.push_back("added " + r.GetDisplayName()); };
        module.OnResourceRemoved = [this](TResourceModule&, TResource&) { Log.push_back("removed"); };
        module.OnResourceChanged = [this](TResourceModule&, TResource& r) { Log.push_back("changed " + r.GetDisplayName()); };
    }
};

using ResourceModuleTest = ResourcesTest;

TEST_F(ResourceModuleTest, DisplayNamesOfNumbersAndTexts)
{
    // Numbers are padded to three digits and longer ones are kept whole. Texts are converted to
    // Windows-1252, where the euro sign is 0x80 and a character without a place becomes a question
    // mark.
    const std::pair<ResourceName, std::string> cases[] = {
        {ResourceName(0), "000"}, {ResourceName(7), "007"}, {ResourceName(999), "999"}, {ResourceName(1234), "1234"},
        {ResourceName(65535), "65535"}, {ResourceName(u"MAINICON"), "MAINICON"},
        {ResourceName(u"Caf\u00e9 \u20ac \u4e2d"), "Caf\xe9 \x80 ?"}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Named(nullptr, name)->GetDisplayName(), expected);
}

TEST_F(ResourceModuleTest, NamesFollowTheWin32Convention)
{
    // Win32 passes a number as a pointer value below 65536, so the pointer 14 is the number 14 and
    // must not be read as text.
    EXPECT_EQ(ResourceName::FromValue(reinterpret_cast<const char16_t*>(uintptr_t{14})), ResourceName(14));
    EXPECT_EQ(ResourceName::FromValue(u"ICON"), ResourceName(u"ICON"));
    EXPECT_EQ(ResourceName(std::u16string(u"AB\0CD", 5)).Text(), u"AB");
    EXPECT_TRUE(ResourceName().IsNumber());
    ResourceName owned(u"TEXT");
    FreeResourceName(owned);
    EXPECT_EQ(owned, ResourceName(0));

    const uint8_t bytes[] = {1, 2, 3};
    TPlainResource resource(nullptr, ResourceName(u"N"), sizeof bytes, bytes, ResourceName(u"T"));
    EXPECT_EQ(resource.Data().bytes(), Bytes({1, 2, 3}));
    // Loading leaves the stream at its end, so reading the data from the start needs a seek first.
    EXPECT_EQ(resource.Data().Position(), 3u);
    EXPECT_EQ(resource.ResType(), ResourceName(u"T"));
    EXPECT_FALSE(resource.Dirty());
}

TEST_F(ResourceModuleTest, BaseTypeNameShowsTheClassTypeNumber)
{
    EXPECT_EQ(TResource::ClassTypeName(), "Unknown resource type - 00000000");
    // The type passed in is 12, but the name and number come from the class, whose base number is
    // 0.
    EXPECT_EQ(TGroupResource(nullptr, 1, 0, nullptr, 12).GetTypeName(), "Unknown resource type - 00000000");
    EXPECT_EQ(TGroupResource(nullptr, 1, 0, nullptr, 12).GetResourceType(), 0);
    EXPECT_EQ(Named(nullptr, 1, 99)->GetTypeName(), "Unknown resource type - 00000000");
    EXPECT_EQ(Named(nullptr, 1)->GetFilter(), "");
}

TEST_F(ResourceModuleTest, FreeResourceIdIsTheSmallestUnusedNumber)
{
    TResourceModule empty;
    EXPECT_EQ(empty.GetFreeResourceId(), 0);

    TResourceModule module;
    std::vector<std::unique_ptr<TPlainResource>> held;
    // A number counts as taken whatever the type: 0, 1 and 3 belong to three different types and
    // still leave 2 as the smallest free one.
    for (auto [name, type] : {std::pair{3, 1}, std::pair{0, 6}, std::pair{1, 14}}) {
        held.push_back(Named(&module, ResourceName(static_cast<uint16_t>(name)), ResourceName(static_cast<uint16_t>(type))));
        module.AddResource(*held.back());
    }
    EXPECT_EQ(module.GetFreeResourceId(), 2);

    TResourceModule texts;
    auto a = Named(&texts, ResourceName(u"A"));
    texts.AddResource(*a);
    EXPECT_EQ(texts.GetFreeResourceId(), 0);
}

TEST_F(ResourceModuleTest, NotificationsFollowTheModuleList)
{
    TResourceModule module;
    Events events;
    events.Watch(module);

    TPlainResource::CreateNew(&module, 5).reset();
    EXPECT_TRUE(events.Log.empty()) << "CreateNew alone never touches the module";

    auto outside = Named(&module, 9);
    outside.reset();
    EXPECT_TRUE(events.Log.empty()) << "a resource not in the list raises nothing";

    auto added = TPlainResource::CreateNew(&module, 4);
    // InitNew puts the resource in the list, and destroying it takes it out again without a call
    // to the module.
    added->InitNew();
    added->Changed();
    EXPECT_EQ(module.GetResourceCount(), 1);
    EXPECT_EQ(module.GetResource(0), added.get());
    added.reset();
    EXPECT_EQ(module.GetResourceCount(), 0);
    EXPECT_EQ(events.Log, (std::vector<std::string>{"added 004", "changed 004", "removed"}));
    EXPECT_THROW(module.GetResource(0), ResourceError);
}

TEST_F(ResourceModuleTest, DestroyingTheModuleRemovesWithoutNotifying)
{
    Events events;
    auto module = std::make_unique<TResourceModule>();
    events.Watch(*module);
    auto group = TIconGroupResource::CreateNew(module.get(), 1);
    group->InitNew();
    ASSERT_EQ(module->GetResourceCount(), 2);
    // Drops the events from making the group, so the log can show just what the module's
    // destruction raises.
    events.Log.clear();
    module.reset();
    EXPECT_TRUE(events.Log.empty());
    EXPECT_EQ(group->Module(), nullptr) << "a resource held elsewhere outlives its module safely";
}

// A new group joins first, so its image takes the next number and is heard of after it.
TEST_F(ResourceModuleTest, GroupJoinsBeforeItsImageIsNamed)
{
    const std::function<std::unique_ptr<TWriteableResource>(TResourceModule*)> groups[] = {
        [](TResourceModule* m) { return TIconGroupResource::CreateNew(m, 0); },
        [](TResourceModule* m) { return TCursorGroupResource::CreateNew(m, 0); }};
    for (const auto& makeGroup : groups) {
        TResourceModule module;
        std::vector<std::string> log;
        auto note = [&](const char* what) {
            // what is copied because it is a parameter and gone once note returns; log and module
            // belong to the loop body and are captured by reference.
            return [&log, &module, what](TResourceModule&, TResource& r) {
                log.push_back(what + r.GetDisplayName() + " of " + std::to_string(module.GetResourceCount()));
            };
        };
        module.OnResourceAdded = note("added ");
        module.OnResourceChanged = note("changed ");
        auto group = makeGroup(&module);
        group->InitNew();
        // The group is listed as 0 before a free number is looked up, so the image gets 1.
        // Numbered first, the image would have been given 0 too, the group's own number.
        EXPECT_EQ(log, (std::vector<std::string>{"added 000 of 1", "added 001 of 2", "changed 000 of 2"}));
        EXPECT_EQ(U16At(group->Data().bytes(), 18), 1) << "the entry names the image";
    }
}

TEST_F(ResourceModuleTest, FullIdSpaceHasNoFreeId)
{
    TResourceModule module;
    std::vector<std::unique_ptr<TPlainResource>> held;
    // The counter is wider than a resource number: a 16-bit one would wrap from 65535 to 0 and the
    // loop would not end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        held.push_back(Named(&module, ResourceName(static_cast<uint16_t>(id))));
        module.AddResource(*held.back());
    }
    EXPECT_EQ(ErrorText([&] { module.GetFreeResourceId(); }), "The module has no free resource ID");
    EXPECT_THROW(TIconGroupResource::CreateNew(&module, 0)->InitNew(), ResourceError);
    // Removes the resources last to first, an order that destroying the vector does not promise.
    while (!held.empty())
        held.pop_back();
}

// Misuse of the module must never leave it or a resource pointing at freed memory; the
// sanitizer build turns any such slip into a failure.
TEST_F(ResourceModuleTest, MisuseLeavesNoDanglingEntry)
{
    Events events;
    auto module = std::make_unique<TResourceModule>();
    events.Watch(*module);
    auto twice = TMessagesResource::CreateNew(module.get(), 1);
    twice->InitNew();
    twice->InitNew();
    EXPECT_EQ(module->GetResourceCount(), 1) << "a resource is listed once";
    EXPECT_EQ(events.Log, (std::vector<std::string>{"added 001"}));
    twice.reset();
    EXPECT_EQ(module->GetResourceCount(), 0);

    auto group = TIconGroupResource::CreateNew(module.get(), 1);
    group->InitNew();
    group->InitNew();
    // The second InitNew makes a fresh image instead of reusing the first, so one group and two
    // images make three.
    EXPECT_EQ(module->GetResourceCount(), 3) << "the group once, and the image each call made";

    TResourceModule other;
    auto foreign = TMessagesResource::CreateNew(&other, 2);
    EXPECT_EQ(ErrorText([&] { module->AddResource(*foreign); }), "A resource can only join the module it was made with");
    auto orphan = TMessagesResource::CreateNew(nullptr, 3);
    EXPECT_THROW(module->AddResource(*orphan), ResourceError);
    EXPECT_EQ(module->GetResourceCount(), 3);

    // This one is not in the list but still points to the module, which has to clear that pointer
    // when it goes.
    auto unlisted = TMessagesResource::CreateNew(module.get(), 4);
    auto listed = TMessagesResource::CreateNew(module.get(), 5);
    listed->InitNew();
    module.reset();
    EXPECT_EQ(unlisted->Module(), nullptr) << "a resource that never joined outlives its module too";
    EXPECT_EQ(listed->Module(), nullptr);
    EXPECT_EQ(group->Module(), nullptr);
}

TEST_F(ResourceModuleTest, ReadCountedWideStringMovesTheCursor)
{
    // Four strings, each a 16-bit length and that many 16-bit characters. They end at 2, 8, 16 and
    // 20. The third has length 3 but a null after the a: the text stops there, yet the cursor
    // passes all three characters, or the fourth read would start at the wrong place. A fifth read
    // finds no length and throws.
    const Bytes data = {0, 0, 2, 0, 'H', 0, 'i', 0, 3, 0, 'a', 0, 0, 0, 'b', 0, 1, 0, 0xAC, 0x20};
    ByteCursor cursor{data, 0};
    std::string text = "old";
    ReadCountedWideString(cursor, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(cursor.Position, 2u);
    ReadCountedWideString(cursor, text);
    EXPECT_EQ(text, "Hi");
    EXPECT_EQ(cursor.Position, 8u);
    ReadCountedWideString(cursor, text);
    EXPECT_EQ(text, "a") << "cut at the first null";
    ReadCountedWideString(cursor, text);
    EXPECT_EQ(text, "\x80");
    EXPECT_THROW(ReadCountedWideString(cursor, text), ResourceError);

    const Bytes truncated = {5, 0, 'x', 0};
    ByteCursor short_cursor{truncated, 0};
    EXPECT_THROW(ReadCountedWideString(short_cursor, text), ResourceError);
}

TEST(ResourceClassesTest, RegistryLivesFromInitialisationToFinalisation)
{
    // Needs a registry that nothing has set up yet, or the counts below would be off.
    ASSERT_EQ(ResourceClasses(), nullptr);
    {
        ResourcesGuard outer;
        // A nested guard must not list the classes again: five names are expected, not ten.
        ResourcesGuard nested;
        ASSERT_NE(ResourceClasses(), nullptr);
        std::vector<std::string> names;
        for (const TResourceClass* c : *ResourceClasses())
            names.push_back(c->ClassName + std::string(":") + c->GetTypeName() + ":" + std::to_string(c->GetResourceType()));
        EXPECT_EQ(names, (std::vector<std::string>{"TStringsResource:Strings:6", "TMessagesResource:Message Table:11",
                                                   "TCursorGroupResource:Cursors:12", "TIconGroupResource:Icons:14",
                                                   "TBitmapResource:Bitmap:2"}));
        TResourceModule module;
        // By the order just checked, back() is the bitmap class and front() the strings class.
        // Create takes the block's own number, so 2 shows as (2 - 1) * 16 = 16.
        auto made = ResourceClasses()->back()->CreateNew(&module, 3);
        EXPECT_EQ(made->GetTypeName(), "Bitmap");
        auto loaded = ResourceClasses()->front()->Create(&module, 2, 0, nullptr, 6);
        EXPECT_EQ(loaded->GetDisplayName(), "16");
    }
    EXPECT_EQ(ResourceClasses(), nullptr);
    RegisterResourceClasses({&ResourceClassOf<TBitmapResource>(), &ResourceClassOf<TBitmapResource>()});
    EXPECT_EQ(ResourceClasses()->size(), 2u) << "registering before initialisation makes the list; twice lists twice";
    // Adds its five classes to the two already listed, and a single FinalizeResources drops all
    // seven.
    InitializeResources();
    EXPECT_EQ(ResourceClasses()->size(), 7u);
    FinalizeResources();
    EXPECT_EQ(ResourceClasses(), nullptr);
}

TEST(AnsiCodePageTest, ConvertsToWindows1252)
{
    EXPECT_EQ(Utf16ToAnsi(u"A\u00ff\u20ac\u2122\u0100"), "A\xff\x80\x99?");
    // A surrogate pair is one character and gives one question mark; half a pair on its own gives
    // one too.
    EXPECT_EQ(Utf16ToAnsi(u"\U0001F600x"), "?x");
    EXPECT_EQ(Utf16ToAnsi(std::u16string(1, char16_t(0xD800))), "?");
}

}
}
