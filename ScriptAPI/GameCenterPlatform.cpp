/*
 * Links scripts to Game Center through engine calls and carries the answers back. An operation
 * stores the script's callback in a static slot and starts a native request; the native side later
 * calls an entry point, which converts the result and invokes that callback. Friends, players and
 * achievement descriptions arrive piecemeal in three shared lists under one lock: a clear begins a
 * list, setters fill it, a trigger hands it out. Leaderboard queries run through GcLeaderboard
 * objects kept in m_GcBoards. The registration at the end makes the classes known to the script
 * runtime by name.
 */
#include "ScriptAPI/GameCenterPlatform.h"
#include <mutex>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine::SocialPlatforms::GameCenter
{
namespace
{
// Stands for any script object passed to or returned from an engine call as a plain pointer.
typedef System::Object* ObjectPtr;
// The two prefixes join with the literal that follows them, so ORVEL_GC_BOARD "Loading()" becomes
// one name, "OrvelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()". They are undefined
// after the last slot.
#define ORVEL_GC_PLATFORM "OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define ORVEL_GC_BOARD "OrvelEngine.SocialPlatforms.GameCenter.GcLeaderboard::"
// Each slot pairs a C++ signature with the script name of an engine function. The two go together:
// a change to the argument types on one side needs the same change in the text, as with int64_t
// and System.Int64.
SCRIPT_CALL_SLOT ScriptCall<void()> s_Authenticate(ORVEL_GC_PLATFORM "Internal_Authenticate()");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_Authenticated(ORVEL_GC_PLATFORM "Internal_Authenticated()");
SCRIPT_CALL_SLOT ScriptCall<System::String*()> s_UserName(ORVEL_GC_PLATFORM "Internal_UserName()");
SCRIPT_CALL_SLOT ScriptCall<System::String*()> s_UserID(ORVEL_GC_PLATFORM "Internal_UserID()");
SCRIPT_CALL_SLOT ScriptCall<bool()> s_Underage(ORVEL_GC_PLATFORM "Internal_Underage()");
// Comes back as a plain object; Internal_UserImage turns it into a Texture2D.
SCRIPT_CALL_SLOT ScriptCall<ObjectPtr()> s_UserImage(ORVEL_GC_PLATFORM "Internal_UserImage()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_LoadFriends(ORVEL_GC_PLATFORM "Internal_LoadFriends()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_LoadAchievementDescriptions(ORVEL_GC_PLATFORM "Internal_LoadAchievementDescriptions()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_LoadAchievements(ORVEL_GC_PLATFORM "Internal_LoadAchievements()");
SCRIPT_CALL_SLOT ScriptCall<void(System::String*, double)> s_ReportProgress(ORVEL_GC_PLATFORM "Internal_ReportProgress(System.String,System.Double)");
SCRIPT_CALL_SLOT ScriptCall<void(int64_t, System::String*)> s_ReportScore(ORVEL_GC_PLATFORM "Internal_ReportScore(System.Int64,System.String)");
SCRIPT_CALL_SLOT ScriptCall<void(System::String*)> s_LoadScores(ORVEL_GC_PLATFORM "Internal_LoadScores(System.String)");
SCRIPT_CALL_SLOT ScriptCall<void()> s_ShowAchievementsUI(ORVEL_GC_PLATFORM "Internal_ShowAchievementsUI()");
SCRIPT_CALL_SLOT ScriptCall<void()> s_ShowLeaderboardUI(ORVEL_GC_PLATFORM "Internal_ShowLeaderboardUI()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Array*)> s_LoadUsers(ORVEL_GC_PLATFORM "Internal_LoadUsers(System.String[])");
SCRIPT_CALL_SLOT ScriptCall<void()> s_ResetAllAchievements(ORVEL_GC_PLATFORM "Internal_ResetAllAchievements()");
SCRIPT_CALL_SLOT ScriptCall<void(bool)> s_ShowDefaultAchievementBanner(ORVEL_GC_PLATFORM "Internal_ShowDefaultAchievementBanner(System.Boolean)");
SCRIPT_CALL_SLOT ScriptCall<void(System::String*, int32_t)> s_ShowSpecificLeaderboardUI(
    ORVEL_GC_PLATFORM "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)");
// The calls of a board take the board itself as a first argument that the text does not list: six
// C++ parameters here against five in the name.
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, System::String*, int32_t, int32_t, int32_t, int32_t)> s_BoardLoadScores(
    ORVEL_GC_BOARD "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr, System::String*, int32_t, System::Array*)> s_BoardLoadScoresWithUsers(
    ORVEL_GC_BOARD "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])");
SCRIPT_CALL_SLOT ScriptCall<bool(ObjectPtr)> s_BoardLoading(ORVEL_GC_BOARD "Loading()");
SCRIPT_CALL_SLOT ScriptCall<void(ObjectPtr)> s_BoardDispose(ORVEL_GC_BOARD "Dispose()");
#undef ORVEL_GC_PLATFORM
#undef ORVEL_GC_BOARD

// Makes a script string for the message, so it must not be called while s_SocialListsLock is held.
void SocialPlatformLog(const char* message)
{
    Debug::WriteLog(Durnex::NewString(message));
}

// Invokes a callback when one was given and does nothing otherwise. The arguments are evaluated
// before this test, so whatever a caller computes in the argument list happens even with no
// callback set.
template<class Callback, class... Args>
void SocialCallIfSet(const Ref<Callback>& callback, Args... args)
{
    if (callback.Get() != nullptr)
        callback->Invoke(args...);
}

// Builds a new score array of the same length and order, converting record by record, so the
// scripts get objects of their own and not the native records.
Ref<ScoreArray> SocialConvertScores(const Ref<Durnex::Array<GcScoreData>>& records)
{
    const int32_t count = Durnex::ArrayLength(records.Get());
    Ref<ScoreArray> scores = ScoreArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        scores->Data()[i] = records->Data()[i].ToScore();
    return scores;
}

// ---- The lists the native side fills ------------------------------------------------
// The friends, the players and the achievement descriptions each come in a
// list the native side fills through the entry points (a clear, the entries,
// their images) and then answers with: the answer, queued, reaches the
// scripts a frame or more later. So a list may be complete while its answer
// waits, and the next load's clear must not reuse it: it waits among the
// pending lists, and each answer takes the oldest of them (the current list
// when none waits). A list an answer handed to the scripts is theirs: the
// platform never writes into it again (a later entry goes into a copy).
using SocialPendingLists = System::Collections::Generic::List<Ref<System::Object>>;

// The state of one list beside the static array it belongs to. The array and its slot must be
// passed together, since the flags speak about the current array alone. All three members are read
// and written under s_SocialListsLock.
struct SocialListSlot
{
    // Oldest first: lists are added at the end and taken from index 0. Null until a list first has
    // to wait.
    Ref<SocialPendingLists> pending;
    bool filled = false;   // an entry was stored in the current list since it was begun
    bool answered = false; // the current list was handed to an answer
};

// The native side fills on the kit's threads, the answers come on the main thread.
std::mutex s_SocialListsLock;
// Pairs with s_friends; the next two pair with s_users and s_adCache. The element type of the
// paired array is what SocialAnsweredList casts a waiting list back to.
SocialListSlot s_FriendsSlot;
SocialListSlot s_UsersSlot;
SocialListSlot s_DescriptionsSlot;
// Answers that never come (the native side is gone) leave no more than this many lists waiting.
constexpr int32_t kMostPendingSocialLists = 32;

// Script objects are made outside the lock: making one may take the script
// runtime's own locks, and a class constructor holding those takes this one.
template<class ArrayType>
void SocialBeginList(SocialListSlot& slot, Ref<ArrayType>& current, int32_t size)
{
    // Both objects are made on every call, wanted or not, because whether they are needed is known
    // only once the lock is held. What is not used is simply let go.
    Ref<ArrayType> fresh = ArrayType::New(size);
    // Room for every list that may wait and the one added: Add never grows it under the lock.
    Ref<SocialPendingLists> freshPending = Durnex::New<SocialPendingLists>(kMostPendingSocialLists + 1);
    // Remembered under the lock and reported after it, because the log call makes a script string.
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(s_SocialListsLock);
        // A list waits when it holds entries and no answer has taken it. One that was handed out
        // already belongs to the scripts, and one with nothing stored in it is not queued.
        if (slot.filled && !slot.answered && current.Get() != nullptr)
        {
            // Later calls keep the queue made the first time, with the lists already in it.
            if (slot.pending.Get() == nullptr)
                slot.pending = freshPending;
            // With 32 lists waiting, the one at index 0 goes and the current one joins at the end,
            // so 32 wait again.
            if (slot.pending->get_Count() >= kMostPendingSocialLists)
            {
                slot.pending->RemoveAt(0);
                dropped = true;
            }
            slot.pending->Add(Ref<System::Object>(current.Get()));
        }
        // A list with nothing stored yet and of the length asked for stays.
        if (slot.filled || slot.answered || current.Get() == nullptr || Durnex::ArrayLength(current.Get()) != size)
            current = fresh;
        // The flags describe the list that is current from here on, which has no entry yet and was
        // handed to nobody.
        slot.filled = false;
        slot.answered = false;
    }
    if (dropped)
        SocialPlatformLog("Social: too many lists waited for their answers; the oldest one was dropped unanswered");
}

// Before an entry is stored: a list an answer handed out is copied first
// (true when it was; the entries themselves are still shared). The copy is
// made outside the lock (see SocialBeginList), so the list is looked at again
// once it is made.
template<class ArrayType>
bool SocialWritableList(SocialListSlot& slot, Ref<ArrayType>& current)
{
    // Usually ends in the first round. Another round is needed when a clear, an answer or another
    // setter changed the list while the copy was being made without the lock.
    for (;;)
    {
        Ref<ArrayType> handedOut;
        {
            std::lock_guard<std::mutex> lock(s_SocialListsLock);
            // The common case: the list was not handed out, so it may be written in place. Marking
            // it filled here, before the entry is stored, makes a following clear queue it and not
            // reuse it.
            if (!slot.answered || current.Get() == nullptr)
            {
                slot.answered = false;
                slot.filled = true;
                return false;
            }
            // Remembers which list the copy is made for; the test after the second lock compares
            // against it.
            handedOut = current;
        }
        // An array keeps its length, so this value still holds under the second lock, where the
        // list is known to be the same one.
        const int32_t length = Durnex::ArrayLength(handedOut.Get());
        Ref<ArrayType> copy = ArrayType::New(length);
        std::lock_guard<std::mutex> lock(s_SocialListsLock);
        // Both parts matter: a clear may have put another list in place, or another thread may
        // have made the copy already and reset the flag. In either case this copy is thrown away,
        // so entries stored meanwhile are not lost.
        if (!slot.answered || current.Get() != handedOut.Get())
            continue; // changed meanwhile: looked at again
        // Copies the references under the lock. Both arrays then point to the same entry objects,
        // which is why an image change needs SocialOwnEntry as well.
        for (int32_t i = 0; i < length; ++i)
            copy->Data()[i] = current->Data()[i];
        // From here the setters write into the copy, while the scripts keep the array they were
        // given.
        current = copy;
        slot.answered = false;
        slot.filled = true;
        return true;
    }
}

// The list an answer hands to the scripts.
template<class ArrayType>
Ref<ArrayType> SocialAnsweredList(SocialListSlot& slot, const Ref<ArrayType>& current)
{
    // Picks the list under the lock, so a clear on another thread cannot move the current list
    // into the queue between the test and the return.
    std::lock_guard<std::mutex> lock(s_SocialListsLock);
    // Example: load A is filled, then the clear of load B queues A's list and begins a new one.
    // A's answer takes the queued list here; B's answer finds the queue empty and takes the
    // current one.
    if (slot.pending.Get() != nullptr && slot.pending->get_Count() > 0)
    {
        Ref<System::Object> oldest = slot.pending->get_Item(0);
        slot.pending->RemoveAt(0);
        // The cast is unchecked. It holds because a slot's queue receives lists from the one
        // static array paired with that slot.
        return Ref<ArrayType>(static_cast<ArrayType*>(oldest.Get()));
    }
    // Set only when the current list itself goes out. A queued list leaves the flag alone, so the
    // current one can still be filled in place.
    slot.answered = true;
    return current;
}

// Forgets the waiting lists and both flags at once. A default slot has a null queue, so no script
// object is made under the lock. The array itself is not touched; the static constructor replaces
// it separately.
void SocialResetListSlot(SocialListSlot& slot)
{
    std::lock_guard<std::mutex> lock(s_SocialListsLock);
    slot = SocialListSlot{};
}

// An image for an entry of a list just copied goes onto a copy of the entry.
void SocialOwnEntry(Ref<ProfileArray>& list, int32_t index)
{
    // An index outside the list or an empty place has no entry to copy, and is left for the caller
    // to deal with.
    if (index < 0 || index >= Durnex::ArrayLength(list.Get()) || list->Data()[index].Get() == nullptr)
        return;
    Ref<SocialUserProfile> entry = list->Data()[index];
    // Puts a new profile with the same values in this place of the list. The old object stays as
    // it was in the array the scripts hold.
    list->Data()[index] = Durnex::New<SocialUserProfile>(entry->m_UserName, entry->m_ID, entry->m_IsFriend, entry->m_State, entry->m_Image);
}

// Does the same for an achievement description. A field added to the class must be added here too,
// or it is lost when the entry is copied.
void SocialOwnEntry(Ref<DescriptionArray>& list, int32_t index)
{
    if (index < 0 || index >= Durnex::ArrayLength(list.Get()) || list->Data()[index].Get() == nullptr)
        return;
    Ref<SocialAchievementDescription> entry = list->Data()[index];
    list->Data()[index] = Durnex::New<SocialAchievementDescription>(entry->m_Id, entry->m_Title, entry->m_Image,
                                                                    entry->m_AchievedDescription, entry->m_UnachievedDescription,
                                                                    entry->m_Hidden, entry->m_Points);
}

// Before an entry's image is set: a list an answer handed out is copied, and
// the entry with it, so the scripts' list keeps the image it had.
template<class ArrayType>
void SocialWritableEntry(SocialListSlot& slot, Ref<ArrayType>& list, int32_t index)
{
    // The entry needs its own copy only when the list was just copied and still shares its entries
    // with the scripts.
    if (SocialWritableList(slot, list))
        SocialOwnEntry(list, index);
}

// Checks a board that comes in as a plain object. Null passes through as null, and an object of
// another class raises InvalidCastException; a caller that cannot work with null has to test for
// it.
Ref<SocialLeaderboard> SocialAsPlatformLeaderboard(const Ref<System::Object>& board)
{
    if (board.Get() != nullptr && !Durnex::IsInstance(board.Get(), Durnex::ClassOf<SocialLeaderboard>()))
        Durnex::ThrowException(nullptr, "System", "InvalidCastException", "Specified cast is not valid.");
    return Ref<SocialLeaderboard>(static_cast<SocialLeaderboard*>(board.Get()));
}
} // namespace

// ---- GcLeaderboard ---------------------------------------------------------------
void GcLeaderboard::SetScores(Ref<Durnex::Array<GcScoreData>> scores)
{
    // Without a script board to pass it to, the result is dropped; the setters below do the same.
    // The records are not even converted in that case.
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetScores(SocialConvertScores(scores));
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t range)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetMaxRange(range);
}

void GcLeaderboard::SetTitle(Ref<System::String> title)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// Asks for a range of scores: the start and the count are passed on, with the user and time
// scopes. The result comes back later through SetScores and the other setters.
void GcLeaderboard::Internal_LoadScores(Ref<System::String> id, int32_t from, int32_t count, int32_t userScope, int32_t timeScope)
{
    s_BoardLoadScores(this, id.Get(), from, count, userScope, timeScope);
}

// Asks for the scores of given players. Unlike Internal_LoadScores it takes no range and no user
// scope.
void GcLeaderboard::Internal_LoadScoresWithUsers(Ref<System::String> id, int32_t timeScope, Ref<StringArray> userIds)
{
    s_BoardLoadScoresWithUsers(this, id.Get(), timeScope, userIds.Get());
}

bool GcLeaderboard::Loading()
{
    return s_BoardLoading(this);
}

// Hands the native record back through the engine call. Finalize calls it when the record pointer
// is set.
void GcLeaderboard::Dispose()
{
    s_BoardDispose(this);
}

// A board that never loaded has no native record to give back.
void GcLeaderboard::Finalize()
{
    // The base finalizer runs exactly once on either way out: in the handler when Dispose throws,
    // after the block when it does not. The exception still goes on to the caller.
    try
    {
        if (m_InternalLeaderboard != nullptr)
            Dispose();
    }
    catch (...)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

// ---- Static state ------------------------------------------------------------------
Ref<BoolCallback> GameCenterPlatform::s_AuthenticateCallback;
// There is one slot per kind of request. A second request of the same kind replaces the callback
// of the first, and a callback stays in its slot after its answer.
Ref<BoolCallback> GameCenterPlatform::s_FriendsCallback;
Ref<DescriptionsCallback> GameCenterPlatform::s_AchievementDescriptionLoaderCallback;
Ref<AchievementsCallback> GameCenterPlatform::s_AchievementLoaderCallback;
Ref<BoolCallback> GameCenterPlatform::s_ProgressCallback;
Ref<BoolCallback> GameCenterPlatform::s_ScoreCallback;
Ref<ScoresCallback> GameCenterPlatform::s_ScoreLoaderCallback;
Ref<BoolCallback> GameCenterPlatform::s_LeaderboardCallback;
Ref<ProfilesCallback> GameCenterPlatform::s_UsersCallback;
// The current lists of the three kinds. They are replaced by a clear or a copy, so keep no
// reference to one across calls; the slots above tell what state they are in.
Ref<DescriptionArray> GameCenterPlatform::s_adCache;
Ref<ProfileArray> GameCenterPlatform::s_friends;
Ref<ProfileArray> GameCenterPlatform::s_users;
Ref<BoolCallback> GameCenterPlatform::s_ResetAchievements;
// Static despite its prefix, so all platform objects share one local user. Made on the first
// get_localUser.
Ref<SocialLocalUser> GameCenterPlatform::m_LocalUser;
// The leaderboard queries started so far: LoadLeaderboardScores adds to it and IsLoading searches
// it.
Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> GameCenterPlatform::m_GcBoards;

// Every slot anew: the runtime runs this once per start.
void GameCenterPlatform::cctor()
{
    // Drops callbacks left from an earlier start, which an answer could otherwise still invoke.
    s_AuthenticateCallback = nullptr;
    s_FriendsCallback = nullptr;
    s_AchievementDescriptionLoaderCallback = nullptr;
    s_AchievementLoaderCallback = nullptr;
    s_ProgressCallback = nullptr;
    s_ScoreCallback = nullptr;
    s_ScoreLoaderCallback = nullptr;
    s_LeaderboardCallback = nullptr;
    s_UsersCallback = nullptr;
    // Empty arrays and not null, so there is a list to measure and hand out even before the first
    // clear.
    s_adCache = DescriptionArray::New(0);
    s_friends = ProfileArray::New(0);
    s_users = ProfileArray::New(0);
    s_ResetAchievements = nullptr;
    m_LocalUser = nullptr;
    m_GcBoards = Durnex::New<System::Collections::Generic::List<Ref<GcLeaderboard>>>();
    // Goes with the new arrays above: lists still waiting from an earlier start would otherwise be
    // taken by the first answers of this one.
    SocialResetListSlot(s_FriendsSlot);
    SocialResetListSlot(s_UsersSlot);
    SocialResetListSlot(s_DescriptionsSlot);
}

// ---- Operations -------------------------------------------------------------------------
void GameCenterPlatform::Authenticate(Ref<System::Object>, Ref<BoolCallback> callback)
{
    // The callback is stored before the native call, here and in the other operations, so an
    // answer that comes during the call already finds it.
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

// Makes no sign-in check of its own, unlike LoadUsers and the score and achievement operations.
// The answer comes through TriggerFriendsCallbackWrapper.
void GameCenterPlatform::LoadFriends(Ref<System::Object>, Ref<BoolCallback> callback)
{
    s_FriendsCallback = callback;
    Internal_LoadFriends();
}

void GameCenterPlatform::LoadUsers(Ref<StringArray> userIds, Ref<ProfilesCallback> callback)
{
    // When nobody is signed in the callback is answered at once with an empty list, before this
    // method returns. The slot is not touched, so a callback stored by an earlier request stays in
    // place. The operations below follow the same pattern.
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, ProfileArray::New(0));
        return;
    }
    s_UsersCallback = callback;
    Internal_LoadUsers(userIds);
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, DescriptionArray::New(0));
        return;
    }
    s_AchievementDescriptionLoaderCallback = callback;
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(Ref<AchievementsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, AchievementArray::New(0));
        return;
    }
    s_AchievementLoaderCallback = callback;
    Internal_LoadAchievements();
}

