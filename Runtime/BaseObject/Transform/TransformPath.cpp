#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"

namespace
{
// Paths may lead back and forth ("a/../a/..") or through absolute parts, so
// the lookups nest; one counter for the whole process bounds them.
constexpr int kMaxPathNesting = 2000;
int gPathNesting = 0;

struct PathNestingScope
{
    PathNestingScope() { ++gPathNesting; }
    ~PathNestingScope() { --gPathNesting; }
    PathNestingScope(const PathNestingScope&) = delete;
    PathNestingScope& operator=(const PathNestingScope&) = delete;
};

// A path that goes back and forth ("a/../a/../x") below many same-named
// siblings meets the same step again and again, and trying every sibling at
// each step would multiply the work without end. Within one outermost
// lookup the tree does not change, so a step's result depends only on the
// transform, the place in the path and the nesting (which decides where
// the limit cuts the search); each such step is worked out once.
struct PathStep
{
    const Transform* from; // null for an absolute rest: it does not depend on the transform
    const char* rest;
    int nesting;
    bool operator==(const PathStep& other) const
    {
        return from == other.from && rest == other.rest && nesting == other.nesting;
    }
};

struct PathStepHash
{
    size_t operator()(const PathStep& step) const
    {
        size_t hash = std::hash<const void*>()(step.from);
        hash = hash * 31u + std::hash<const void*>()(step.rest);
        return hash * 31u + std::hash<int>()(step.nesting);
    }
};

typedef std::unordered_map<PathStep, Transform*, PathStepHash> PathStepResults;
bool gInPathLookup = false;
PathStepResults* gPathStepResults = nullptr;

// Owned by the outermost lookup; the inner ones share it. Only a path that
// can lead back ("../" or an absolute part after a "/") meets a step twice,
// so the others take no table.
struct PathStepResultsScope
{
    PathStepResults results;
    const bool outermost;
    explicit PathStepResultsScope(const char* path) : outermost(!gInPathLookup)
    {
        if (!outermost)
            return;
        gInPathLookup = true;
        if (std::strstr(path, "../") != nullptr || std::strstr(path, "//") != nullptr)
            gPathStepResults = &results;
    }
    ~PathStepResultsScope()
    {
        if (!outermost)
            return;
        gInPathLookup = false;
        gPathStepResults = nullptr;
    }
    PathStepResultsScope(const PathStepResultsScope&) = delete;
    PathStepResultsScope& operator=(const PathStepResultsScope&) = delete;
};

bool NameEquals(const Transform& transform, const char* element, size_t length)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    const char* name = gameObject->GetName();
    return std::strlen(name) == length && std::memcmp(name, element, length) == 0;
}

bool IsActiveGameObjectOf(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Transform* MatchInList(GameObjectList& list, const char* path, bool rootOnly)
{
    for (GameObjectList::Node* node = list.First(); node != nullptr; node = list.Next(node))
    {
        GameObject* gameObject = node->GetOwner();
        if (gameObject == nullptr)
            continue;
        if (Transform* found = MatchActiveGameObjectPath(path, *gameObject, rootOnly))
            return found;
    }
    return nullptr;
}

// One step of the lookup, past the limit and the empty path.
Transform* FindByPathStep(Transform& from, const char* path)
{
    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        Transform* father = from.GetParent();
        if (path[2] == '\0' || father == nullptr)
            return father;
        return father->FindByPath(path + 3);
    }

    if (path[0] == '/')
        return FindTransformFromRoot(path);

    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    // Same-named siblings are all tried: the first whose subtree holds the rest wins.
    for (int i = 0; i < from.GetChildrenCount(); ++i)
    {
        Transform* child = from.GetChild(i);
        if (child == nullptr || !NameEquals(*child, path, length))
            continue;
        if (slash == nullptr)
            return child;
        if (Transform* found = child->FindByPath(slash + 1))
            return found;
    }
    return nullptr;
}
} // namespace

Transform* Transform::FindByPath(const char* path)
{
    PathNestingScope nesting;
    if (gPathNesting > kMaxPathNesting || path == nullptr)
        return nullptr;

    if (path[0] == '\0')
        return this;

    PathStepResultsScope resultsScope(path);
    if (gPathStepResults == nullptr)
        return FindByPathStep(*this, path);
    const PathStep step{path[0] == '/' ? nullptr : this, path, gPathNesting};
    PathStepResults::iterator known = gPathStepResults->find(step);
    if (known != gPathStepResults->end())
        return known->second;
    Transform* found = FindByPathStep(*this, path);
    // Out of memory only costs the shortcut.
    try
    {
        gPathStepResults->emplace(step, found);
    }
    catch (const std::bad_alloc&)
    {
    }
    return found;
}

Transform* FindTransformFromRoot(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootOnly = path[0] == '/';
    const char* rest = rootOnly ? path + 1 : path;
    if (rest[0] == '\0')
        return nullptr;
    PathStepResultsScope resultsScope(rest);
    if (Transform* found = MatchInList(GetActiveTaggedGameObjects(), rest, rootOnly))
        return found;
    return MatchInList(GetActiveUntaggedGameObjects(), rest, rootOnly);
}

Transform* MatchActiveGameObjectPath(const char* path, GameObject& gameObject, bool rootOnly)
{
    if (path == nullptr)
        return nullptr;
    // Only the name's length is compared: "Enemy" also matches "Enemy2", and
    // the rest ("2") is then looked up below it.
    const char* name = gameObject.GetName();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;

    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr || (rootOnly && transform->GetParent() != nullptr))
        return nullptr;

    const char* rest = path + nameLength;
    if (rest[0] == '/')
        ++rest;
    if (rest[0] == '\0' && gameObject.IsActiveInHierarchy())
        return transform;
    Transform* found = transform->FindByPath(rest);
    return IsActiveGameObjectOf(found) ? found : nullptr;
}
