/*
 * Computes MD5 and SHA-1 digests through OpenSSL's one-call interface, with MD5 also available as
 * hex text.
 */
#include "Platform/Foundation/Digest.h"
#include <openssl/evp.h>
#include "Platform/Foundation/HexDigits.h"

bool ComputeMD5Digest(const void* data, size_t length, uint8_t (&digest)[16])
{
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) == 1 && size == 16;
}

std::string MD5HexDigest(const void* data, size_t length)
{
    uint8_t digest[16];
    // Empty text can only mean failure, since a digest gives 32 digits.
    if (!ComputeMD5Digest(data, length, digest))
        return std::string();
    return LowerHexText(digest, sizeof(digest));
}

bool ComputeSHA1Digest(const void* data, size_t length, uint8_t (&digest)[20])
{
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_sha1(), nullptr) == 1 && size == 20;
}