void GameCenterPlatform::ReportProgress(Ref<System::String> id, double progress, Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        // The operations that report success, not a list, give false when nobody is signed in.
        SocialCallIfSet(callback, false);
        return;
    }
    s_ProgressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, Ref<System::String> board, Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, false);
        return;
    }
    s_ScoreCallback = callback;
    Internal_ReportScore(score, board);
}

void GameCenterPlatform::LoadScores(Ref<System::String> category, Ref<ScoresCallback> callback)
{
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, ScoreArray::New(0));
        return;
    }
    s_ScoreLoaderCallback = callback;
    Internal_LoadScores(category);
}

// The overload of LoadScores for a board object. It wraps the board in a GcLeaderboard, whose
// setters write the scores into the board; the callback then gets only success or failure.
void GameCenterPlatform::LoadLeaderboardScores(Ref<System::Object> board, Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        SocialCallIfSet(callback, false);
        return;
    }
    s_LeaderboardCallback = callback;
    Ref<SocialLeaderboard> leaderboard = SocialAsPlatformLeaderboard(board);
    // The cast lets null through, and the board's fields are needed below.
    if (leaderboard.Get() == nullptr)
        Durnex::ThrowNullReferenceException("board");
    Ref<GcLeaderboard> query = Durnex::New<GcLeaderboard>(leaderboard);
    // Added before the native call starts, so IsLoading can find the query from the beginning. The
    // list also keeps a reference to it while the native side works.
    m_GcBoards->Add(query);
    Ref<StringArray> filter = leaderboard->GetUserFilter();
    // A board with a player filter is asked for exactly those players, and its range and user
    // scope are not sent. Without a filter the range and both scopes are.
    if (Durnex::ArrayLength(filter.Get()) > 0)
        query->Internal_LoadScoresWithUsers(leaderboard->get_id(), leaderboard->get_timeScope(), filter);
    else
        query->Internal_LoadScores(leaderboard->get_id(), leaderboard->m_Range.from, leaderboard->m_Range.count,
                                   leaderboard->get_userScope(), leaderboard->get_timeScope());
}

