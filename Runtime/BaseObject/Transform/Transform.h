#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/LazyRef.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"

class GameObject;

// Scale classification of a transform or a chain of transforms.
enum TransformType : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};

// Bits sent as the argument of "OnTransformChanged".
enum TransformChangeMask : int32_t
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    // Moved by animation inside the physics step.
    kMovedByAnimationInPhysicsStep = 0x10,
    kParentChanged = 0x20,
    kAwakeAfterLoadChanged = 0x40,
    kSiblingOrderChanged = 0x80,
    kInheritedChange = 0x100,
    kPositionRotationScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged,
};

// Flags of Transform::SetParent.
enum SetParentFlags : int32_t
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
    kDisableTransformMessage = 8,
};

// Position, rotation and scale relative to the father, and the links of the
// scene tree. World values are computed up the father chain on demand; the
// local-to-world matrix is cached per transform until its subtree changes.
class Transform : public Component
{
    ORVEL_OBJECT_CLASS(Transform, Component, 4)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef DynamicArray<LazyRef<Transform>> TransformList;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    // Part of the check, also run before a load's check wakes a component
    // above this transform: a father chain that loops (damaged data) is
    // opened where the walk to the root closes it, so every walk up ends.
    void OpenFatherLoop();
    void ResetToDefaults() override;
    uint32_t GetMessageInterestMask() override;
    void OnMessageInterestChanged(uint32_t newMask) override;

    // Shared with RectTransform.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Local values.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    Vector3f GetLocalEulerAngles() const;
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // Animation writes: store and record pending bits, notify later.
    void SetLocalPositionIfChanged(const Vector3f& position);
    void SetLocalRotationIfChanged(const Quaternionf& rotation);
    void SetLocalScaleIfChanged(const Vector3f& scale);
    // The same without the comparison: the value is stored and its bit
    // recorded (a scale also reclassifies the scale). Inline: animation
    // writes hundreds per frame.
    void SetLocalPositionPending(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_PendingMask |= kPositionChanged;
        NotePendingWrite();
    }
    // Under a mirrored chain a rotation also changes what the scale looks like.
    void SetLocalRotationPending(const Quaternionf& rotation)
    {
        m_LocalRotation = rotation;
        m_PendingMask |= (m_CachedType & kOddNegativeScaleTransform) != 0 ? kRotationChanged | kScaleChanged : kRotationChanged;
        NotePendingWrite();
    }
    void SetLocalScalePending(const Vector3f& scale)
    {
        m_LocalScale = scale;
        m_PendingMask |= kScaleChanged;
        NotePendingWrite();
        UpdateLocalScaleType();
    }
    void SendPendingTransformChanges();
    // What SendPendingTransformChanges does, for a walk that sends nothing:
    // no transform it notifies has a listener of "OnTransformChanged" or a
    // father or sibling change pending. False, with nothing changed, when
    // one has or when a link on the walk is still unresolved. Resolves no
    // link and sends no message, so a job may run it on a hierarchy that no
    // other thread uses meanwhile.
    bool SendPendingTransformChangesUnheard();
    // Pending bits come from the animation writes and from transforms made
    // or taking over another; this counts the latter (from any thread). A
    // batch that sent its notices knows that none came since while it stays.
    static uint32_t GetPendingRaisedCount();

    // Notifications.
    void SendTransformChanged(int mask);
    void InvalidateCachedMatrices();
    // The message to this transform's game object, then depth first in
    // child order to every descendant's.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    // World-space reads.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    TransformType GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const;
    Vector3f GetLossyScale() const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale3x3() const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    Vector3f ComputePositionForLocalPoint(const Vector3f& worldTarget, const Vector3f& localPoint) const;
    const Matrix4x4f& GetLocalToWorldMatrix() const;
    TransformType CalculateLocalToWorldMatrix(Matrix4x4f& out) const;
    TransformType CalculateLocalMatrix(Matrix4x4f& out) const;
    TransformType CalculateWorldScaleMatrix(Matrix4x4f& out) const;
    TransformType CalculateWorldMatrixAndScaleDelta(Matrix4x4f& positionRotation, Matrix4x4f& residual,
                                                    float& uniformScale) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    // Combined type of the chain from this transform up.
    TransformType CombineTransformType() const;

