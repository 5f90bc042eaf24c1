#pragma once
#include <cstddef>

// The names that occur so often that every holder shares one entry: "" first,
// then "TextMesh". Built by a start-up callback; read-only afterwards.

// The entry equal to the text (byte comparison, in table order); null when
// there is none or before start-up.
const char* FindCommonName(const char* text);
// The first entry, "". Before start-up a static empty text stands in.
const char* EmptyCommonName();
size_t CommonNameCount();
const char* CommonNameAt(size_t index);