bool GameCenterPlatform::IsLoading(Ref<System::Object> board)
{
    if (!VerifyAuthentication())
        return false;
    Ref<SocialLeaderboard> leaderboard = SocialAsPlatformLeaderboard(board);
    const int32_t count = m_GcBoards->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GcLeaderboard> query = m_GcBoards->get_Item(i);
        // Compares by the script board that a query wraps. A board that was never passed to
        // LoadLeaderboardScores has no query here and counts as not loading.
        if (query->Wraps(leaderboard))
            return query->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
void GameCenterPlatform::ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

// Starts without a sign-in check; the answer comes through TriggerResetAchievementCallback.
void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }
// Registered for the scripts as an overload of ShowLeaderboardUI.
void GameCenterPlatform::ShowLeaderboardUIWithId(Ref<System::String> leaderboardId, int32_t timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardId, timeScope);
}

Ref<SocialLeaderboard> GameCenterPlatform::CreateLeaderboard() { return Durnex::New<SocialLeaderboard>(); }
Ref<SocialAchievement> GameCenterPlatform::CreateAchievement() { return Durnex::New<SocialAchievement>(); }

Ref<SocialLocalUser> GameCenterPlatform::get_localUser()
{
    // The user is made on first use, so the result is never null. VerifyAuthentication relies on
    // that.
    if (m_LocalUser.Get() == nullptr)
        m_LocalUser = Durnex::New<SocialLocalUser>();
    // Fills in the user when the native side is signed in but the object still has its placeholder
    // id. Once a real id is set this test fails, and later calls return the object without asking
    // for its data again.
    if (Internal_Authenticated() && Durnex::StringToUtf8(m_LocalUser->get_id()) == kPlaceholderId)
        RefreshLocalUser();
    return m_LocalUser;
}

