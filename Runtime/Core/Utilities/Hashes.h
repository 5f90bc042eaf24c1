#pragma once
#include <cstddef>
#include <cstdint>

// MurmurHash64A as published: 8-byte blocks read little-endian.
uint64_t ComputeMurmurHash64A(const void* bytes, size_t length, uint64_t seed);
// Plain 32-bit MurmurHash2 as published: 4-byte blocks read little-endian,
// the length mixed into the seed up front.
uint32_t ComputeMurmurHash2(const void* bytes, size_t length, uint32_t seed);
// The published incremental variant MurmurHash2A: the length is mixed in as a
// block of its own after the tail, so it differs from plain MurmurHash2.
uint32_t ComputeMurmurHash2A(const void* bytes, size_t length, uint32_t seed);
// The low 28 bits of the text's CRC-32 (the zlib polynomial).
uint32_t CRC28OfString(const char* text);
