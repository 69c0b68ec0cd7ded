// The page-script object's text handling over arbitrary input: the first line is split as a
// WX2Command text, the second judged as a page address against a fixed base folder.
#include "engine/UWebToWX.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Empty text passes. The cast keeps bytes from 128 up from turning negative and counting as
// controls.
bool HasOuterControls(const std::string& text)
{
    return !text.empty() && (static_cast<unsigned char>(text.front()) <= 32 || static_cast<unsigned char>(text.back()) <= 32);
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the two bytes C3 A9 count as
// one.
size_t Characters(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t newline = bytes.find('\n');
    // Without a newline, npos makes substr take the whole input, and the address stays empty.
    const std::string text = bytes.substr(0, newline);
    const std::string address = newline == std::string::npos ? std::string() : bytes.substr(newline + 1);

    const fab::TScriptCommand parts = fab::SplitScriptCommand(text);
    if (parts.Command.find(',') != std::string::npos)
        __builtin_trap();
    if (HasOuterControls(parts.Target) || HasOuterControls(parts.Command) || HasOuterControls(parts.Parameter))
        __builtin_trap();
    // The limit is in characters, not bytes, and covers command and parameter together; the target
    // is not counted.
    if (Characters(parts.Command) + Characters(parts.Parameter) > fab::MaxScriptCommandLength)
        __builtin_trap();
    if (text.find(',') == std::string::npos && !parts.Target.empty())
        __builtin_trap();

    const std::string base = "/tmp/fab-fuzz-base/";
    // The base ends in a slash, so a sibling such as /tmp/fab-fuzz-base2 does not pass as inside
    // it.
    if (fab::IsLocalPage(address, base) && fab::LocalPathOf(address).compare(0, base.size(), base) != 0)
        __builtin_trap();
    return 0;
}
