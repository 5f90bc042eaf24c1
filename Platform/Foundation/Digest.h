#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 digest of `length` bytes at `data` into `digest`; false only when
// the digest library fails.
bool ComputeMD5Digest(const void* data, size_t length, uint8_t (&digest)[16]);
// The MD5 digest as 32 lower-case hexadecimal digits; empty when the digest
// library fails.
std::string MD5HexDigest(const void* data, size_t length);
// The SHA-1 digest of `length` bytes at `data`; false only when the digest
// library fails.
bool ComputeSHA1Digest(const void* data, size_t length, uint8_t (&digest)[20]);
