#pragma once

// The base of the particle system's modules: only the "enabled" switch. The
// system calls its modules directly, in a fixed order, when they are enabled.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledAtStart) : m_Enabled(enabledAtStart) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // "enabled" bool, then the stream aligns to 4. Every module's own
    // transfer starts with it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.AlignTo4();
    }

protected:
    bool m_Enabled;
};
