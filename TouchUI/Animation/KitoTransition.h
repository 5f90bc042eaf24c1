#pragma once
// A named set of animation elements played as one unit on a main subject
// (and, for the colour and alpha fades, on further sub-subjects). It keeps
// one running node per animation it started, reports its start and its end
// through delegates, and stops, ends, pauses or resumes its animations
// together. It has ended when its last animation of positive duration is
// done: animations that loop for ever keep running, and stopping them later
// reports the end again. TransitionGroup holds the transitions of one owner
// and copies them between owners.
//
// Both are also script records that scenes carry (a panel's transition list
// with its transitions and their elements). The working state stays in C++
// members that plain C++ code may own; the saved fields are filled from it
// just before writing and turned back into it just after reading, so the
// records read from a scene are copied into the working objects of their
// owner and then left to the collector.
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoAnimation.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Sprites/PooledLinkedList.h"

class KitoTransition;

// One running animation of a transition (or a spare): the animation's data
// field points here, and the owner tells this transition's nodes apart
// from anything else kept there.
class TransitionNode : public ILinkedListItem<TransitionNode>
{
public:
    TransitionNode* get_prev() override { return m_Prev; }
    void set_prev(TransitionNode* item) override { m_Prev = item; }
    TransitionNode* get_next() override { return m_Next; }
    void set_next(TransitionNode* item) override { m_Next = item; }

    KitoAnimation* val = nullptr;
    KitoTransition* owner = nullptr;

private:
    TransitionNode* m_Prev = nullptr;
    TransitionNode* m_Next = nullptr;
};

typedef KitCallbackList<KitoTransition*> TransitionStartDelegate;
typedef KitCallbackList<KitoTransition*> TransitionEndDelegate;
typedef TransitionStartDelegate::Entry TransitionCallback;

class KitoTransition : public System::Object
{
public:
    typedef TransitionNode RunningNode;
    typedef LinkedListNode<OrvelEngine::GameObject*> SubjectNode;

    explicit KitoTransition(std::string transitionName = std::string());
    ~KitoTransition();
    KitoTransition(const KitoTransition&) = delete;
    KitoTransition& operator=(const KitoTransition&) = delete;

    void Start();
    // Stops its animations: By ones complete their change, the others keep
    // their current values.
    void StopSafe();
    // Ends every running animation at its end value.
    void End();
    void Pause();
    void Unpause();
    // Only animations of positive duration count.
    bool IsRunning();
    bool HasRunningAnimations() const { return runningNodes != nullptr && !runningNodes->get_Empty(); }

    void OnAnimationDone(KitoAnimation* anim);
    void RaiseEnd();
    RunningNode* TakeRunningNode();

    OrvelEngine::GameObject* get_MainSubject() const { return mainSubject; }
    void set_MainSubject(OrvelEngine::GameObject* gameObject) { mainSubject = gameObject; }
    PooledLinkedList<SubjectNode>* get_SubSubjects() const { return subSubjects.get(); }
    void AddSubSubject(OrvelEngine::GameObject* gameObject);
    void RemoveSubSubject(OrvelEngine::GameObject* gameObject);

    void AddTransitionStartDelegate(TransitionCallback d) { startDelegate.Add(d); }
    void RemoveTransitionStartDelegate(TransitionCallback d) { startDelegate.Remove(d); }
    void AddTransitionEndDelegate(TransitionCallback d) { endDelegate.Add(d); }
    void RemoveTransitionEndDelegate(TransitionCallback d) { endDelegate.Remove(d); }

    // The elements and settings of another transition; not its name,
    // subjects, delegates or running state.
    void CopyFrom(const KitoTransition* source);

    // Element editing.
    int32_t AddElement();
    AnimationParams* AddElement(AnimationKind kind);
    void RemoveElement(int32_t index);
    void SetElementKind(int32_t index, AnimationKind kind);
    std::vector<std::string> GetElementNames();
    int32_t get_ElementCount() const { return static_cast<int32_t>(animationKinds.size()); }
    AnimationParams* GetElementParams(int32_t index);

    // Second names (see KitAliases.h).
    void SetMainObject(OrvelEngine::GameObject* gameObject) { set_MainSubject(gameObject); }
    void AddAffectedObject(OrvelEngine::GameObject* gameObject) { AddSubSubject(gameObject); }
    void RemoveAffectedObject(OrvelEngine::GameObject* gameObject) { RemoveSubSubject(gameObject); }
    void Stop() { StopSafe(); }

    // Serialization: the saved fields from the working state and back.
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    // A transition the collector frees lets go of its C++ heap parts.
    void Finalize() override;

    std::string name;
    // Saved as "name", "animationKinds" and "animationParams".
    Durnex::Ref<System::String> savedName;
    Durnex::Ref<Durnex::Array<AnimationKind>> savedKinds;
    Durnex::Ref<Durnex::Array<Durnex::Ref<AnimationParams>>> savedParams;
    std::vector<AnimationKind> animationKinds;
    std::vector<std::unique_ptr<AnimationParams>> animationParams;
    std::unique_ptr<PooledLinkedList<RunningNode>> runningNodes;
    std::unique_ptr<PooledLinkedList<RunningNode>> idleNodes;
    OrvelEngine::GameObject* mainSubject = nullptr;
    std::unique_ptr<PooledLinkedList<SubjectNode>> subSubjects;
    TransitionEndDelegate endDelegate;
    TransitionStartDelegate startDelegate;
    bool customized = false;
    bool stopping = false;

private:
    void ReleaseHeapParts();
    void StopRunning(bool endAll, bool keepCursor);
    void ReleaseNode(RunningNode* node);
    // Every node this transition made; the lists only link them.
    std::vector<std::unique_ptr<RunningNode>> m_Nodes;
    std::vector<std::unique_ptr<SubjectNode>> m_SubjectNodes;
};

class TransitionGroup : public System::Object
{
public:
    TransitionGroup() = default;
    explicit TransitionGroup(std::vector<std::shared_ptr<KitoTransition>> transitions) : list(std::move(transitions)) {}

    void CopyToOthers(int32_t index, bool force = false);
    void MarkAllCustomized();
    std::vector<std::string> GetNames() const;
    void CopyTo(TransitionGroup* other, bool copyCustomized = false) const;
    void CloneTo(TransitionGroup* other, bool copyCustomized = false) const;

    // Second names (see KitAliases.h): the same copies, seen from the target.
    void CopySettingsFrom(const TransitionGroup* source, bool copyCustomized = false)
    {
        if (source != nullptr)
            source->CopyTo(this, copyCustomized);
    }
    void CloneFrom(const TransitionGroup* source, bool copyCustomized = false)
    {
        if (source != nullptr)
            source->CloneTo(this, copyCustomized);
    }

    // Takes the names, elements and flags of `incoming` in place: existing
    // transitions keep their subjects, delegates and running state; missing
    // ones are added, surplus ones dropped.
    void AdoptSettings(const std::vector<std::shared_ptr<KitoTransition>>& incoming);

    // Serialization: the saved list from the working one and back.
    void OnBeforeSerialize();
    void OnAfterDeserialize();
    void Finalize() override;

    std::vector<std::shared_ptr<KitoTransition>> list;
    // Saved as "list".
    Durnex::Ref<Durnex::Array<Durnex::Ref<KitoTransition>>> savedList;
};
