#pragma once
// Makes the test certificate authority the URL loader's whole trust store
// while the object lives, so a TLS server of the test with a certificate it
// signed is accepted; the previous store comes back afterwards.
#include <string>
#include "Platform/Foundation/TestSupport/TestCertificates.h"
#include "Platform/Foundation/URLConnection.h"

namespace TestSupport
{
class TrustedTestAuthority
{
public:
    explicit TrustedTestAuthority(const TestCertificates& certificates)
        : m_Previous(URLLoader::Main().TrustedAuthoritiesFile())
    {
        URLLoader::Main().SetTrustedAuthoritiesFile(certificates.AuthorityFile());
    }
    ~TrustedTestAuthority() { URLLoader::Main().SetTrustedAuthoritiesFile(m_Previous); }
    TrustedTestAuthority(const TrustedTestAuthority&) = delete;
    TrustedTestAuthority& operator=(const TrustedTestAuthority&) = delete;

private:
    std::string m_Previous;
};
} // namespace TestSupport