// ---- Entry points -------------------------------------------------------------------------
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // Without a callback the local user is not refreshed here; get_localUser can still do it on
    // its next call.
    if (s_AuthenticateCallback.Get() == nullptr)
        return;
    // Comes before the callback, so a script that reads the local user in it sees the new name, id
    // and state.
    RefreshLocalUser();
    // Only 1 counts as success; any other value is reported as false.
    s_AuthenticateCallback->Invoke(result == 1);
}

void GameCenterPlatform::ClearFriends(int32_t size) { SocialBeginList(s_FriendsSlot, s_friends, size); }

// Stores one friend. The list must be made writable first: after an answer it belongs to the
// scripts, and s_friends may point to a new copy once the call returns.
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    SocialWritableList(s_FriendsSlot, s_friends);
    data.AddToArray(s_friends, index);
}

void GameCenterPlatform::SetFriendImage(Ref<Texture2D> texture, int32_t index)
{
    // Copies the entry as well as the list when needed, because SetUserImageAt changes the profile
    // object itself and not just its place in the array.
    SocialWritableEntry(s_FriendsSlot, s_friends, index);
    SetUserImageAt(s_friends, texture, index);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    // Takes the list whatever the result is. Skipping it on a failure would leave the list for the
    // next answer, and all later answers would be one list behind.
    Ref<ProfileArray> friends = SocialAnsweredList(s_FriendsSlot, s_friends);
    // The friends are set before the callback runs, so the callback can read them from the local
    // user.
    if (friends.Get() != nullptr && m_LocalUser.Get() != nullptr)
        m_LocalUser->SetFriends(friends);
    SocialCallIfSet(s_FriendsCallback, result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { SocialBeginList(s_UsersSlot, s_users, size); }

// Works like SetFriends, on the list and slot of the players.
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    SocialWritableList(s_UsersSlot, s_users);
    data.AddToArray(s_users, index);
}

void GameCenterPlatform::SetUserImage(Ref<Texture2D> texture, int32_t index)
{
    SocialWritableEntry(s_UsersSlot, s_users, index);
    SetUserImageAt(s_users, texture, index);
}

// SocialAnsweredList runs as an argument, so the answer takes its list even when no callback is
// set and the queue keeps in step with the answers.
void GameCenterPlatform::TriggerUsersCallbackWrapper() { SocialCallIfSet(s_UsersCallback, SocialAnsweredList(s_UsersSlot, s_users)); }

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size) { SocialBeginList(s_DescriptionsSlot, s_adCache, size); }

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    // Tested before the list is marked as filled or copied, so a wrong index changes nothing. It
    // throws here, while the image setter below logs and returns.
    if (index < 0 || index >= Durnex::ArrayLength(s_adCache.Get()))
        Durnex::ThrowIndexOutOfRangeException("Index was outside the bounds of the array.");
    SocialWritableList(s_DescriptionsSlot, s_adCache);
    // Puts a new object in its place, so the entries need no copies here: the scripts' array still
    // points to the old one.
    s_adCache->Data()[index] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<Texture2D> texture, int32_t index)
{
    if (index < 0 || index >= Durnex::ArrayLength(s_adCache.Get()))
    {
        SocialPlatformLog("Social: an achievement description image's index lies outside the description list");
        return;
    }
    SocialWritableEntry(s_DescriptionsSlot, s_adCache, index);
    // An image for a place with no description yet is dropped without a message.
    if (s_adCache->Data()[index].Get() != nullptr)
        s_adCache->Data()[index]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    // The answer takes its list even when no callback waits for it.
    Ref<DescriptionArray> descriptions = SocialAnsweredList(s_DescriptionsSlot, s_adCache);
    // The list has already left the queue at this point, so returning here does not disturb the
    // next answer.
    if (s_AchievementDescriptionLoaderCallback.Get() == nullptr || descriptions.Get() == nullptr)
        return;
    // An empty result is logged but still delivered, so the script learns that its request has
    // ended.
    if (Durnex::ArrayLength(descriptions.Get()) == 0)
        SocialPlatformLog("Social: no achievement descriptions were returned");
    s_AchievementDescriptionLoaderCallback->Invoke(descriptions);
}

