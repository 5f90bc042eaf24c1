// The renderer's animation bindings as the animation system reaches them
// through its registry: material slot swaps and per-renderer material
// property values in the property block.
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/RendererAnimationBinding.h"
#include "Runtime/Graphics/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
using namespace renderertest;

// Fixture for the two bindings, fetched from the registry by number as the animation system would
// do. A path first becomes a GenericBinding, which is tied to one renderer as a BoundBinding, and
// values are then read and written through that.
class RendererBindingTest : public RendererTest
{
protected:
    IAnimationBinding& SlotBinding()
    {
        IAnimationBinding* binding = m_Bindings.Find(21);
        EXPECT_NE(binding, nullptr);
        return *binding;
    }
    IAnimationBinding& PropertyBinding()
    {
        IAnimationBinding* binding = m_Bindings.Find(22);
        EXPECT_NE(binding, nullptr);
        return *binding;
    }
    // Binds the path on the renderer; false when the binding refuses it.
    bool Bind(IAnimationBinding& binding, const char* path, bool objectReference, Renderer& renderer, BoundBinding& bound,
              int32_t* valueType = nullptr)
    {
        // GenerateBinding sees only the path and the curve type, so a refusal here does not depend
        // on the renderer.
        GenericBinding generic;
        if (!binding.GenerateBinding(path, objectReference, generic))
            return false;
        // Reads and writes later receive only `bound`, so the renderer has to be stored in it.
        bound.object = &renderer;
        const int32_t type = binding.BindValue(renderer, generic, bound);
        if (valueType != nullptr)
            *valueType = type;
        return true;
    }
};

// Clean-up has to empty the registry and reset the getters together, so that neither still offers
// a binding that has gone.
TEST_F(RendererBindingTest, BothBindingsAreRegisteredForRenderersAndLeaveAtCleanup)
{
    ASSERT_EQ(m_Bindings.RegisteredCount(), 2);
    EXPECT_EQ(m_Bindings.Find(21), GetRendererAnimationBinding());
    EXPECT_EQ(m_Bindings.Find(22), GetRendererMaterialAnimationBinding());
    CallAllClassCleanups();
    EXPECT_EQ(m_Bindings.RegisteredCount(), 0);
    EXPECT_EQ(GetRendererAnimationBinding(), nullptr);
    // Back for the fixture's own clean-up.
    CallAllClassInits();
}

// The slot number is bound while the renderer has two materials, and the slot is checked again on
// each access. Until a third material exists, a write is dropped without adding a slot and a read
// gives 0; afterwards the same bound value works and changes slot 2 alone.
TEST_F(RendererBindingTest, SlotTwoSwapsOnlyWhileTheRendererHasThreeSlots)
{
    MeshRenderer& renderer = MeshObject("swapper", &Quad());
    Material& a = MakeMaterial("A");
    Material& b = MakeMaterial("B");
    Material& c = MakeMaterial("C");
    Material& replacement = MakeMaterial("Replacement");
    renderer.SetMaterial(a.GetInstanceID(), 0);
    renderer.SetMaterial(b.GetInstanceID(), 1);

    BoundBinding bound;
    int32_t valueType = 0;
    ASSERT_TRUE(Bind(SlotBinding(), "m_Materials.Array.data[2]", true, renderer, bound, &valueType));
    EXPECT_EQ(valueType, Material::kClassID);
    EXPECT_EQ(bound.TargetIndex(), 2);
    SlotBinding().SetPPtrValue(bound, replacement.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialCount(), 2) << "two slots: ignored";
    EXPECT_EQ(SlotBinding().GetPPtrValue(bound), 0);

    renderer.SetMaterial(c.GetInstanceID(), 2);
    EXPECT_EQ(SlotBinding().GetPPtrValue(bound), c.GetInstanceID());
    SlotBinding().SetPPtrValue(bound, replacement.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialInstanceID(0), a.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialInstanceID(1), b.GetInstanceID());
    EXPECT_EQ(renderer.GetMaterialInstanceID(2), replacement.GetInstanceID());
    // The slot holds an object reference, so reading it as a float gives 0.
    EXPECT_EQ(SlotBinding().GetFloatValue(bound), 0.0F);
}

