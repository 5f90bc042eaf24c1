#pragma once

#include <pthread.h>
#include <cstddef>
#include <system_error>
#include <thread>

// While it lives no new thread starts: the default stack it sets is larger
// than any address space, so the system cannot map it, and std::thread
// throws as it does when the system is out of threads. The default it found
// comes back when it goes.
class RefusedThreadStarts
{
public:
    RefusedThreadStarts()
    {
        m_Saved = pthread_getattr_default_np(&m_Before) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        m_Set = m_Saved && pthread_attr_setstacksize(&huge, size_t(1) << 60) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~RefusedThreadStarts()
    {
        if (!m_Saved)
            return;
        pthread_setattr_default_np(&m_Before);
        pthread_attr_destroy(&m_Before);
    }
    RefusedThreadStarts(const RefusedThreadStarts&) = delete;
    RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

    // Whether a std::thread really fails to start now.
    bool Refuses() const
    {
        if (!m_Set)
            return false;
        try
        {
            std::thread([] {}).join();
            return false;
        }
        catch (const std::system_error&)
        {
            return true;
        }
    }

private:
    pthread_attr_t m_Before{};
    bool m_Saved = false;
    bool m_Set = false;
};