// The achievements come complete in one array, so they need no slot or lock: they are converted
// here and passed on.
void GameCenterPlatform::AchievementCallbackWrapper(Ref<Durnex::Array<GcAchievementData>> result)
{
    if (s_AchievementLoaderCallback.Get() == nullptr)
        return;
    const int32_t count = Durnex::ArrayLength(result.Get());
    if (count == 0)
        SocialPlatformLog("Social: no achievements were returned");
    // With no results this is an empty array, and the callback still gets it.
    Ref<AchievementArray> achievements = AchievementArray::New(count);
    for (int32_t i = 0; i < count; ++i)
        achievements->Data()[i] = result->Data()[i].ToAchievement();
    s_AchievementLoaderCallback->Invoke(achievements);
}

// The plain success answers hand the flag straight to the callback in their slot and do nothing
// when it is null.
void GameCenterPlatform::ProgressCallbackWrapper(bool success) { SocialCallIfSet(s_ProgressCallback, success); }
void GameCenterPlatform::ScoreCallbackWrapper(bool success) { SocialCallIfSet(s_ScoreCallback, success); }

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<Durnex::Array<GcScoreData>> result)
{
    // Tested here and not left to SocialCallIfSet, which would have the scores converted before
    // looking at the callback.
    if (s_ScoreLoaderCallback.Get() != nullptr)
        s_ScoreLoaderCallback->Invoke(SocialConvertScores(result));
}

