// The shared blink, fade, flash and random helpers on the game clock: the
// coroutines run on a host component through the engine's scheduler, the
// flashes on real renderers, materials and shaders.
#include <cmath>
#include <map>
#include <optional>
#include "Game/TestSupport/FlashTintShaderScope.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/View/MaterialFlash.h"
#include "Game/View/RandomUtil.h"
#include "Game/View/SpriteBlink.h"
#include "Game/View/SpriteFader.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest::FlashFadeTests
{
namespace
{
using Renderers = Durnex::Array<Ref<E::SpriteRenderer>>;

// Compares with a tolerance of 1e-5 per channel. Alpha counts like the other channels, so a check
// of the tint alone must first give both colours the same alpha, as the FadeAll test does.
bool Near(const E::Color& a, const E::Color& b)
{
    return std::fabs(a.r - b.r) < 1e-5F && std::fabs(a.g - b.g) < 1e-5F && std::fabs(a.b - b.b) < 1e-5F &&
           std::fabs(a.a - b.a) < 1e-5F;
}

// Coroutines run on m_Host, whose done flag and doneTime tell when one has finished. A test that
// waits for several in a row sets done back to false before the next, since a flag left true would
// end its waiting at once.
class FlashFadeTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_Host = AddComponentOnNew<CoroutineHost>("Host");
    }

    // A tint gets its own object and renderer, and entry i of the array holds tint i, so a test
    // can address a renderer by the position of its tint.
    Ref<Renderers> MakeRenderers(std::initializer_list<E::Color> tints)
    {
        Ref<Renderers> renderers;
        Script([&] {
            renderers = Renderers::New(static_cast<int32_t>(tints.size()));
            int32_t i = 0;
            for (const E::Color& tint : tints)
            {
                Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Sprite" + std::to_string(i)));
                Ref<E::SpriteRenderer> renderer = holder->AddComponent<E::SpriteRenderer>();
                renderer->set_color(tint);
                (*renderers)[i++] = renderer;
            }
        });
        return renderers;
    }

    static E::Color ColorOf(const Ref<Renderers>& renderers, int32_t i)
    {
        E::Color color{};
        Script([&] { color = (*renderers)[i]->get_color(); });
        return color;
    }
    static bool EnabledOf(const Ref<Renderers>& renderers, int32_t i)
    {
        bool enabled = false;
        Script([&] { enabled = (*renderers)[i]->get_enabled(); });
        return enabled;
    }

    // The coroutine runs up to its first wait inside this call, so its first change can be checked
    // before a frame is stepped.
    void RunOnHost(Durnex::Enumerator coroutine)
    {
        Script([&] { m_Host->Run(coroutine); });
    }

    // The alpha of the first renderer at the start and after every frame, until the host saw the end.
    std::vector<std::pair<float, float>> TraceAlpha(const Ref<Renderers>& renderers, float seconds)
    {
        std::vector<std::pair<float, float>> trace;
        const double start = Now();
        trace.push_back({0.0F, ColorOf(renderers, 0).a});
        // The time limit ends the loop if the coroutine never finishes; the test then fails on its
        // own check of done.
        while (!m_Host->done && Now() - start < seconds)
        {
            Frame();
            trace.push_back({static_cast<float>(Now() - start), ColorOf(renderers, 0).a});
        }
        return trace;
    }

    Ref<CoroutineHost> m_Host;
};

// The times at which the traced value changed, with the new value.
std::vector<std::pair<float, float>> Changes(const std::vector<std::pair<float, float>>& trace)
{
    // Needs at least one entry, which TraceAlpha supplies by recording the start. Values of 0.5,
    // 0.5, 1, 1, 0.5 become three entries, 0.5, 1 and 0.5, with the times at which they first
    // appeared.
    std::vector<std::pair<float, float>> changes{trace.front()};
    // An exact comparison is enough, because an alpha that nobody writes reads back the same from
    // frame to frame.
    for (size_t i = 1; i < trace.size(); ++i)
        if (trace[i].second != changes.back().second)
            changes.push_back(trace[i]);
    return changes;
}

