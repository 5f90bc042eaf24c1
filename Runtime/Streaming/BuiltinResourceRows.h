#pragma once
#include <cstdint>
#include <span>

// The resources the engine ships in its built-in resource file: for each,
// its object's path id inside that file, its file name and the name of its
// class. One name may stand under several classes ("Arial.ttf" is a font,
// its material and its texture); the pair (name, class) is unique.
struct BuiltinResourceRow
{
    int32_t pathId;
    const char* name;
    const char* className;
};

// The file as the engine names it (the player remaps it into its bundle).
inline constexpr const char* kBuiltinResourcesPath = "Library/orvel default resources";

// The rows in the order they are registered (by class, then by path id);
// the table sorts them after registration.
std::span<const BuiltinResourceRow> GetBuiltinResourceRows();