// A slot path needs the exact prefix, a closing bracket, no minus sign and an object-reference
// curve. A path of the property binding is refused too, so the two bindings do not claim each
// other's curves.
TEST_F(RendererBindingTest, SlotPathsThatDoNotBind)
{
    GenericBinding generic;
    const struct
    {
        const char* path;
        bool objectReference;
    } refused[] = {
        {"", true},
        {"m_Materials.Array.data[1]", false}, // a float curve
        {"m_Materials.Array.data[-1]", true},
        {"m_Materials.Array.data[3", true},
        {"m_Material.Array.data[3]", true},
        {"material._Color", true},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(SlotBinding().GenerateBinding(c.path, c.objectReference, generic)) << c.path;
    ASSERT_TRUE(SlotBinding().GenerateBinding("m_Materials.Array.data[]", true, generic));
    EXPECT_EQ(generic.attribute, 0u) << "no digits give slot 0";
    MeshRenderer& renderer = MeshObject("slots", &Quad());
    EXPECT_EQ(SlotBinding().SerializedPathToAttributeName(renderer, "m_Materials.Array.data[0]"), "");
}

// Animating one renderer must not change a material that others share, so the write goes to the
// renderer's property block. Reads look in the block first and fall back to the material, which
// gives 0.8 before the write and 0.25 after it.
TEST_F(RendererBindingTest, ColourAlphaGoesToTheBlockAndLeavesTheMaterial)
{
    MeshRenderer& renderer = MeshObject("fader", &Quad());
    Material& material = MakeMaterial("Shared");
    material.SetColor(FastPropertyName("_Color"), ColorRGBA(0.2F, 0.4F, 0.6F, 0.8F));
    renderer.SetMaterial(material.GetInstanceID(), 0);

    GenericBinding generic;
    ASSERT_TRUE(PropertyBinding().GenerateBinding("material._Color.a", false, generic));
    // The low 28 bits hold the hash of the name without its suffix. Above them, two bits give the
    // component, 3 for alpha, and the top two bits give the kind, 1 for a colour, so the top four
    // bits together are 7.
    EXPECT_EQ(generic.attribute, (CRC28OfString("_Color") & 0x0FFFFFFFu) | 0x30000000u | 0x40000000u);
    BoundBinding bound;
    bound.object = &renderer;
    EXPECT_EQ(PropertyBinding().BindValue(renderer, generic, bound), 100002);
    // Binding replaces the hash in the low 28 bits with the index of the property name, so later
    // reads and writes need no search by hash.
    EXPECT_EQ(static_cast<uint32_t>(bound.TargetIndex()) & 0x0FFFFFFFu, static_cast<uint32_t>(FastPropertyName("_Color").index));

    // Before any write the value comes from the first material that has it.
    EXPECT_FLOAT_EQ(PropertyBinding().GetFloatValue(bound), 0.8F);
    PropertyBinding().SetFloatValue(bound, 0.25F);
    EXPECT_FLOAT_EQ(PropertyBinding().GetFloatValue(bound), 0.25F);
    ASSERT_NE(renderer.GetPropertyBlock(), nullptr);
    ColorRGBA inBlock;
    ASSERT_TRUE(renderer.GetPropertyBlock()->GetColor(FastPropertyName("_Color"), inBlock));
    EXPECT_FLOAT_EQ(inBlock.a, 0.25F);
    EXPECT_FLOAT_EQ(material.GetColor(FastPropertyName("_Color")).a, 0.8F) << "the shared material is untouched";
    EXPECT_EQ(renderer.GetMaterialInstanceID(0), material.GetInstanceID()) << "no copy was made";
    EXPECT_NE(renderer.GetPropertyBlockHash(), 0u);
}

// The kind in the top two bits decides how a value is read and written. A path without a suffix is
// a float, kind 2; `.z` is vector kind 0 with component 2, so shifting right by 28 leaves 2.
TEST_F(RendererBindingTest, FloatsAndVectorComponentsBindByShape)
{
    MeshRenderer& renderer = MeshObject("glow", &Quad());
    Material& material = MakeMaterial("Shared");
    renderer.SetMaterial(material.GetInstanceID(), 0);

    BoundBinding glow;
    ASSERT_TRUE(Bind(PropertyBinding(), "material._Glow", false, renderer, glow));
    EXPECT_EQ(static_cast<uint32_t>(glow.TargetIndex()) >> 30, 2u) << "a float";
    EXPECT_FLOAT_EQ(PropertyBinding().GetFloatValue(glow), 0.5F);
    PropertyBinding().SetFloatValue(glow, 3.0F);
    EXPECT_FLOAT_EQ(*renderer.GetPropertyBlock()->FindFloat(FastPropertyName("_Glow")), 3.0F);
    EXPECT_FLOAT_EQ(material.GetFloat(FastPropertyName("_Glow")), 0.5F);

    BoundBinding offsetZ;
    ASSERT_TRUE(Bind(PropertyBinding(), "material._Offs.z", false, renderer, offsetZ));
    EXPECT_EQ(static_cast<uint32_t>(offsetZ.TargetIndex()) >> 28, 2u) << "vector kind 0, component 2";
    EXPECT_FLOAT_EQ(PropertyBinding().GetFloatValue(offsetZ), 3.0F);
    PropertyBinding().SetFloatValue(offsetZ, 9.0F);
    // Only element 2 is checked, the one `.z` stands for; it went from the material's 3 to 9 in
    // the block.
    EXPECT_FLOAT_EQ(renderer.GetPropertyBlock()->FindVector(FastPropertyName("_Offs"))[2], 9.0F);

    // A name no property has reads 0 and writes nothing anyone reads.
    BoundBinding unknown;
    ASSERT_TRUE(Bind(PropertyBinding(), "material._NeverSeenAnywhere1234", false, renderer, unknown));
    EXPECT_EQ(PropertyBinding().GetFloatValue(unknown), 0.0F);
}

// A suffix must be exactly one known letter: `q`, `ab` and an empty suffix all fail, as does a
// wrong or absent `material.` prefix.
TEST_F(RendererBindingTest, PropertyPathsThatDoNotBind)
{
    GenericBinding generic;
    for (const char* path : {"material._Color.q", "material._Color.ab", "material._Color.", "materials._Color", "_Color.a"})
        EXPECT_FALSE(PropertyBinding().GenerateBinding(path, false, generic)) << path;
    EXPECT_FALSE(PropertyBinding().GenerateBinding("material._Color.a", true, generic)) << "object-reference curve";
    // The letter alone selects the kind, as no renderer or material is passed in. So `_Color.x`
    // counts as a vector component, while `_Color.a` counts as a colour.
    EXPECT_TRUE(PropertyBinding().GenerateBinding("material._Color.x", false, generic));
    EXPECT_EQ(generic.attribute >> 28, 0u) << "x: vector kind, component 0";
}
} // namespace
