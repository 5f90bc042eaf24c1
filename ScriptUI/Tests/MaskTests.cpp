// Masks and stencil variants through the script API: stencil ids by mask
// depth, shared and counted variants, the mask's own material copy and its
// colour-write mask, and materials without the stencil properties.
#include <gtest/gtest.h>
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace MaskTests
{
using namespace UITestScene;
using ScriptUI::Mask;
using ScriptUI::StencilMaterialCache;

namespace
{
// Gives each test a canvas and the default canvas material. That material is the reference
// throughout: a graphic drawn with it is unmasked, and one drawn with another material has a
// stencil variant or a mask's copy.
class MaskTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // The shaders are mapped before the default material is fetched, since the tests read
        // shader properties such as _Stencil from it.
        MapCanvasShaders();
        m_CanvasObject = MakeCanvas("Canvas");
        m_Default = E::Canvas::GetDefaultCanvasMaterial();
        ASSERT_TRUE(m_Default);
    }
    // A masking object: a graphic and a mask on it, under the parent.
    Ref<E::GameObject> MakeMask(const char* name, Ref<E::GameObject> parent)
    {
        Ref<E::GameObject> object = MakeRect(name, parent);
        AddGraphic(object);
        object->AddComponent<Mask>();
        return object;
    }
    static float MaterialFloat(Ref<E::Material> material, const char* property)
    {
        // Reads the native material behind the script object. Neither the cast nor the call checks
        // anything, so the script object must wrap a live material.
        auto* native = static_cast<::Material*>(static_cast<::Object*>(GetScriptObjectNativePtr(material.Get())));
        return native->GetFloat(FastPropertyName(property));
    }
    static int32_t StencilOf(Ref<E::Material> material) { return static_cast<int32_t>(MaterialFloat(material, "_Stencil")); }

    Ref<E::GameObject> m_CanvasObject;
    Ref<E::Material> m_Default;
};

TEST_F(MaskTest, MaskDepthPicksTheStencilIdUpToEightMasks)
{
    Ref<E::GameObject> parent = m_CanvasObject;
    std::vector<int32_t> ids;
    for (int depth = 1; depth <= 9; ++depth)
    {
        // Each mask becomes the parent of the next, so the leaf made in round n has n masks above
        // it.
        parent = MakeMask(("Mask " + std::to_string(depth)).c_str(), parent);
        Ref<E::GameObject> leaf = MakeRect("Leaf", parent);
        Ref<QuadGraphic> graphic = AddGraphic(leaf);
        Ref<E::Material> drawn = graphic->GetMaterial();
        // A graphic that got no variant is recorded as 0, which appears in no expected entry, so a
        // missing mask shows up as a mismatch in the list.
        ids.push_back(drawn.Get() == m_Default.Get() ? 0 : StencilOf(drawn));
        EXPECT_EQ(graphic->stencilDepth, std::min(depth, 8));
        EXPECT_EQ(MaterialFloat(drawn, "_StencilComp"), 3.0F) << "equal comparison";
    }
    // Each mask level adds one bit, so depth n gives 2^n - 1: depth 3 gives 7 and depth 8 gives
    // 255, which fills eight bits. A ninth level has no bit left and keeps the depth of 8.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 7, 15, 31, 63, 127, 255, 255})) << "nine masks give what eight do";
}