TEST_F(FlashFadeTest, BlinkByAlphaAlternatesHalfAndFullEveryIntervalThenEnds)
{
    Ref<Renderers> renderers = MakeRenderers({E::Color{0.2F, 0.4F, 0.6F, 1.0F}});
    // Two blinks take 2 * (0.1 + 0.1) = 0.4 s. Full alpha is back for good at 0.3 s, but the
    // coroutine waits out one more interval before it ends.
    RunOnHost(SpriteBlink::Blink(renderers, 2, false, 0.1F));
    const double started = Now();
    const auto changes = Changes(TraceAlpha(renderers, 1.0F));
    const std::vector<float> expectedTimes{0.0F, 0.1F, 0.2F, 0.3F};
    const std::vector<float> expectedAlphas{0.5F, 1.0F, 0.5F, 1.0F};
    // The loop uses one index for three lists, so their lengths must agree first.
    ASSERT_EQ(changes.size(), expectedTimes.size());
    for (size_t i = 0; i < changes.size(); ++i)
    {
        EXPECT_NEAR(changes[i].first, expectedTimes[i], 0.021F) << i;
        EXPECT_FLOAT_EQ(changes[i].second, expectedAlphas[i]) << i;
    }
    ASSERT_TRUE(m_Host->done);
    EXPECT_NEAR(m_Host->doneTime - started, 0.4, 0.021);
    const E::Color color = ColorOf(renderers, 0);
    EXPECT_TRUE(Near(color, E::Color{0.2F, 0.4F, 0.6F, 1.0F})) << "its own r, g, b are kept";
}

TEST_F(FlashFadeTest, BlinkByHidingAndBlinkToAnAlphaKeepEachTint)
{
    Ref<Renderers> renderers = MakeRenderers({E::Color{1, 0, 0, 1}, E::Color{0, 1, 0, 1}});
    // One blink hides for 0.1 s and then shows for 0.1 s. At 0.12 s both renderers are back, and
    // at 0.26 s the coroutine is past its 0.2 s.
    RunOnHost(SpriteBlink::Blink(renderers, 1, true, 0.1F));
    EXPECT_FALSE(EnabledOf(renderers, 0));
    EXPECT_FALSE(EnabledOf(renderers, 1));
    EXPECT_FLOAT_EQ(ColorOf(renderers, 0).a, 1.0F) << "hiding leaves the colour";
    Run(0.12F);
    EXPECT_TRUE(EnabledOf(renderers, 0));
    EXPECT_TRUE(EnabledOf(renderers, 1));
    Run(0.14F);
    ASSERT_TRUE(m_Host->done);

    m_Host->done = false;
    // The interval comes before the alpha here: 0.1 s at an alpha of 0.25. Red and green must both
    // survive, which a colour copied from the first renderer to the second would break.
    RunOnHost(SpriteBlink::BlinkAlpha(renderers, 1, 0.1F, 0.25F));
    EXPECT_TRUE(Near(ColorOf(renderers, 0), E::Color{1, 0, 0, 0.25F}));
    EXPECT_TRUE(Near(ColorOf(renderers, 1), E::Color{0, 1, 0, 0.25F}));
    Run(0.12F);
    EXPECT_TRUE(Near(ColorOf(renderers, 1), E::Color{0, 1, 0, 1.0F}));
}

