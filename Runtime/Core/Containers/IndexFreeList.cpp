#include "Runtime/Core/Containers/IndexFreeList.h"
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"

IndexFreeList::IndexFreeList() : m_Links(kMemDynamicArray), m_FreeHead(1)
{
    // Entry 0 only fills the place of the id that is never handed out.
    m_Links.PushBack(0);
}

uint32_t IndexFreeList::Acquire()
{
    // The placeholder entry is missing only when the constructor could not
    // allocate it.
    if (m_Links.Empty())
    {
        m_Links.PushBack(0);
        if (m_Links.Empty())
            return 0;
    }
    if (m_FreeHead == m_Links.Size())
    {
        const size_t before = m_Links.Size();
        m_Links.PushBack(m_FreeHead + 1);
        if (m_Links.Size() == before)
            return 0;
    }
    const uint32_t id = m_FreeHead;
    m_FreeHead = m_Links[id];
    return id;
}

void IndexFreeList::Release(uint32_t id)
{
    ORVEL_GUARD(!(id == 0 || id >= m_Links.Size()),
                "IndexFreeList: id " + std::to_string(id) + " was never handed out");
    m_Links[id] = m_FreeHead;
    m_FreeHead = id;
}