TEST_F(MaskTest, GraphicsAtOneDepthShareOneCountedVariant)
{
    Ref<E::GameObject> mask = MakeMask("Mask", m_CanvasObject);
    Ref<QuadGraphic> first = AddGraphic(MakeRect("First", mask));
    Ref<QuadGraphic> second = AddGraphic(MakeRect("Second", mask));
    Ref<E::Material> a = first->GetMaterial();
    Ref<E::Material> b = second->GetMaterial();
    // The variant is found by base material and stencil id, so two graphics under the same mask
    // get the very same object, with one cache entry that counts both users.
    ASSERT_EQ(a.Get(), b.Get());
    ASSERT_EQ(StencilMaterialCache::Entries()->get_Count(), 1);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->count, 2);
    first->set_enabled(false);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Item(0)->count, 1) << "a disabled graphic releases its variant";
    second->set_enabled(false);
    EXPECT_EQ(StencilMaterialCache::Entries()->get_Count(), 0);
    // Destruction is deferred: the entry leaves the cache at the last release, but the material
    // goes only when the delayed calls run.
    RunDelayedCalls();
    // The script reference is still held here, so the conversion to bool reports whether the
    // object behind it is alive, not whether the reference is null.
    EXPECT_FALSE(E::Object::op_Implicit(Ref<E::Object>(a))) << "the last release destroys it";
    EXPECT_EQ(StencilMaterialCache::Acquire(m_Default, 0).Get(), nullptr) << "id 0: no mask above";
    EXPECT_EQ(StencilMaterialCache::Acquire(Ref<E::Material>(), 1).Get(), nullptr);
    StencilMaterialCache::Release(m_Default); // not a variant: nothing
    EXPECT_TRUE(E::Object::op_Implicit(Ref<E::Object>(m_Default)));
}

TEST_F(MaskTest, DisablingTheMaskDrawsTheGraphicWithItsBaseMaterialAgain)
{
    Ref<E::GameObject> maskObject = MakeMask("Mask", m_CanvasObject);
    Ref<QuadGraphic> graphic = AddGraphic(MakeRect("Inside", maskObject));
    EXPECT_NE(graphic->GetMaterial().Get(), m_Default.Get());
    Ref<Mask> mask = maskObject->GetComponent<Mask>();
    mask->set_enabled(false);
    // Disabling the mask only marks the graphic as stale. The new state is worked out in the next
    // GetMaterial call, so the two values below are read after it.
    EXPECT_TRUE(graphic->maskStateStale) << "the mask told the graphic";
    EXPECT_EQ(graphic->GetMaterial().Get(), m_Default.Get());
    EXPECT_TRUE(graphic->underMask) << "a mask component still sits above";
    // The depth counts enabled masks only, whereas underMask stays true for a disabled one.
    EXPECT_EQ(graphic->stencilDepth, 0);
    mask->set_enabled(true);
    EXPECT_NE(graphic->GetMaterial().Get(), m_Default.Get()) << "masked again";
    graphic->set_maskable(false);
    EXPECT_NE(graphic->GetMaterial().Get(), m_Default.Get()) << "maskable alone does not recompute the state";
    // The setter for maskable leaves the cached state as it is; this call marks it stale, and the
    // next GetMaterial then returns the base material.
    graphic->MaskStateChanged();
    EXPECT_EQ(graphic->GetMaterial().Get(), m_Default.Get());
}