TEST_F(FlashFadeTest, FlashColorEndsShownAndWhiteEvenForARendererHiddenBefore)
{
    Ref<Renderers> renderers = MakeRenderers({E::Color{0.5F, 0.5F, 0.5F, 1}, E::Color{0.1F, 0.2F, 0.3F, 1}});
    // Hidden beforehand to show that the flash does not restore the earlier state but leaves the
    // renderer visible.
    Script([&] { (*renderers)[1]->set_enabled(false); });
    const E::Color red{1, 0, 0, 1};
    RunOnHost(SpriteBlink::FlashColor(renderers, 2, true, 0.05F, red));
    EXPECT_TRUE(EnabledOf(renderers, 1));
    EXPECT_TRUE(Near(ColorOf(renderers, 0), red));
    // Just past the first interval of 0.05 s. Two flashes take 4 * 0.05 = 0.2 s, so the 0.3 s run
    // afterwards lead well beyond the end.
    Run(0.06F);
    EXPECT_FALSE(EnabledOf(renderers, 0)) << "hidden between flashes";
    EXPECT_TRUE(Near(ColorOf(renderers, 0), E::Color{1, 1, 1, 1}));
    Run(0.3F);
    ASSERT_TRUE(m_Host->done);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(EnabledOf(renderers, i)) << i;
        // Unlike Blink and BlinkAlpha, this flash does not give the tints back: both renderers end
        // white whatever they were before.
        EXPECT_TRUE(Near(ColorOf(renderers, i), E::Color{1, 1, 1, 1})) << i;
    }
}

TEST_F(FlashFadeTest, ACountOfZeroEndsAtOnceWithoutTouchingTheRenderers)
{
    const E::Color tint{0.3F, 0.6F, 0.9F, 0.7F};
    // Stored as functions because a coroutine is bound to the renderers it was made for, and each
    // round makes new ones.
    const std::map<std::string, std::function<Durnex::Enumerator(Ref<Renderers>)>> blinks{
        {"Blink", [](Ref<Renderers> r) { return SpriteBlink::Blink(r, 0, true, 0.1F); }},
        {"BlinkAlpha", [](Ref<Renderers> r) { return SpriteBlink::BlinkAlpha(r, 0, 0.1F, 0.2F); }},
        {"FlashColor", [](Ref<Renderers> r) { return SpriteBlink::FlashColor(r, 0, true, 0.1F, E::Color{1, 0, 0, 1}); }},
    };
    for (const auto& [name, blink] : blinks)
    {
        SCOPED_TRACE(name);
        Ref<Renderers> renderers = MakeRenderers({tint});
        // Hidden and with an alpha of 0.7, so that even a closing step that showed the renderer or
        // reset its alpha would be noticed.
        Script([&] { (*renderers)[0]->set_enabled(false); });
        m_Host->done = false;
        RunOnHost(blink(renderers));
        Frame();
        EXPECT_TRUE(m_Host->done);
        EXPECT_TRUE(Near(ColorOf(renderers, 0), tint));
        EXPECT_FALSE(EnabledOf(renderers, 0));
    }
}

TEST_F(FlashFadeTest, ASmoothFadeEndsExactlyOnItsTargetUnlessTheLastStepIsKept)
{
    for (const bool keepLastStep : {false, true})
    {
        SCOPED_TRACE(keepLastStep);
        Ref<Renderers> renderers = MakeRenderers({E::Color{0.2F, 0.3F, 0.4F, 0.0F}});
        m_Host->done = false;
        const double started = Now();
        // True as the second argument keeps the last computed step and false sets the exact
        // target. The flag of FadeAll has the opposite sense: there true snaps to the target.
        RunOnHost(SpriteFader::FadeOne((*renderers)[0], keepLastStep, int32_t{SpriteFader::kSmooth}, 1.0F, 0.25F));
        std::vector<float> alphas;
        while (!m_Host->done && Now() - started < 1.0)
        {
            // Read before the frame is stepped, so alphas[0] is what the starting call left, and
            // that call has already made one step of 0.02 s.
            alphas.push_back(ColorOf(renderers, 0).a);
            Frame();
        }
        ASSERT_TRUE(m_Host->done);
        EXPECT_NEAR(Now() - started, 0.26, 0.03) << "0.25 s plus the step that finds it done";
        // Eased: the first step of 0.02 / 0.25 moves less than a linear one would.
        ASSERT_GE(alphas.size(), 3U);
        EXPECT_LT(alphas[0], 0.08F);
        // The progress p = 0.08 goes through p * p * (3 - 2 * p): 0.0064 * 2.84 is about 0.018,
        // against 0.08 for a linear fade.
        EXPECT_NEAR(alphas[0], 0.08F * 0.08F * (3.0F - 0.16F), 1e-4F);
        const E::Color end = ColorOf(renderers, 0);
        EXPECT_FLOAT_EQ(end.r, 0.2F);
        EXPECT_FLOAT_EQ(end.b, 0.4F);
        if (keepLastStep)
        {
            // Twelve steps reach a progress of 0.96 and the thirteenth 1.04, which is not clamped:
            // 1.04 * 1.04 * (3 - 2.08) is about 0.995.
            EXPECT_LT(end.a, 1.0F) << "the smoothstep of a progress past 1 stops short";
            EXPECT_GT(end.a, 0.9F);
        }
        else
        {
            EXPECT_EQ(end.a, 1.0F);
        }
    }
}

