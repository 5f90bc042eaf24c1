// Moving a canvas of 5,000 elements against changing one of its elements,
// each followed by the canvas update: the move only refreshes the elements'
// matrices and rectangles, the change rebuilds every batch. "ratio" is the
// move over the change.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
// Times two workloads on one shared world-space canvas and reports them side by side. The engine
// has to be started before the scene exists, because the scene creates engine objects and runs a
// first batch update. Engine and scene then live in statics, so repeated calls of the benchmark
// function reuse them and only the two timed lambdas do work again.
const int kCanvasMoveElements = 5000;

void StartCanvasMoveEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    // Set before the work, so the start sequence is entered once per process.
    started = true;
    RuntimeInitialize();
    EditorExtension::RegisterClassCallbacks();
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    Material::RegisterClassCallbacks();
    RectTransform::RegisterClassCallbacks();
    CanvasGroup::RegisterClassCallbacks();
    CanvasRenderer::RegisterClassCallbacks();
    Canvas::RegisterClassCallbacks();
    // The calls above hand over callbacks, as Canvas does with AddClassCallbacks. Canvas registers
    // its message handlers in its class init, so the handler tables are built last, after the
    // inits.
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
}

// The class id comes from T itself, which is what makes the unchecked downcast below valid.
template<class T>
T& CanvasMoveMake()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}

RectTransform& CanvasMoveRect(Transform* parent)
{
    GameObject& gameObject = CanvasMoveMake<GameObject>();
    RectTransform& rect = CanvasMoveMake<RectTransform>();
    // The rect goes on before activation, so the object already has its transform when it becomes
    // active.
    gameObject.AddComponentInternal(&rect);
    gameObject.Activate();
    if (parent != nullptr)
        rect.SetParent(parent, kLocalPositionStays);
    return rect;
}

// A world canvas with a panel of quads in rows, all of one material.
struct CanvasMoveScene
{
    Canvas* canvas = nullptr;
    std::vector<CanvasRenderer*> renderers;

    CanvasMoveScene()
    {
        RectTransform& root = CanvasMoveRect(nullptr);
        canvas = &CanvasMoveMake<Canvas>();
        // Set before the canvas is attached: a world-space canvas skips the screen fit and,
        // whatever its pixel-perfect setting, takes over plain moves for its elements.
        canvas->SetRenderMode(Canvas::kRenderModeWorldSpace);
        root.GetGameObject().AddComponentInternal(canvas);
        Material* material = Material::CreateFromCode();
        for (int i = 0; i < kCanvasMoveElements; ++i)
        {
            RectTransform& rect = CanvasMoveRect(&root);
            // 100 quads to a row, 20 units apart: element 2500 lands at (0, 500), the last one,
            // 4999, at (1980, 980). Quads are 18 wide and high, so neighbours stay 2 units apart.
            rect.SetAnchoredPosition(Vector2f(static_cast<float>(i % 100) * 20.0F, static_cast<float>(i / 100) * 20.0F));
            CanvasRenderer& renderer = CanvasMoveMake<CanvasRenderer>();
            rect.GetGameObject().AddComponentInternal(&renderer);
            UIVertex quad[4];
            const Vector2f corners[4] = {{0, 0}, {0, 18}, {18, 18}, {18, 0}};
            for (int v = 0; v < 4; ++v)
                quad[v].position = Vector3f(corners[v].x, corners[v].y, 0.0F);
            renderer.SetVertices(quad, 4);
            renderer.SetMaterial(material, nullptr);
            renderers.push_back(&renderer);
        }
        // Does the first element rebuild and batch build here, so that neither falls into the
        // timed passes.
        canvas->UpdateBatches();
    }
};

void BM_MoveCanvasOf5000VsChangeOneElement(benchmark::State& state)
{
    StartCanvasMoveEngineOnce();
    static CanvasMoveScene scene;
    Transform& canvasTransform = *scene.canvas->GetGameObject().GetTransform();
    Transform& elementTransform = *scene.renderers[kCanvasMoveElements / 2]->GetGameObject().GetTransform();
    // Shared by both lambdas and raised before each use, so within a run no pass sets the position
    // it set before.
    float step = 0.0F;
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            step += 1.0F;
            canvasTransform.SetPosition(Vector3f(step, 0.0F, 0.0F));
            benchmark::DoNotOptimize(scene.canvas->UpdateBatches());
        },
        [&] {
            step += 1.0F;
            // A local move shifts the element against its canvas, so its canvas-space geometry
            // changes, unlike when the whole canvas moves.
            elementTransform.SetLocalPosition(Vector3f(step, 0.0F, 0.0F));
            benchmark::DoNotOptimize(scene.canvas->UpdateBatches());
        });
    TestSupport::ReportAgainstBaseline(state, times, 1.0, 1e6, "move_canvas_us", "change_element_us");
}
// With manual time the library reports the seconds given to the state instead of its own clock,
// which would count both workloads together.
BENCHMARK(BM_MoveCanvasOf5000VsChangeOneElement)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
