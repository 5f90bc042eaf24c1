#pragma once
// Files of this process may not grow beyond a size while the object lives: a
// write past it fails part way, as on a full disk, instead of raising a signal.
#include <sys/resource.h>
#include <csignal>

namespace TestSupport
{
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Previous);
        rlimit limited = m_Previous;
        limited.rlim_cur = bytes;
        m_Set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Previous);
        std::signal(SIGXFSZ, m_Signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_Set; }

private:
    rlimit m_Previous{};
    void (*m_Signal)(int) = SIG_DFL;
    bool m_Set = false;
};
} // namespace TestSupport