// Carries success or failure only; the scores themselves reach the board through the setters of
// its GcLeaderboard.
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success) { SocialCallIfSet(s_LeaderboardCallback, success); }
void GameCenterPlatform::TriggerResetAchievementCallback(bool result) { SocialCallIfSet(s_ResetAchievements, result); }

// ---- Helpers ----------------------------------------------------------------------------------
bool GameCenterPlatform::VerifyAuthentication()
{
    // A temporary object to call get_localUser on. The user is static, so it outlives this object.
    // The call also makes the user when there is none and may refresh it, so the check can change
    // state.
    GameCenterPlatform platform;
    if (platform.get_localUser()->get_authenticated())
        return true;
    SocialPlatformLog("Social: the local user is not signed in; sign in before using the social platform");
    return false;
}

// Copies the native sign-in state, name, id, age flag and image into the existing user object, so
// references that scripts hold to it see the new values. It makes no user: with none yet it does
// nothing.
void GameCenterPlatform::RefreshLocalUser()
{
    if (m_LocalUser.Get() == nullptr)
        return;
    m_LocalUser->SetAuthenticated(Internal_Authenticated());
    m_LocalUser->SetUserName(Internal_UserName());
    m_LocalUser->SetUserID(Internal_UserID());
    m_LocalUser->SetUnderage(Internal_Underage());
    m_LocalUser->SetImage(Internal_UserImage());
}

// Replaces the array when it is missing or has another length, which drops its entries. With the
// right length the array and its entries stay.
void GameCenterPlatform::ResizeUserArray(Ref<ProfileArray>& array, int32_t size)
{
    if (array.Get() == nullptr || Durnex::ArrayLength(array.Get()) != size)
        array = ProfileArray::New(size);
}

// Changes the profile object in place, so callers pass a list whose entry they may write: see
// SocialWritableEntry. A bad index is logged and ignored, and an empty place is skipped silently.
void GameCenterPlatform::SetUserImageAt(Ref<ProfileArray>& array, Ref<Texture2D> texture, int32_t index)
{
    if (index < 0 || index >= Durnex::ArrayLength(array.Get()))
    {
        SocialPlatformLog("Social: a player image's index lies outside the player list");
        return;
    }
    if (array->Data()[index].Get() != nullptr)
        array->Data()[index]->SetImage(texture);
}

