#pragma once
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

struct NativeEvent;
class GfxDevice;

// One nested area of the clip stack.
struct GUIClipEntry
{
    // The visible part in screen coordinates (before the GUI matrix),
    // clipped to the parent's.
    Rectf physicalRect;
    // The rectangle as pushed, in the parent's local coordinates.
    Rectf screenRect;
    // Offset of the local origin, the shift from clipping at the top or
    // left included.
    Vector2f scrollOffset;
    // This entry's and every entry's below it.
    Vector2f globalScrollOffset;
    // Subtracted from the physical position when drawing.
    Vector2f renderOffset;
};

// The stack of groups, scroll views and windows an OnGUI pass is inside.
// Each change rewrites the event's mouse position and delta into the
// innermost area's local coordinates, decides whether the mouse is inside
// its visible part and, for a repaint, loads the device transform and the
// clipping shaders' clip-texture matrix. Main thread only.
class GUIClipState
{
public:
    GUIClipState();

    // Root entry and identity matrix, from the event's mouse.
    void BeginOnGUI(NativeEvent& event);
    // Checks the balance (used and ignored events excepted), removes the
    // innermost entry and gives the event its screen mouse back.
    void EndOnGUI(NativeEvent& event);
    void Push(NativeEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    // The root is never popped.
    void Pop(NativeEvent& event);
    // A singular matrix is refused with a logged error.
    void SetMatrix(NativeEvent& event, const Matrix4x4f& matrix);
    // Empties the stack, root included.
    void Clear() { m_Stack.ResizeUninitialized(0); }
    // Clear after an exception in OnGUI, and the event gets its screen mouse
    // back as at the end of a pass: a pass that raised inside an area must
    // not leave the mouse in that area's coordinates for the receivers after it.
    void Clear(NativeEvent& event);
    // Clear, and the stack's storage given back.
    void ReleaseStorage() { m_Stack.Clear(); }
    // Through the inverse matrix into the innermost area; (0, 0) when empty.
    Vector2f AbsoluteToLocal(const Vector2f& position) const;
    void Apply(NativeEvent& event, const GUIClipEntry& entry);

    int GetCount() const { return static_cast<int>(m_Stack.Size()); }
    const GUIClipEntry& GetTop() const { return m_Stack.Back(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    // -1 when the mouse is inside the visible part of the innermost area.
    int GetMouseInside() const { return m_MouseInside; }

private:
    DynamicArray<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    // The common case, projected without arithmetic.
    bool m_MatrixIsIdentity = true;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    int m_MouseInside = 0;
};

// An orthographic projection over the given edges (near -1, far 100), times
// `matrix`, shifted by the device's half-texel offset; identity view.
void LoadGUIProjection(GfxDevice& device, const Matrix4x4f& matrix, float left, float right, float bottom, float top);
// The matrix mapping the rectangle onto [0.0625, 0.9375] of the 16 x 16 clip
// texture, whose outer ring is transparent. A side of no size gets an
// infinite scale and an offset that puts every point outside.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);
// The same written into `out`.
void FillGUIClipTextureMatrix(const Rectf& rect, Matrix4x4f& out);
// Makes it the device's clip-texture matrix.
void SetGUIClipTextureMatrix(GfxDevice& device, const Rectf& rect);