TEST_F(FlashFadeTest, AFadeAskedToEaseWithTrueUsesTheSmoothCurve)
{
    Ref<Renderers> eased = MakeRenderers({E::Color{1, 1, 1, 0}});
    Ref<Renderers> linear = MakeRenderers({E::Color{1, 1, 1, 0}});
    Script([&] {
        Durnex::Enumerator a = SpriteFader::FadeOne((*eased)[0], true, true, 1.0F, 0.2F);
        Durnex::Enumerator b = SpriteFader::FadeOne((*linear)[0], true, false, 1.0F, 0.2F);
        // The two fades run side by side on one host and are judged by their first step alone, so
        // the done flag plays no part.
        m_Host->StartCoroutine(Ref<System::Object>(a.Object()));
        m_Host->StartCoroutine(Ref<System::Object>(b.Object()));
    });
    // The first step has a progress of 0.02 / 0.2 = 0.1, which stays 0.1 on the line and becomes
    // 0.01 * 2.8 = 0.028 on the smooth curve.
    EXPECT_NEAR(ColorOf(linear, 0).a, 0.1F, 1e-5F);
    EXPECT_NEAR(ColorOf(eased, 0).a, 0.1F * 0.1F * 2.8F, 1e-5F) << "true is easing 1, not a value that leaves the alpha";
}

TEST_F(FlashFadeTest, FadeAllKeepsEveryTintAndSnapsOnlyWhenAsked)
{
    for (const bool snap : {true, false})
    {
        SCOPED_TRACE(snap);
        Ref<Renderers> renderers = MakeRenderers({E::Color{1, 0, 0, 1}, E::Color{0, 0, 1, 0.5F}});
        m_Host->done = false;
        RunOnHost(SpriteFader::FadeAll(renderers, snap, int32_t{SpriteFader::kSmooth}, 0.0F, 0.1F));
        Run(0.3F);
        ASSERT_TRUE(m_Host->done);
        const E::Color first = ColorOf(renderers, 0);
        const E::Color second = ColorOf(renderers, 1);
        // The alpha is set to 0 on both sides so that only the tint is compared; the alpha has its
        // own checks below.
        EXPECT_TRUE(Near(E::Color{first.r, first.g, first.b, 0}, E::Color{1, 0, 0, 0}));
        EXPECT_TRUE(Near(E::Color{second.r, second.g, second.b, 0}, E::Color{0, 0, 1, 0}));
        if (snap)
        {
            EXPECT_EQ(first.a, 0.0F);
            EXPECT_EQ(second.a, 0.0F);
        }
        else
        {
            // A last step at a progress of 1.2 gives 1.44 * 0.6 = 0.864, so an alpha of 1 on its
            // way to 0 stops near 0.136, inside these bounds.
            EXPECT_GT(first.a, 0.0F) << "the smoothstep's last step stays";
            EXPECT_LT(first.a, 0.2F);
        }
    }

    Ref<Renderers> untouched = MakeRenderers({E::Color{1, 1, 1, 0.6F}});
    m_Host->done = false;
    // The coroutine still comes to its end with such an easing. Snapping is off, so a closing
    // write of the target cannot hide what the steps did.
    RunOnHost(SpriteFader::FadeAll(untouched, false, int32_t{7}, 0.0F, 0.1F));
    Run(0.3F);
    EXPECT_TRUE(m_Host->done);
    EXPECT_FLOAT_EQ(ColorOf(untouched, 0).a, 0.6F) << "an easing without a curve leaves the alpha";
}

