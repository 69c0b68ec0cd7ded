#pragma once
// Data carried inside an executable: a named, non-loaded ELF section, as binutils adds it with
// `objcopy --add-section NAME=file --set-section-flags NAME=noload,readonly`.
#include <cstdint>
#include <optional>
#include <string>

namespace fab {

// Where a section's bytes lie in its file.
struct ElfSectionSpan {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The span of the section with that name, when the file is an ELF file that has it with its
// bytes stored in the file (not a NOBITS section) and inside the file's size. Never throws.
std::optional<ElfSectionSpan> FindElfSection(const std::string& file, const std::string& section);

// Copies the section's bytes into target (created anew, mode 0600) in bounded blocks.
// Returns the number of bytes copied; a section of size 0 writes nothing and returns 0.
// Throws std::runtime_error naming the file and the reason when the section is missing or
// cannot be copied.
std::uint64_t CopyElfSection(const std::string& file, const std::string& section, const std::string& target);

// The same into a file open for writing, at its position; target names it in the errors.
std::uint64_t CopyElfSectionTo(const std::string& file, const std::string& section, int to, const std::string& target);

// The file a copy goes into, created anew with mode 0600 and never through a link: its open
// descriptor, for FinishCopyTarget to close. Throws std::runtime_error when it cannot be made.
int CreateCopyTarget(const std::string& target);

// Closes a copy's file; throws std::runtime_error when what was written cannot be kept.
void FinishCopyTarget(int fd, const std::string& target);

// The full file name of the running program, from /proc/self/exe.
std::string ExecutablePath();

// The file that holds the running program's own image, usable even when its name has changed.
inline constexpr const char* kSelfExecutable = "/proc/self/exe";

}