    // World-space writes.
    void SetPosition(const Vector3f& position);
    void MoveLocalPointTo(const Vector3f& worldTarget, const Vector3f& localPoint);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Silent: no notification and no cache reset.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    // What SetPositionAndRotation does when nobody hears its notice: the
    // pose is stored and the cached matrices of this transform and those
    // below it go; nothing is sent. Inline for a root without children: the
    // physics passes write hundreds of those per step.
    void SetPositionAndRotationUnheard(const Vector3f& position, const Quaternionf& rotation)
    {
        if (m_Father.GetRawWord() != 0 || !m_Children.Empty())
        {
            SetPositionAndRotationWithoutNotification(position, rotation);
            InvalidateCachedMatrices();
            return;
        }
        StoreRootPose(position, rotation);
        m_CacheValid = 0;
    }
    void SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale);

    // Hierarchy.
    Transform* GetParent() const { return m_Father.Resolve(); }
    InstanceID GetParentInstanceID() const { return m_Father.GetInstanceID(); }
    int GetChildrenCount() const { return static_cast<int>(m_Children.Size()); }
    // Resolves the entry in place; null when it does not resolve.
    Transform* GetChild(int index) const { return m_Children[index].Resolve(); }
    // Raw access for code that builds or mends links itself.
    TransformList& GetChildrenInternal()
    {
        CountLinkWrite();
        return m_Children;
    }
    LazyRef<Transform>& GetParentLinkInternal()
    {
        CountLinkWrite();
        return m_Father;
    }
    bool SetParent(Transform* newFather, int flags = kWorldPositionStays);
    // Takes this transform out of its father's children; its own link keeps
    // naming the father (it is about to be destroyed, or detached for good).
    void RemoveFromParent(bool notify);
    // For a transform that is about to be freed: the transforms being told
    // right now that they left it (their link still names it) are linked to
    // `successor` instead, or left roots when it is null.
    static void RelinkTransformsLeaving(const Transform& father, Transform* successor);
    void SetAsFirstSibling();
    // False when a handler destroyed this transform.
    bool SendBeforeParentChanged();
    // After a walk sent to `child` (at `index` of `father`'s list): false when
    // the father did not live through it, else `index` moves to the next entry.
    static bool NextOnWalkAfterChild(const Transform& father, InstanceID fatherId, size_t& index,
                                     const Transform& child, InstanceID childId);
    // Position of `child` in m_Children, or GetChildrenCount() when absent.
    int FindChildSlot(const Transform* child) const;
    void RemoveChild(const Transform* child);
    // Every entry of `child` in m_Children, where damaged data listed it more than once.
    void RemoveEveryEntryOf(const Transform* child);
    Transform* FindByPath(const char* path);
    Transform& GetRoot();
    bool IsChildOf(const Transform& other) const;
    int GetDepth() const;
    // This transform replaces `source` on its game object: it takes the
    // source's interest flag, its place under the father (unless this one
    // already has a father) and its children; with `withValues` also its
    // local position, rotation and scale.
    void TakeOverFrom(Transform& source, bool withValues);
    // For read data only, before `source` is deleted: damaged data may name
    // `source` as a transform's father without `source` listing it, and a
    // walk up from below may already have turned that link into `source`'s
    // address. Every transform whose father link names `source`, by address
    // or by id, names this one instead, as the listed children do. A pass
    // over every live transform.
    void TakeOverUnlistedChildrenOf(const Transform& source);

    // Scale classification of the local scale: 0, 1, 2 or 6.
    TransformType GetLocalScaleType() const { return static_cast<TransformType>(m_ScaleType); }
    void UpdateLocalScaleType();
    // A hint for passes over many transforms: asks the cache ahead for what
    // the local-to-world matrix is computed from and kept in. Changes nothing.
    void PrefetchMatrixFields() const;
    // The same for what a change walk reads: the flags and the links.
    void PrefetchWalkFields() const;
    bool HasValidMatrixCache() const { return m_CacheValid != 0; }
    uint8_t GetPendingMask() const { return m_PendingMask; }
    bool HasChangeInterest() const { return m_InterestFlag != 0; }
    void SetChangeInterestInternal(uint8_t flag) { StoreChangeInterest(flag); }

    // A plain move changes position, rotation or scale only: no parent or
    // sibling order change and nothing from loading.
    static bool IsPlainMove(int mask) { return (mask & ~(kPositionRotationScaleChanged | kInheritedChange)) == 0; }
    // How a class takes part in plain moves. A class that takes over answers
    // Component::TakesOverPlainMovesBelow; a class that leaves them does, for
    // a plain move of an ancestor whose component took it over, nothing that
    // component has not done for it, so its handler need not be called.
    // Registered at class initialisation, before objects of it are made.
    enum PlainMoveRole
    {
        kTakesOverPlainMoves,
        kLeavesPlainMovesToAncestors,
    };
    // Registered once: class ids do not change between engine starts.
    static void RegisterPlainMoveClass(ClassID classId, PlainMoveRole role);
    // Counts the change walks started by SendTransformChanged: a mark one
    // handler leaves for another handler of the same walk names its walk.
    static uint32_t GetChangeWalkSerial();
    // How many transforms the change walks of this thread have entered (a
    // subtree or a way passed as known to hold nothing counts nothing): what
    // a walk costs, for the tests of how much work the walks do.
    static uint64_t GetChangeWalkEnterCount();
    // Whether the plain moves of this transform's ancestors are passed by
    // its game object's components (every component hearing changes leaves
    // them), and whether one of them may take over the moves below.
    bool LeavesPlainMovesToAncestors() const { return (m_PlainMoveKinds & kPlainMovesLeft) != 0; }