TEST_F(FlashFadeTest, ALinearFadeOfNoDurationReachesItsTargetAtOnce)
{
    Ref<Renderers> renderers = MakeRenderers({E::Color{1, 1, 1, 1}});
    // The last step is kept, so the 0.25 must come from the fade's own step and not from a final
    // snap. A duration of 0 counts as complete within the starting call.
    RunOnHost(SpriteFader::FadeOne((*renderers)[0], true, int32_t{SpriteFader::kLinear}, 0.25F, 0.0F));
    EXPECT_FLOAT_EQ(ColorOf(renderers, 0).a, 0.25F);
    Frame();
    EXPECT_TRUE(m_Host->done);
}

TEST_F(FlashFadeTest, SmoothLerpClampsItsFactor)
{
    struct Case
    {
        float t;
        float expected;
    };
    // For 0.25 the curve gives 0.0625 * 2.5 = 0.15625 and the result is 2.625. The factors -1 and
    // 3 give the ends 2 and 6, unlike the progress of a fade, which may run past 1.
    for (const Case& c : {Case{-1.0F, 2.0F}, Case{0.0F, 2.0F}, Case{0.5F, 4.0F}, Case{0.25F, 2.0F + 4.0F * 0.15625F},
                          Case{1.0F, 6.0F}, Case{3.0F, 6.0F}})
        EXPECT_FLOAT_EQ(SpriteFader::SmoothLerp(2.0F, 6.0F, c.t), c.expected) << c.t;
}

TEST_F(FlashFadeTest, HighBiasedRangesFavourTheTopAndAnEmptyFloatRangeGivesItsMinimum)
{
    Script([&] {
        // A fixed seed repeats the same draws from run to run, so the statistical checks below do
        // not fail now and then.
        E::Random::set_seed(7);
        // Equal and reversed bounds both count as empty. For 5 and 1 the answer is the first
        // argument, 5, and not the smaller number.
        for (const auto& [min, max] : {std::pair{2.0F, 2.0F}, std::pair{5.0F, 1.0F}, std::pair{-1.0F, -3.0F}})
            EXPECT_EQ(RandomUtil::HighBiasedRange(min, max), min) << min << " " << max;
        double sum = 0.0;
        for (int i = 0; i < 2000; ++i)
        {
            const float value = RandomUtil::HighBiasedRange(0.0F, 1.0F);
            ASSERT_GE(value, 0.0F);
            ASSERT_LE(value, 1.0F);
            sum += value;
        }
        // The larger of two uniform draws averages 2/3.
        EXPECT_NEAR(sum / 2000.0, 2.0 / 3.0, 0.03);
        // The upper bound is exclusive for integers: 0 to 1 can only give 0, and 0 to 3 gives 0, 1
        // and 2, hence the three entries in the map. An empty range gives its minimum here as
        // well.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(RandomUtil::HighBiasedRangeInt(0, 1), 0);
        std::map<int32_t, int> counts;
        for (int i = 0; i < 3000; ++i)
            ++counts[RandomUtil::HighBiasedRangeInt(0, 3)];
        EXPECT_EQ(counts.size(), 3U);
        EXPECT_GT(counts[2], counts[1]);
        EXPECT_GT(counts[1], counts[0]);
        EXPECT_EQ(RandomUtil::HighBiasedRangeInt(4, 4), 4);
    });
}

