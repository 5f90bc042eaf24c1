/*
 * Counts Update calls behind the NativeBehaviour interface; whoever calls NewNativeMover owns the
 * object and deletes it.
 */
#include "Platform/ScriptRuntime/Benchmarks/NativeBehaviour.h"

namespace
{
class NativeMover final : public NativeBehaviour
{
public:
    void Update() override { ++m_Updates; }
    int64_t Updates() const override { return m_Updates; }

private:
    int64_t m_Updates = 0;
};
} // namespace

NativeBehaviour* NewNativeMover()
{
    return new NativeMover();
}
