#pragma once
// Certificates for TLS tests, made once per process with the `openssl`
// program in a temporary folder (removed at exit): a test certificate
// authority, a leaf it signed for 127.0.0.1 and localhost, a self-signed
// leaf for 127.0.0.1, and a leaf it signed for another host only. EC keys
// keep the making quick.
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport
{
// What a TLS server presents: its certificate chain and its key (PEM files).
struct TlsIdentity
{
    std::string certificateChainFile;
    std::string privateKeyFile;
};

class TestCertificates
{
public:
    // Null (and `Failure()` says why) when the certificates could not be made.
    static const TestCertificates* Get()
    {
        const TestCertificates& made = Made();
        return made.m_Failure.empty() ? &made : nullptr;
    }
    static const std::string& Failure() { return Made().m_Failure; }

    // The authority's certificate: the trust store of the tests.
    const std::string& AuthorityFile() const { return m_AuthorityFile; }
    // Signed by the authority for IP 127.0.0.1 and DNS localhost.
    const TlsIdentity& Valid() const { return m_Valid; }
    // Names 127.0.0.1 but signed by itself.
    const TlsIdentity& SelfSigned() const { return m_SelfSigned; }
    // Signed by the authority, for "other.invalid" only.
    const TlsIdentity& OtherHost() const { return m_OtherHost; }

private:
    TestCertificates() = default;
    static TestCertificates& Made()
    {
        static TestCertificates* s_Made = [] {
            TestCertificates* made = new TestCertificates();
            made->Make();
            return made;
        }();
        return *s_Made;
    }

    static void RemoveFolder(const std::string& folder)
    {
        if (folder.size() > 5 && folder.compare(0, 5, "/tmp/") == 0)
            Run({"rm", "-rf", folder});
    }

    // Runs a program with these arguments, its output discarded; true when
    // it ended with status 0.
    static bool Run(const std::vector<std::string>& arguments)
    {
        const pid_t child = fork();
        if (child < 0)
            return false;
        if (child == 0)
        {
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
                _exit(126);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
        {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool Step(const std::vector<std::string>& arguments, const char* what)
    {
        if (!m_Failure.empty())
            return false;
        if (!Run(arguments))
            m_Failure = std::string("openssl could not make ") + what;
        return m_Failure.empty();
    }

    std::string File(const char* name) const { return m_Folder + "/" + name; }

    static std::vector<std::string> NewKeyArguments()
    {
        return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2"};
    }

    // A key and a request for `name`, signed by the authority with these
    // subject alternative names.
    void MakeSigned(const char* name, const std::string& altNames, TlsIdentity& identity)
    {
        const std::string key = File((std::string(name) + ".key").c_str());
        const std::string request = File((std::string(name) + ".csr").c_str());
        const std::string certificate = File((std::string(name) + ".pem").c_str());
        const std::string extensions = File((std::string(name) + ".ext").c_str());
        std::ofstream(extensions) << "subjectAltName=" << altNames
                                  << "\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n";
        std::vector<std::string> newRequest = {"openssl", "req", "-new"};
        for (const std::string& argument : NewKeyArguments())
            newRequest.push_back(argument);
        newRequest.insert(newRequest.end(), {"-keyout", key, "-out", request, "-subj", std::string("/CN=") + name});
        Step(newRequest, "a certificate request");
        Step({"openssl", "x509", "-req", "-in", request, "-CA", m_AuthorityFile, "-CAkey", File("ca.key"),
              "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", certificate},
             "a signed certificate");
        identity = TlsIdentity{certificate, key};
    }

    void Make()
    {
        char pattern[] = "/tmp/orvel-tls-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            m_Failure = "no temporary folder for the certificates";
            return;
        }
        m_Folder = pattern;
        // Only the process that made the folder removes it, not a forked child
        // (a death test) that exits.
        m_Maker = getpid();
        std::atexit([] {
            if (getpid() == Made().m_Maker)
                RemoveFolder(Made().m_Folder);
        });
        m_AuthorityFile = File("ca.pem");
        std::vector<std::string> authority = {"openssl", "req", "-x509"};
        for (const std::string& argument : NewKeyArguments())
            authority.push_back(argument);
        authority.insert(authority.end(),
                         {"-keyout", File("ca.key"), "-out", m_AuthorityFile, "-subj", "/CN=Orvel Test Authority",
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        Step(authority, "the test authority");
        MakeSigned("127.0.0.1", "IP:127.0.0.1,DNS:localhost", m_Valid);
        MakeSigned("other.invalid", "DNS:other.invalid", m_OtherHost);

        std::vector<std::string> selfSigned = {"openssl", "req", "-x509"};
        for (const std::string& argument : NewKeyArguments())
            selfSigned.push_back(argument);
        selfSigned.insert(selfSigned.end(), {"-keyout", File("self.key"), "-out", File("self.pem"), "-subj",
                                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        Step(selfSigned, "a self-signed certificate");
        m_SelfSigned = TlsIdentity{File("self.pem"), File("self.key")};
    }

    std::string m_Folder;
    pid_t m_Maker = 0;
    std::string m_Failure;
    std::string m_AuthorityFile;
    TlsIdentity m_Valid;
    TlsIdentity m_SelfSigned;
    TlsIdentity m_OtherHost;
};
} // namespace TestSupport
