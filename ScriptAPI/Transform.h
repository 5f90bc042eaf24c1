#pragma once
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Matrix4x4.h"

namespace OrvelEngine
{
// The relative-to argument of a translation.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

class TransformChildEnumerator;

// OrvelEngine.Transform: position, rotation and scale in local and world
// space, the parent and children, and point and direction conversions.
class Transform : public Component
{
public:
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    Vector3 get_eulerDegrees();
    void set_eulerDegrees(Vector3 degrees);
    Vector3 get_rightAxis();
    Vector3 get_upAxis();
    Vector3 get_forwardAxis();

    void MoveBy(Vector3 translation, Space relativeTo);
    void MoveBy(Vector3 translation) { MoveBy(translation, Space::Self); }

    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 point);
    Vector3 TransformPoint(float x, float y, float z) { return TransformPoint(Vector3{x, y, z}); }
    Vector3 InverseTransformPoint(Vector3 point);

    Ref<Transform> get_parentTransform();
    // A rect transform warns first; every transform keeps its world pose.
    void set_parentTransform(Ref<Transform> parent);
    void SetParent(Ref<Transform> parent) { SetParent(parent, true); }
    void SetParent(Ref<Transform> parent, bool worldPositionStays);
    Ref<Transform> get_root();
    int32_t get_childCount();
    Ref<Transform> GetChild(int32_t index);
    void SetAsFirstSibling();
    bool IsChildOf(Ref<Transform> parent);
    Ref<Transform> Find(Ref<System::String> path);
    Ref<Transform> FindByName(Ref<System::String> path) { return Find(path); }

    Ref<TransformChildEnumerator> GetChildEnumerator();

    // The debug log's warning with a context object, installed by the
    // Debug class; the rect transform's parent setter warns through it.
    typedef void (*WarningWriter)(Ref<System::String> message, Ref<Object> context);
    static void SetWarningWriter(WarningWriter writer);
    static constexpr const char* kRectTransformParentWarning =
        "A RectTransform's parent was set through the parent property, which keeps its world pose; "
        "SetParent(parent, false) keeps its local layout instead.";

    // The script calls behind the parent property.
    Ref<Transform> get_parentInternal();
    void set_parentInternal(Ref<Transform> parent);
};

// Enumerates a transform's children in index order, reading the child
// count afresh at every step.
class TransformChildEnumerator : public System::Object
{
public:
    Ref<Transform> outer;
    int32_t currentIndex;

    void ctor(Ref<Transform> transform)
    {
        outer = transform;
        currentIndex = -1;
    }
    bool MoveNext();
    Ref<Transform> get_Current();
    void Reset() { currentIndex = -1; }
};

void RegisterTransformTypes(Durnex::Image* image);
void DescribeTransformClass(Durnex::ClassBuilder<Transform>& builder);
// After Transform is built.
void RegisterTransformChildEnumeratorClass(Durnex::Image* image);
} // namespace OrvelEngine