protected:
    enum PlainMoveKinds : uint8_t
    {
        kPlainMovesLeft = 1,
        kPlainMoveTakerHere = 2,
    };
    // Reads the game object's component classes again; run with every
    // message interest update (from GetMessageInterestMask).
    void RefreshPlainMoveKinds();

    // The local values, the flags and the links first, the cached matrix
    // after them: a change walk and a pass reading local matrices over many
    // transforms then meet the same cache lines.
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    mutable uint8_t m_CachedType;
    mutable uint8_t m_CacheValid;
    uint8_t m_PendingMask;
    uint8_t m_ScaleType;
    uint8_t m_InterestFlag;
    // kPlainMovesLeft and kPlainMoveTakerHere, from the game object's
    // component classes (RefreshPlainMoveKinds).
    uint8_t m_PlainMoveKinds;
    mutable LazyRef<Transform> m_Father;
    mutable TransformList m_Children;
    mutable Matrix4x4f m_CachedLocalToWorld;

private:
    // A root's world pose is its local pose; the rotation is kept unit length.
    void StoreRootPose(const Vector3f& position, const Quaternionf& rotation)
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
    }
    // A load runs a walk per transform, up to the root and down the subtree:
    // each walk skips what earlier ones found, as long as no link was added
    // or rewritten, no transform freed and (for the walk down) no matrix
    // cached since. These count those events.
    static void CountLinkWrite();
    static void CountCacheFill();
    static uint64_t LinkWriteCount();
    static uint64_t CacheFillCount();
    // InvalidateCachedMatrices, passing subtrees an earlier call of a load cleared.
    void InvalidateCachedMatricesOnLoad();
    // SendTransformChanged for an awake. A clone or an activation wakes every
    // transform of a hierarchy and each sends the change down its subtree;
    // subtrees an earlier awake left with nothing to hear or clear are
    // passed, and so are the levels of a way down with nothing but one such
    // subtree below each (a chain above a listener), as long as no link was
    // written, no listener added, no pending bit written and no matrix
    // cached since.
    void SendTransformChangedOnAwake(int mask);
    // The count of those events but the matrices (which CacheFillCount has).
    static uint64_t QuietSubtreeSpoilCount();
    // Makes the next pending write and the next matrix cached count.
    static void ArmQuietSubtreeSpoilers();
    void StoreChangeInterest(uint8_t flag);
    // Pending writes are many (animation) and count only while a walk memo
    // holds, at the cost of one flag read.
    static std::atomic<bool> s_PendingWriteSpoilsMemo;
    static void CountPendingWriteUnderMemo();
    static void NotePendingWrite()
    {
        if (s_PendingWriteSpoilsMemo.load(std::memory_order_relaxed))
            CountPendingWriteUnderMemo();
    }

    // The world matrix of a transform above the reach of the cache walk's
    // fixed stack; caches only this transform.
    void CalculateLocalToWorldMatrixDeep() const;

    // The walks down the hierarchy, from `origin` (see Transform.cpp).
    Transform* ChildOnWalkFrom(size_t index, const Transform& origin) const;
    // Every transform below this one, fathers before children, children in
    // order; `visit(child)` says whether to go below the child. The child
    // lists are read again at each step, as a visit may change them.
    template <class Visit>
    void WalkBelow(Visit&& visit);
    // Runs `enter(transform, step)` on this transform, then depth first in
    // child order on the children of every transform whose enter answered
    // true, each with the step its father's enter left. Enters may destroy
    // transforms or move them; a father's children are left once it went.
    template <class Step, class Enter>
    void WalkDown(Step step, Enter&& enter);
    // The same walk, where `jumps` may send it on from a transform whose
    // enter answered false straight to one further down, as if through
    // the transforms between (see AwakeWalkJumps in Transform.cpp).
    template <class Step, class Enter, class Jumps>
    void WalkDown(Step step, Enter&& enter, Jumps& jumps);
    // The walks of SendPendingTransformChangesUnheard: with kApply false they
    // only check, with kApply true they clear what the notices would.
    template <bool kApply>
    bool SendPendingUnheardFrom(const Transform& origin);
    template <bool kApply>
    bool SendChangedUnheardFrom(int mask, const Transform& origin);
    // ChildOnWalkFrom without resolving: false for an unresolved link.
    bool ResolvedChildOnWalkFrom(size_t index, const Transform& origin, Transform*& child) const;
    // How a change reaches a transform on the change walk: its bits, and
    // whether a component above took the plain move over.
    struct ChangeStep
    {
        int mask;
        bool takenOver;
        // Levels below the walk's start; kept by the awake walk only.
        uint32_t depth;
    };
    // What one transform of the change walk does itself: sends its notices
    // and leaves in `step` what its children get. False when its children
    // are not walked (a handler destroyed it, or nothing below needs it).
    bool EnterOnChangeWalk(ChangeStep& step, const Transform& origin);
    // Below a transform whose component took over a plain move: transforms
    // whose components all leave it only drop their cached matrices; any
    // other gets the ordinary walk from there. The children that pass the
    // move by and have no children of their own are done at once; true
    // when any other child is left for the walk.
    bool DropLeafCachesOnTakenOverMove(const Transform& origin);
    // No bits of its own waiting, and every component hearing changes
    // leaves a taken-over move.
    bool PassesTakenOverMoveBy() const
    {
        return m_PendingMask == 0 && (m_InterestFlag == 0 || (m_PlainMoveKinds & kPlainMovesLeft) != 0);
    }
    bool PlainMoveTakenOverHere(GameObject& gameObject) const;
    static void CountPendingRaised();
};

// Absolute lookup from the active game objects ("/" = roots only).
Transform* FindTransformFromRoot(const char* path);
Transform* MatchActiveGameObjectPath(const char* path, GameObject& gameObject, bool rootOnly);

// The canvas module keeps a RectTransform's rectangle when its father
// changes: it installs these two calls for class 224.
struct RectTransformReparentRecord
{
    Vector3f worldPosition;
    Rectf rect;
};
typedef void (*RectTransformRecordFunction)(Transform& rectTransform, RectTransformReparentRecord& record);
typedef void (*RectTransformRestoreFunction)(Transform& rectTransform, const RectTransformReparentRecord& record);
void SetRectTransformReparentCalls(RectTransformRecordFunction record, RectTransformRestoreFunction restore);

// The canvas module's anchored position (x and y), set when a
// RectTransform takes over a plain transform's values; installed for class 224.
typedef void (*RectTransformAnchoredPositionFunction)(Transform& rectTransform, float x, float y);
void SetRectTransformAnchoredPositionCall(RectTransformAnchoredPositionFunction setAnchoredPosition);
