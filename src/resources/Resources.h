#pragma once
// Start and end of the resource file classes: the registration of the resource classes and
// the two palettes, made at the program's start and freed at its end (also after a failed
// start-up).
namespace fab {

// Registers the string-table, message-table, cursor-group, icon-group and bitmap classes in
// this order and makes the two palettes. Nested calls only count.
void InitializeResources();
// Undoes one InitializeResources; the last one frees the registry and the palettes.
void FinalizeResources();

// Initialises on construction and finalises on destruction, whatever ends the scope.
class ResourcesGuard {
public:
    ResourcesGuard() { InitializeResources(); }
    ~ResourcesGuard() { FinalizeResources(); }
    ResourcesGuard(const ResourcesGuard&) = delete;
    ResourcesGuard& operator=(const ResourcesGuard&) = delete;
};

}