// ---- Material flashes ----------------------------------------------------------------------
class MaterialFlashTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Made only after the base set-up has run, which is why the member is an optional and not
        // built together with the fixture.
        m_Tint.emplace();
        // The scope checks what it makes; a failure there stops the set-up.
        ASSERT_FALSE(HasFailure());
        m_Shader = m_Tint->Shader();
    }
    void TearDown() override
    {
        // The scene goes first, since its materials still use the shader that m_Tint holds.
        DestroyScene();
        // Freed before the engine's memory goes down with it.
        m_Tint.reset();
        GameSceneFixture::TearDown();
    }

    // A target with a "Graphics" child turned by 30 degrees and a 2-wide box.
    Ref<E::Transform> MakeTarget()
    {
        // The box and the scale are on the target itself and the turn is on the child, so a test
        // can tell from which of the two a flash took a value. With the scale the box is 2 * 1.5 =
        // 3 wide.
        Ref<E::Transform> target;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Target"));
            holder->get_transform()->set_position(E::Vector3{4, 1, 0});
            holder->get_transform()->set_localScale(E::Vector3{1.5F, 1, 1});
            holder->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{2, 1});
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(holder->get_transform(), false);
            graphics->get_transform()->set_localRotation(E::Quaternion::FromEulerDegrees(E::Vector3{0, 0, 30}));
            target = holder->get_transform();
        });
        return target;
    }

    // The display object: a renderer and the collider the flash removes; the
    // flash is added inactive and set up as a scene would store it.
    template<class Flash>
    Ref<Flash> MakeFlash(Ref<E::Transform> target, Ref<System::Type> colliderType)
    {
        // The object stays inactive while it is put together, so target and length are set before
        // the flash wakes and prepares itself. The collider type is passed in because the overlay
        // removes a sphere collider and the area flash a mesh collider.
        Ref<Flash> flash;
        Script([&] {
            Ref<E::GameObject> display = Durnex::New<E::GameObject>(S("Display"));
            display->SetActive(false);
            display->AddComponent<E::MeshRenderer>();
            display->AddComponent(colliderType);
            flash = display->AddComponent<Flash>();
            flash->target = target;
            flash->set_Length(3.0F);
            display->SetActive(true);
        });
        return flash;
    }

    // Reads the colour from the renderer's material and not from the fields of the flash, so a
    // colour that was worked out but never applied fails the check.
    static E::Color MaterialColor(const Ref<MaterialFlash>& flash)
    {
        E::Color color{};
        Script([&] {
            color = Durnex::Cast<E::Renderer>(flash->get_ownerGameObject()->get_renderer())->get_material()->get_primaryColor();
        });
        return color;
    }
    static ::Shader* ShaderOf(const Ref<MaterialFlash>& flash)
    {
        ::Material* material = nullptr;
        Script([&] {
            material = Native<::Material>(Durnex::Cast<E::Renderer>(flash->get_ownerGameObject()->get_renderer())->get_material());
        });
        // A renderer without a material gives null, which fails the comparison in the test instead
        // of crashing it.
        return material != nullptr ? material->GetShader() : nullptr;
    }

    // m_Shader is taken from this scope and is to be used only while the scope is alive.
    std::optional<FlashTintShaderScope> m_Tint;
    ::Shader* m_Shader = nullptr;
};

TEST_F(MaterialFlashTest, AnOverlayTakesTheTintShaderSitsOnTheGraphicsAndFlashesForItsDuration)
{
    Ref<E::Transform> target = MakeTarget();
    Ref<OverlayFlash> flash = MakeFlash<OverlayFlash>(target, Durnex::TypeOf<E::SphereCollider>());
    EXPECT_FLOAT_EQ(flash->normalColor.a, 0.0F);
    flash->normalColor = E::Color{0.0F, 0.0F, 1.0F, 0.8F};
    // Prepare ran on waking with the default rest colour; run it on this one as the scene's would.
    Script([&] { flash->Prepare(); });
    // Prepare writes the reduced alpha back into normalColor itself, 0.8 becoming 0.4, and the
    // material then shows that value at rest.
    EXPECT_FLOAT_EQ(flash->normalColor.a, 0.4F);
    // The removal of a component takes effect at the end of a frame, so the missing collider can
    // be checked only after one.
    Frame();

    Script([&] {
        Ref<E::GameObject> display = flash->get_ownerGameObject();
        EXPECT_EQ(Durnex::StringToUtf8(display->get_name()), GameNames::kFlashOverlayName);
        EXPECT_FALSE(static_cast<bool>(display->GetComponent<E::SphereCollider>())) << "its sphere collider is gone";
        EXPECT_TRUE(E::Object::op_Equality(flash->get_transform()->get_parentTransform(),
                                           target->FindByName(S(GameNames::kGraphicsChild))));
        const E::Vector3 local = flash->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(local.x, 0.0F);
        EXPECT_FLOAT_EQ(local.y, 0.0F);
    });
    EXPECT_EQ(ShaderOf(flash), m_Shader);
    EXPECT_TRUE(Near(MaterialColor(flash), E::Color{0, 0, 1, 0.4F}));

    Script([&] { flash->Trigger(); });
    EXPECT_TRUE(Near(MaterialColor(flash), E::Color{0, 1, 1, 0.1F}));
    // The first flash starts at 0 s and the second at 0.06 s. The last check shows that a flash is
    // over 0.12 s after its start, so still being lit at 0.12 s proves that the first timer no
    // longer counts.
    Run(0.06F);
    // A second flash restarts the timer.
    Script([&] { flash->Flash(); });
    Run(0.06F);
    EXPECT_TRUE(Near(MaterialColor(flash), E::Color{0, 1, 1, 0.1F})) << "0.06 s after the second flash";
    Run(0.06F);
    EXPECT_TRUE(Near(MaterialColor(flash), E::Color{0, 0, 1, 0.4F}));
}

