/*
 * Builds shader texts against a fake device that records what it is told, and keeps the results
 * for the tests to examine. The fixture puts a device in place before each test; Build then parses
 * and builds a text, and stores the shader, its parse tree and its messages. Later builds can link
 * to earlier ones through FindBuilt, so the order of Build calls matters. The programs made on the
 * way remember their source text, which lets a test see which program reached the device. Shaders
 * have to go before their device, and both UseRenderer and TearDown keep that order.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"

// A program that runs unless its text asks otherwise.
class TextProgram : public GpuProgram
{
public:
    explicit TextProgram(const std::string& text) : m_Text(text)
    {
        // Words in the text steer the outcome, so a test picks it in the shader source. The search
        // is case sensitive: "!!GLES v" does not contain "glsl" and leaves the type as the base
        // class set it.
        m_NotSupported = text.find("unsupported") != std::string::npos;
        if (text.find("glsl") != std::string::npos)
            m_ImplType = kGpuProgramGLSLES;
    }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

// A recording device of a chosen renderer that makes a TextProgram of every
// text and notes the constant buffers it is told of.
class ProgramTestDevice : public RecordingGfxDevice
{
public:
    explicit ProgramTestDevice(int renderer) { m_Renderer = renderer; }
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreateStatus& status) override
    {
        m_ProgramTexts.push_back(source);
        // A text with "fails" adds an error to the status, yet a program is still returned, so the
        // failure shows only in the status.
        if (std::string(source).find("fails") != std::string::npos)
            status.GetErrors().push_back("program failed to compile");
        return new TextProgram(source);
    }
    void RegisterConstantBuffer(int name, int size, void*) override { m_ConstantBuffers.emplace_back(name, size); }
    // Counts the sub-programs handed over; the base frees them.
    void DestroySubProgram(void* subProgram) override
    {
        // A null is still passed to the base but not counted.
        if (subProgram != nullptr)
            ++m_DestroyedSubPrograms;
        RecordingGfxDevice::DestroySubProgram(subProgram);
    }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        // Only the address is kept, so a test may look through it only while the owner of the
        // state is alive.
        m_LastBlend = state;
        RecordingGfxDevice::SetBlendState(state, alphaRef);
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        m_LastRaster = state;
        RecordingGfxDevice::SetRasterState(state);
    }

    void SetFog(const GfxFogParams& fog) override
    {
        m_FogModes.push_back(fog.mode);
        RecordingGfxDevice::SetFog(fog);
    }
    void DisableFog() override
    {
        // Logged as mode 0, so m_FogModes shows fog being set and switched off in one sequence.
        m_FogModes.push_back(0);
        RecordingGfxDevice::DisableFog();
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override { m_StencilRefs.push_back(stencilRef); }

    void SetShadersRenderThread(const GpuShaderPrograms& programs) override
    {
        std::vector<std::string> texts;
        // The cast relies on CreateGpuProgram making nothing but TextPrograms. An empty slot gives
        // an empty text, so the position in the list still tells which slot a text was set in.
        for (GpuProgram* program : programs.programs)
            texts.push_back(program != nullptr ? static_cast<TextProgram*>(program)->Text() : "");
        m_SetPrograms.push_back(texts);
    }

    std::vector<std::vector<std::string>> m_SetPrograms;
    std::vector<int> m_FogModes;
    std::vector<int> m_StencilRefs;
    std::vector<std::string> m_ProgramTexts;
    std::vector<std::pair<int, int>> m_ConstantBuffers;
    const DeviceBlendState* m_LastBlend = nullptr;
    const DeviceRasterState* m_LastRaster = nullptr;
    int m_DestroyedSubPrograms = 0;
};

// Shader building against a test device: other shaders are found by name
// among those built before.
class ShaderBuildTest : public ::testing::Test
{
protected:
    void SetUp() override { UseRenderer(8); }
    void TearDown() override
    {
        // The shaders go first because their sub-programs are handed back to the device when they
        // are destroyed.
        m_Built.clear();
        SetActiveGfxDevice(nullptr);
        m_Device.reset();
        PropertySheet::ReleaseGlobals();
        ClearShaderTags();
    }
    typedef Teolin::PropertySheet PropertySheet;

    void UseRenderer(int renderer)
    {
        // This ends the life of what Build returned before, so references to earlier results must
        // not be used after a change of renderer.
        m_Built.clear();
        SetActiveGfxDevice(nullptr);
        m_Device.reset(new ProgramTestDevice(renderer));
        SetActiveGfxDevice(m_Device.get());
        PropertySheet::InitGlobals();
    }

    struct Built
    {
        // Null when the build was refused; the tree can still be there then, which tells a refused
        // build from a failed parse.
        std::unique_ptr<Teolin::ParsedShader> shader;
        std::unique_ptr<Teolin::ParserShader> tree;
        ShaderErrors errors;

        // Text and severity must both match exactly; the line of the message is not compared.
        bool Has(const std::string& message, bool warning) const
        {
            for (const ShaderError& e : errors.GetEntries())
            {
                if (e.message == message && e.warning == warning)
                    return true;
            }
            return false;
        }
        std::string Messages() const
        {
            std::string all;
            for (const ShaderError& e : errors.GetEntries())
                all += std::to_string(e.line) + (e.warning ? " W " : " E ") + e.message + "\n";
            return all;
        }
    };

    // Builds and keeps the shader under its parsed name for later links.
    Built& Build(const std::string& text)
    {
        auto built = std::make_unique<Built>();
        Teolin::ParserShader* tree = nullptr;
        Teolin::ShaderLinkResolver links{&ShaderBuildTest::FindBuilt, this};
        built->shader.reset(Teolin::ParseAndBuildShader(text.data(), text.size(), links, &tree, built->errors,
                                                        m_Device->GetRenderer()));
        built->tree.reset(tree);
        if (built->shader)
            built->shader->PostLoad();
        const std::string name = tree != nullptr ? tree->name : "";
        // Stored only once the build is over, so a shader cannot find itself by name while it is
        // being built. Each result sits behind its own pointer, so references returned earlier
        // stay valid when the vector grows.
        m_Built.emplace_back(name, std::move(built));
        return *m_Built.back().second;
    }

    static const Teolin::ParsedShader* FindBuilt(const std::string& name, void* context)
    {
        auto* self = static_cast<ShaderBuildTest*>(context);
        for (auto& entry : self->m_Built)
        {
            // Refused builds are passed over, and of two shaders with the same name the one built
            // first is found.
            if (entry.first == name && entry.second->shader)
                return entry.second->shader.get();
        }
        return nullptr;
    }

    // Declared before m_Built, so that destruction in reverse order also drops the shaders before
    // the device.
    std::unique_ptr<ProgramTestDevice> m_Device;
    std::vector<std::pair<std::string, std::unique_ptr<Built>>> m_Built;
};