// ---- Internal calls ------------------------------------------------------------------------------
void GameCenterPlatform::Internal_Authenticate() { s_Authenticate(); }
// The wrappers from here on turn Ref arguments into the plain pointers the engine calls take, and
// put returned pointers back into a Ref.
bool GameCenterPlatform::Internal_Authenticated() { return s_Authenticated(); }
Ref<System::String> GameCenterPlatform::Internal_UserName() { return Ref<System::String>(s_UserName()); }
Ref<System::String> GameCenterPlatform::Internal_UserID() { return Ref<System::String>(s_UserID()); }
bool GameCenterPlatform::Internal_Underage() { return s_Underage(); }
// The engine call is declared with a plain object as its result, so this one goes through a typed
// conversion.
Ref<Texture2D> GameCenterPlatform::Internal_UserImage() { return Durnex::As<Texture2D>(s_UserImage()); }
void GameCenterPlatform::Internal_LoadFriends() { s_LoadFriends(); }
void GameCenterPlatform::Internal_LoadAchievementDescriptions() { s_LoadAchievementDescriptions(); }
void GameCenterPlatform::Internal_LoadAchievements() { s_LoadAchievements(); }
void GameCenterPlatform::Internal_ReportProgress(Ref<System::String> id, double progress) { s_ReportProgress(id.Get(), progress); }
void GameCenterPlatform::Internal_ReportScore(int64_t score, Ref<System::String> category) { s_ReportScore(score, category.Get()); }
void GameCenterPlatform::Internal_LoadScores(Ref<System::String> category) { s_LoadScores(category.Get()); }
void GameCenterPlatform::Internal_ShowAchievementsUI() { s_ShowAchievementsUI(); }
void GameCenterPlatform::Internal_ShowLeaderboardUI() { s_ShowLeaderboardUI(); }
void GameCenterPlatform::Internal_LoadUsers(Ref<StringArray> userIds) { s_LoadUsers(userIds.Get()); }
void GameCenterPlatform::Internal_ResetAllAchievements() { s_ResetAllAchievements(); }
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value) { s_ShowDefaultAchievementBanner(value); }
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(Ref<System::String> leaderboardId, int32_t timeScope)
{
    s_ShowSpecificLeaderboardUI(leaderboardId.Get(), timeScope);
}
} // namespace OrvelEngine::SocialPlatforms::GameCenter