TEST_F(MaterialFlashTest, AnAreaFlashStretchesBesideTheTargetsBoxAndTakesItsTurn)
{
    Ref<E::Transform> target = MakeTarget();
    Ref<AreaFlash> flash = MakeFlash<AreaFlash>(target, Durnex::TypeOf<E::MeshCollider>());
    // Set after the flash has woken; the height of the quad must still follow it by the next
    // frame.
    flash->set_Thickness(0.5F);
    Frame();
    Script([&] {
        EXPECT_FALSE(static_cast<bool>(flash->get_ownerGameObject()->GetComponent<E::MeshCollider>()));
        // No trigger yet: the quad starts at the target's centre.
        const E::Vector3 scale = flash->get_transform()->get_localScale();
        EXPECT_FLOAT_EQ(scale.x, 3.0F);
        EXPECT_FLOAT_EQ(scale.y, 0.5F);
        // The quad is centred on its position, so it is shifted by half its length: 3 / 2 = 1.5
        // while the collider width is still 0.
        EXPECT_FLOAT_EQ(flash->get_transform()->get_localPosition().x, 1.5F);
        // The 30 degrees are those of the graphics child; the target itself is not turned.
        EXPECT_NEAR(flash->get_transform()->get_eulerDegrees().z, 30.0F, 1e-3F);
        flash->Trigger();
        EXPECT_FLOAT_EQ(flash->colliderWidth, 3.0F) << "box width 2 times the target's x scale 1.5";
        // Trigger has measured the box by now, so laying the quad out again adds half the box's
        // width to half the quad's length: 1.5 + 1.5 = 3.
        flash->SetupQuad(flash->get_ownerGameObject(), 3.0F);
        EXPECT_FLOAT_EQ(flash->get_transform()->get_localPosition().x, 3.0F);
    });
    EXPECT_EQ(ShaderOf(flash), m_Shader);
    EXPECT_TRUE(Near(MaterialColor(flash), flash->flashColor));
}

TEST_F(MaterialFlashTest, AnAreaFlashWithoutATargetBoxFailsWithANullReference)
{
    Ref<E::Transform> target;
    Script([&] { target = Durnex::New<E::GameObject>(S("Bare"))->get_transform(); });
    Ref<AreaFlash> flash;
    // Built without MakeFlash on an active object, so the component wakes before it has a target.
    // The target given afterwards has no box collider whose width Trigger could measure.
    Script([&] { flash = Durnex::New<E::GameObject>(S("Display"))->AddComponent<AreaFlash>(); });
    flash->target = target;
    System::Exception* raised = Raised([&] { flash->Trigger(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ClassName(Durnex::ObjectClass(raised)), std::string("NullReferenceException"));
}
} // namespace
} // namespace GameTest::FlashFadeTests
