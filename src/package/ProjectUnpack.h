#pragma once
// The project an executable carries inside itself: finding it, saving it, and unpacking it
// (the description, and the inner archives of images, sounds and further files).
#include "package/ZLIBArchive.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fab {

inline constexpr const char* kProjectResource = "WYVTRESOR";
// How deep ".x" archives may lie inside one another; the project's "Additional.x" is depth 1.
inline constexpr int kMaxArchiveNesting = 16;

// True when the executable carries the project resource. Never throws.
bool HasProjectResource(const std::string& executable) noexcept;

// Writes the resource's bytes to target, created anew. An empty resource writes nothing, so
// that the unpacking then fails with "Archive file not found".
void SaveProjectResource(const std::string& executable, const std::string& target);

// Unpacks the saved project archive next to itself: its entries, "gfx.x" into "Graphics/"
// (required), "snd.x" into "Sounds/" and "Additional.x" into "Additional/" when present. The
// inner archives are deleted once unpacked; the saved archive stays. At most limit bytes are
// written in all. interrupted, when set, is asked between blocks; true ends the unpacking with
// EExtractInterrupted.
void ExtractProject(const std::string& projectArchive, std::uint64_t limit = kDefaultExtractLimit,
                    std::function<bool()> interrupted = {});

// Saves the executable's project resource as target and unpacks it beside it, as
// SaveProjectResource and then ExtractProject would, with their errors, the copy's first.
// The unpacking reads the resource where it lies in the executable while the copy is being
// written, so that the copy adds no time of its own.
void SaveAndExtractProject(const std::string& executable, const std::string& target,
                           std::uint64_t limit = kDefaultExtractLimit, std::function<bool()> interrupted = {});

// Unpacks an archive into a folder of its base name beside it, then every ".x" archive found
// there, in turn, and deletes the archive.
void ExtractNestedArchive(const std::string& archive);

}