namespace OrvelEngine
{
// Registers the leaderboard wrapper, the service interface and the platform class. A name given
// here is what scripts and the native side look up, so renaming a C++ method must leave the text
// as it is.
void RegisterGameCenterPlatformClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using namespace SocialPlatforms::GameCenter;
    using Platform = GameCenterPlatform;
    constexpr const char* kNamespace = "OrvelEngine.SocialPlatforms.GameCenter";
    // The fields are registered along with the methods, flagged private.
    ClassBuilder<GcLeaderboard>(image, kNamespace, "GcLeaderboard")
        .Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, {.flags = kFieldPrivate})
        .Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, {.flags = kFieldPrivate})
        .Constructor<&GcLeaderboard::ctor>()
        .Method<&GcLeaderboard::Wraps>("Wraps")
        .Method<&GcLeaderboard::SetScores>("SetScores")
        .Method<&GcLeaderboard::SetLocalScore>("SetLocalScore")
        .Method<&GcLeaderboard::SetMaxRange>("SetMaxRange")
        .Method<&GcLeaderboard::SetTitle>("SetTitle")
        .Method<&GcLeaderboard::Internal_LoadScores>("Internal_LoadScores")
        .Method<&GcLeaderboard::Internal_LoadScoresWithUsers>("Internal_LoadScoresWithUsers")
        .Method<&GcLeaderboard::Loading>("Loading")
        .Method<&GcLeaderboard::Dispose>("Dispose")
        .Method<&GcLeaderboard::Finalize>("Finalize")
        .Build();
    using Text = Ref<System::String>;
    // Built before the platform class, which needs the result for Implements. LoadScores appears
    // twice, once with a category text and once with a board object; the parameters tell them
    // apart.
    Class* service = InterfaceBuilder(image, "OrvelEngine.SocialPlatforms", "ISocialService")
                         .Method<void(Ref<System::Object>, Ref<BoolCallback>)>("Authenticate")
                         .Method<void(Ref<System::Object>, Ref<BoolCallback>)>("LoadFriends")
                         .Method<void(Ref<StringArray>, Ref<ProfilesCallback>)>("LoadUsers")
                         .Method<void(Ref<DescriptionsCallback>)>("LoadAchievementDescriptions")
                         .Method<void(Ref<AchievementsCallback>)>("LoadAchievements")
                         .Method<void(Text, double, Ref<BoolCallback>)>("ReportProgress")
                         .Method<void(int64_t, Text, Ref<BoolCallback>)>("ReportScore")
                         .Method<void(Text, Ref<ScoresCallback>)>("LoadScores")
                         .Method<void(Ref<System::Object>, Ref<BoolCallback>)>("LoadScores")
                         .Method<bool(Ref<System::Object>)>("IsLoading")
                         .Method<void()>("ShowAchievementsUI")
                         .Method<void()>("ShowLeaderboardUI")
                         .Method<Ref<SocialPlatforms::SocialLeaderboard>()>("CreateLeaderboard")
                         .Method<Ref<SocialPlatforms::SocialAchievement>()>("CreateAchievement")
                         .Method<Ref<SocialPlatforms::SocialLocalUser>()>("get_localUser")
                         .Build();
    // Two C++ names differ from their script names: LoadLeaderboardScores is registered as a
    // second LoadScores, and ShowLeaderboardUIWithId as a second ShowLeaderboardUI. The first must
    // keep the signature of its entry in the interface above.
    ClassBuilder<Platform>(image, kNamespace, "GameCenterPlatform")
        .Implements(service)
        .StaticField("s_AuthenticateCallback", &Platform::s_AuthenticateCallback, {.flags = kFieldPrivate})
        .StaticField("s_FriendsCallback", &Platform::s_FriendsCallback, {.flags = kFieldPrivate})
        .StaticField("s_AchievementDescriptionLoaderCallback", &Platform::s_AchievementDescriptionLoaderCallback, {.flags = kFieldPrivate})
        .StaticField("s_AchievementLoaderCallback", &Platform::s_AchievementLoaderCallback, {.flags = kFieldPrivate})
        .StaticField("s_ProgressCallback", &Platform::s_ProgressCallback, {.flags = kFieldPrivate})
        .StaticField("s_ScoreCallback", &Platform::s_ScoreCallback, {.flags = kFieldPrivate})
        .StaticField("s_ScoreLoaderCallback", &Platform::s_ScoreLoaderCallback, {.flags = kFieldPrivate})
        .StaticField("s_LeaderboardCallback", &Platform::s_LeaderboardCallback, {.flags = kFieldPrivate})
        .StaticField("s_UsersCallback", &Platform::s_UsersCallback, {.flags = kFieldPrivate})
        .StaticField("s_adCache", &Platform::s_adCache, {.flags = kFieldPrivate})
        .StaticField("s_friends", &Platform::s_friends, {.flags = kFieldPrivate})
        .StaticField("s_users", &Platform::s_users, {.flags = kFieldPrivate})
        .StaticField("s_ResetAchievements", &Platform::s_ResetAchievements, {.flags = kFieldPrivate})
        .StaticField("m_LocalUser", &Platform::m_LocalUser, {.flags = kFieldPrivate})
        .StaticField("m_GcBoards", &Platform::m_GcBoards, {.flags = kFieldPrivate})
        .Constructor<&Platform::ctor>()
        .StaticConstructor<&Platform::cctor>()
        .Method<&Platform::Authenticate>("Authenticate")
        .Method<&Platform::LoadFriends>("LoadFriends")
        .Method<&Platform::LoadUsers>("LoadUsers")
        .Method<&Platform::LoadAchievementDescriptions>("LoadAchievementDescriptions")
        .Method<&Platform::LoadAchievements>("LoadAchievements")
        .Method<&Platform::ReportProgress>("ReportProgress")
        .Method<&Platform::ReportScore>("ReportScore")
        .Method<&Platform::LoadScores>("LoadScores")
        .Method<&Platform::LoadLeaderboardScores>("LoadScores")
        .Method<&Platform::IsLoading>("IsLoading")
        .Method<&Platform::ShowAchievementsUI>("ShowAchievementsUI")
        .Method<&Platform::ShowLeaderboardUI>("ShowLeaderboardUI")
        .Method<&Platform::ResetAllAchievements>("ResetAllAchievements")
        .Method<&Platform::ShowDefaultAchievementCompletionBanner>("ShowDefaultAchievementCompletionBanner")
        .Method<&Platform::ShowLeaderboardUIWithId>("ShowLeaderboardUI")
        .Method<&Platform::CreateLeaderboard>("CreateLeaderboard")
        .Method<&Platform::CreateAchievement>("CreateAchievement")
        .Method<&Platform::get_localUser>("get_localUser")
        .Method<&Platform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper")
        .Method<&Platform::ClearFriends>("ClearFriends")
        .Method<&Platform::SetFriends>("SetFriends")
        .Method<&Platform::SetFriendImage>("SetFriendImage")
        .Method<&Platform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper")
        .Method<&Platform::ClearUsers>("ClearUsers")
        .Method<&Platform::SetUser>("SetUser")
        .Method<&Platform::SetUserImage>("SetUserImage")
        .Method<&Platform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper")
        .Method<&Platform::ClearAchievementDescriptions>("ClearAchievementDescriptions")
        .Method<&Platform::SetAchievementDescription>("SetAchievementDescription")
        .Method<&Platform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage")
        .Method<&Platform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback")
        .Method<&Platform::AchievementCallbackWrapper>("AchievementCallbackWrapper")
        .Method<&Platform::ProgressCallbackWrapper>("ProgressCallbackWrapper")
        .Method<&Platform::ScoreCallbackWrapper>("ScoreCallbackWrapper")
        .Method<&Platform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper")
        .Method<&Platform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper")
        .Method<&Platform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback")
        .Method<&Platform::Internal_Authenticate>("Internal_Authenticate")
        .Method<&Platform::Internal_Authenticated>("Internal_Authenticated")
        .Method<&Platform::Internal_UserName>("Internal_UserName")
        .Method<&Platform::Internal_UserID>("Internal_UserID")
        .Method<&Platform::Internal_Underage>("Internal_Underage")
        .Method<&Platform::Internal_UserImage>("Internal_UserImage")
        .Method<&Platform::Internal_LoadFriends>("Internal_LoadFriends")
        .Method<&Platform::Internal_LoadAchievementDescriptions>("Internal_LoadAchievementDescriptions")
        .Method<&Platform::Internal_LoadAchievements>("Internal_LoadAchievements")
        .Method<&Platform::Internal_ReportProgress>("Internal_ReportProgress")
        .Method<&Platform::Internal_ReportScore>("Internal_ReportScore")
        .Method<&Platform::Internal_LoadScores>("Internal_LoadScores")
        .Method<&Platform::Internal_ShowAchievementsUI>("Internal_ShowAchievementsUI")
        .Method<&Platform::Internal_ShowLeaderboardUI>("Internal_ShowLeaderboardUI")
        .Method<&Platform::Internal_LoadUsers>("Internal_LoadUsers")
        .Method<&Platform::Internal_ResetAllAchievements>("Internal_ResetAllAchievements")
        .Method<&Platform::Internal_ShowDefaultAchievementBanner>("Internal_ShowDefaultAchievementBanner")
        .Method<&Platform::Internal_ShowSpecificLeaderboardUI>("Internal_ShowSpecificLeaderboardUI")
        .Build();
}
} // namespace OrvelEngine