TEST_F(MaskTest, TheMaskCopiesItsMaterialWithTheColourWriteMaskOfShowGraphic)
{
    Ref<E::GameObject> maskObject = MakeMask("Mask", m_CanvasObject);
    Ref<Mask> mask = maskObject->GetComponent<Mask>();
    Ref<QuadGraphic> own = maskObject->GetComponent<QuadGraphic>();
    ::CanvasRenderer* renderer =
        static_cast<::CanvasRenderer*>(static_cast<::Object*>(GetScriptObjectNativePtr(own->GetCanvasRenderer().Get())));
    EXPECT_TRUE(renderer->IsMask());
    Ref<E::Material> shown = own->GetRenderMaterial();
    EXPECT_NE(shown.Get(), m_Default.Get());
    // 15 sets the four channel bits, so the mask's graphic is drawn in full; 0 below writes no
    // colour and hides it.
    EXPECT_EQ(MaterialFloat(shown, "_ColorMask"), 15.0F);
    EXPECT_EQ(Durnex::StringToUtf8(shown->get_name()), "Mask Material (Default UI Material)");
    mask->set_showGraphic(false);
    Ref<E::Material> hidden = own->GetRenderMaterial();
    EXPECT_NE(hidden.Get(), shown.Get()) << "a new copy on every material rebuild";
    EXPECT_EQ(MaterialFloat(hidden, "_ColorMask"), 0.0F);
    // The copy differs from its base in the colour mask, not in these stencil values. What marks
    // the object as a mask is the flag on the renderer, checked through IsMask.
    for (const char* property : {"_Stencil", "_StencilComp", "_StencilOp", "_StencilReadMask", "_StencilWriteMask"})
    {
        EXPECT_EQ(MaterialFloat(hidden, property), MaterialFloat(m_Default, property)) << property;
        EXPECT_EQ(MaterialFloat(shown, property), MaterialFloat(m_Default, property)) << property;
    }
    // The replaced copy is destroyed only here, so the comparisons above could still read its
    // properties. Running the delayed calls earlier would break them.
    RunDelayedCalls();
    EXPECT_FALSE(E::Object::op_Implicit(Ref<E::Object>(shown))) << "the previous copy was dropped";
    const E::Vector2 inside{0.0F, 0.0F};
    // With a rect 10 units wide, the point at 0 is inside and the point at x 50 is outside.
    RectOf(maskObject)->set_sizeDelta(E::Vector2{10.0F, 10.0F});
    EXPECT_TRUE(mask->AcceptsHitAt(inside, Ref<E::Camera>()));
    EXPECT_FALSE(mask->AcceptsHitAt(E::Vector2{50.0F, 0.0F}, Ref<E::Camera>()));
    // Disabling undoes both effects of the mask: the renderer's flag and the material copy.
    mask->set_enabled(false);
    EXPECT_FALSE(renderer->IsMask());
    EXPECT_EQ(own->GetRenderMaterial().Get(), m_Default.Get()) << "a disabled mask leaves the material alone";
}

TEST_F(MaskTest, AMaterialWithoutStencilPropertiesGetsNoVariantAndAWarning)
{
    auto* shader = static_cast<::Shader*>(CreateObjectOfClass(::Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->ResetToDefaults();
    // This shader declares no properties at all, so neither a stencil id nor a colour mask can be
    // set on a material made from it.
    ASSERT_TRUE(shader->SetScriptText("Shader \"Plain\" { SubShader { Pass { Color (1,1,1,1) } } }"));
    m_Shaders.push_back(shader);
    ::Material* native = ::Material::CreateWithShader(shader, 0);
    native->SetName("Plain material");
    Ref<E::Material> material(static_cast<E::Material*>(static_cast<System::Object*>(GetOrCreateScriptObject(native))));
    EXPECT_EQ(StencilMaterialCache::Acquire(material, 1).Get(), nullptr);
    // The exact count is taken before any graphic uses the material, since later requests may warn
    // again.
    EXPECT_EQ(WarningsContaining("Plain material"), 1u);
    Ref<E::GameObject> maskObject = MakeMask("Mask", m_CanvasObject);
    Ref<QuadGraphic> graphic = AddGraphic(MakeRect("Inside", maskObject));
    // The graphic sits under an enabled mask, yet with no variant to be had it falls back to the
    // material it was given.
    graphic->SetMaterial(material);
    EXPECT_EQ(graphic->GetMaterial().Get(), material.Get()) << "drawn unclipped with its own material";
    maskObject->GetComponent<QuadGraphic>()->SetMaterial(material);
    // Asking for the render material makes the mask build its copy, which is what logs the colour
    // mask warning. One or more warnings are accepted, since each rebuild may log its own.
    EXPECT_EQ(maskObject->GetComponent<QuadGraphic>()->GetRenderMaterial()->get_name().Get() != nullptr, true);
    EXPECT_GE(WarningsContaining("colour mask"), 1u) << "the mask copy stays visible, with a warning";
}
} // namespace
} // namespace MaskTests
