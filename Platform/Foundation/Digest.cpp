#include "Platform/Foundation/Digest.h"
#include <openssl/evp.h>

bool ComputeMD5Digest(const void* data, size_t length, uint8_t (&digest)[16])
{
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_md5(), nullptr) == 1 && size == 16;
}

bool ComputeSHA1Digest(const void* data, size_t length, uint8_t (&digest)[20])
{
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_sha1(), nullptr) == 1 && size == 20;
}
