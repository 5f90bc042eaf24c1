#include "Runtime/Social/GameCenterBridge.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Social/GameCenterTransferRecords.h"

struct GameCenterLeaderboard
{
    // Shared with the completion of a load in flight, which may outlive the
    // record (a Dispose before the kit answers).
    struct LoadState
    {
        std::atomic<bool> loading{false};
    };
    GameCenterLeaderboard();
    ~GameCenterLeaderboard();
    GameCenterLeaderboard(const GameCenterLeaderboard&) = delete;
    GameCenterLeaderboard& operator=(const GameCenterLeaderboard&) = delete;

    SocialKit::ScoreQuery query;
    // The script object the results go to. Each load holds a strong handle
    // on it until its results have been handed over, so a board that nothing
    // else holds is not collected (and its record freed) under the kit's
    // completion.
    ScriptingObjectPtr owner;
    std::shared_ptr<LoadState> state = std::make_shared<LoadState>();
};

namespace
{
std::atomic<int32_t> s_LiveLeaderboards{0};
}

GameCenterLeaderboard::GameCenterLeaderboard()
{
    s_LiveLeaderboards.fetch_add(1);
}

GameCenterLeaderboard::~GameCenterLeaderboard()
{
    s_LiveLeaderboards.fetch_sub(1);
}

namespace
{
constexpr int32_t kBlankTextureSize = 76;
constexpr TextureFormat kPlayerTextureFormat = static_cast<TextureFormat>(5);

// One achievement as the cache holds it. Its banner choice is made once,
// when the bridge creates it; achievements loaded from the kit keep theirs
// (none).
struct CachedAchievement
{
    double percent = 0;
    bool showsCompletionBanner = false;
};

// The bridge's process state beside the native state: the class table, the
// banner flag and the achievement cache.
struct BridgeState
{
    bool classesLooked = false;
    bool classes[8] = {};
    bool banner = false;
    std::mutex cacheMutex;
    bool hasCache = false;
    std::map<std::string, CachedAchievement> cache; // by identifier
    GameCenterNativeState* nativeState = nullptr;
};
BridgeState* s_State = nullptr;

BridgeState& SocialBridgeState()
{
    if (s_State == nullptr)
        s_State = new BridgeState();
    return *s_State;
}

// What lives for the process lives for one engine run here: the next run
// starts over (its objects and its script runtime are new).
void ForgetGameCenterBridgeState()
{
    if (s_State != nullptr)
        delete s_State->nativeState;
    delete s_State;
    s_State = nullptr;
}
RegisterStartupShutdown s_RegisterGameCenterBridgeReset(nullptr, &ForgetGameCenterBridgeState, 1);

enum KitClass
{
    kLeaderboardViewController,
    kScore,
    kAchievement,
    kAchievementDescription,
    kLeaderboard,
    kPlayer,
    kAchievementViewController,
    kLocalPlayer,
};
const char* const kKitClassNames[8] = {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                                       "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKLocalPlayer"};

// The kit is linked at run time: its bundle is loaded from where the system
// keeps it, then its classes are looked up by name. Once, also when that
// fails: never retried.
bool HasKitClass(KitClass which)
{
    BridgeState& state = SocialBridgeState();
    if (!state.classesLooked)
    {
        state.classesLooked = true;
        SocialKit& kit = SocialKit::Get();
        const bool loaded = kit.LoadFramework(SocialKit::kFrameworkPath);
        for (int i = 0; i < 8; ++i)
            state.classes[i] = loaded && kit.HasClass(kKitClassNames[i]);
    }
    return state.classes[which];
}

bool SocialVersionAtLeast(const char* version)
{
    return GameCenterBridge::SystemVersionAtLeast(SocialKit::Get().SystemVersion(), version);
}

// The system log of the platform the kit belongs to: the console here.
void SocialSystemLog(const std::string& line)
{
    ConsolePrint("%s", line.c_str());
}

std::string SocialLogPart(const std::string& text)
{
    return text;
}

std::string SocialLogPart(int32_t value)
{
    return std::to_string(value);
}

// A system-log line in the platform's own format texts: each "%@" takes the
// next text (an object's description), each "%d" the next integer, in order.
// A placeholder without a value left stays as it stands.
template<class... Parts>
void SocialSystemLogFormat(const char* format, const Parts&... values)
{
    const std::string parts[] = {SocialLogPart(values)...};
    std::string line;
    size_t next = 0;
    for (const char* c = format; *c != '\0'; ++c)
    {
        if (c[0] == '%' && (c[1] == '@' || c[1] == 'd') && next < sizeof...(Parts))
        {
            line += parts[next++];
            ++c;
            continue;
        }
        line += *c;
    }
    SocialSystemLog(line);
}

// A date's description as the platform's system log writes it, in UTC
// ("2001-09-09 01:46:40 +0000"); "(null)" for no date.
std::string SocialDateText(double secondsSince1970, bool present = true)
{
    if (!present)
        return "(null)";
    // No calendar date that far out (or not a number): the seconds as they are.
    if (!(std::fabs(secondsSince1970) < 1e17))
        return FormatString("%.0f", secondsSince1970);
    const std::time_t whole = static_cast<std::time_t>(secondsSince1970);
    std::tm utc = {};
    if (gmtime_r(&whole, &utc) == nullptr)
        return FormatString("%.0f", secondsSince1970);
    char text[48];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

// A percent from the kit as the records carry it: 0 to 100, and 0 for one
// that is no number.
double SocialRecordPercent(double percent)
{
    return std::isnan(percent) ? 0.0 : std::clamp(percent, 0.0, 100.0);
}

ScriptingStringPtr SocialTextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : GameCenterBridge::KitTextToScript(text);
}

const CommonScriptClasses* SocialCommonClasses()
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

Texture2D* NewPlayerTexture(int width, int height)
{
    auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    if (!texture->InitTexture(width, height, kPlayerTextureFormat, 0, 1))
        return texture;
    texture->AwakeAfterLoad(kAwakeInstantiated);
    return texture;
}

// The size a PNG file's header gives (0 x 0 for anything else). The header
// comes from the service: a size whose pixels the file's bytes could not
// inflate to (deflate expands at most 1032 to 1), even at one bit a pixel,
// is no size, so a few bytes never have a large texture made for them before
// the decoder refuses the file.
void SocialPngSize(const std::vector<uint8_t>& png, int& width, int& height)
{
    width = height = 0;
    if (png.size() < 24)
        return;
    auto word = [&](size_t at) {
        return (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) | (uint32_t(png[at + 2]) << 8) | png[at + 3];
    };
    const uint32_t claimedWidth = word(16);
    const uint32_t claimedHeight = word(20);
    if (claimedWidth > INT32_MAX || claimedHeight > INT32_MAX)
        return;
    constexpr uint64_t kMostInflatedPerByte = 1032;
    // Each row: a filter byte and at least a bit a pixel.
    const uint64_t fewestRawBytes = (uint64_t(claimedWidth) / 8 + 1) * claimedHeight;
    if (fewestRawBytes > uint64_t(png.size()) * kMostInflatedPerByte)
        return;
    width = static_cast<int>(claimedWidth);
    height = static_cast<int>(claimedHeight);
}

ScriptingObjectPtr TextureFromImage(const std::vector<uint8_t>& png)
{
    int width = 0;
    int height = 0;
    SocialPngSize(png, width, height);
    auto* texture = static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    if (texture->InitTexture(width, height, kPlayerTextureFormat, 0, 1))
    {
        texture->AwakeAfterLoad(kAwakeInstantiated);
        if (!png.empty())
            LoadImageIntoTexture(*texture, png.data(), png.size(), false);
    }
    return GetOrCreateScriptObject(texture);
}

void FillScoreRecord(GcScoreDataFields& record, const SocialKit::LeaderboardScore& score)
{
    record.category = SocialTextOrNull(score.leaderboard);
    SplitGcScoreValue(score.value, record);
    record.date = GcRecordSeconds(score.date);
    record.formattedValue = SocialTextOrNull(score.formattedValue);
    record.playerID = SocialTextOrNull(score.playerId);
    record.rank = score.rank;
}

// ---- Lists handed over whole -------------------------------------------------------
// The script platform fills one list at a time (a clear, the entries, their
// images) and an answer takes the list it finds. So a list is handed over
// whole, once all its images are in, and its answer is queued right after:
// the answers of two loads in flight at once (friends and players, or two of
// either) never write into one list by turns, and they are queued in the
// order of their lists. A list that becomes ready while another is being
// handed over, on another thread or inside a script call of that one, waits
// for it and is handed over after it, by the same thread.
struct SocialHandOverQueue
{
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;
    bool busy = false;
};
SocialHandOverQueue& SocialHandOvers()
{
    // Never destroyed: the kit's threads may still answer while the process exits.
    static SocialHandOverQueue* s_Queue = new SocialHandOverQueue();
    return *s_Queue;
}

void HandOverSocialList(std::function<void()> handOver)
{
    SocialHandOverQueue& queue = SocialHandOvers();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.waiting.push_back(std::move(handOver));
        if (queue.busy)
            return;
        queue.busy = true;
    }
    for (;;)
    {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.waiting.empty())
            {
                queue.busy = false;
                return;
            }
            next = std::move(queue.waiting.front());
            queue.waiting.pop_front();
        }
        // One list that fails must not keep the lists behind it waiting for good.
        try
        {
            next();
        }
        catch (const std::exception& failure)
        {
            ErrorString(std::string("Social: a list could not be handed over to the scripts: ") + failure.what());
        }
    }
}

// One image of a list as the kit answered it.
struct SocialImageAnswer
{
    std::vector<uint8_t> png;
    std::string error;
    bool failed = false;
};

// ---- Players ------------------------------------------------------------------
void TriggerUsersCallback(bool friends)
{
    if (friends)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallback("TriggerUsersCallbackWrapper");
}

// A player list on its way to the script platform, with the photos answered so far.
struct SocialPlayerList
{
    std::vector<SocialKit::Player> players;
    std::vector<SocialImageAnswer> photos;
    std::atomic<int32_t> photosAnswered{0};
    bool friends = false;
    bool withPhotos = false;
};

void HandOverPlayers(const SocialPlayerList& list)
{
    const bool friends = list.friends;
    const int32_t count = static_cast<int32_t>(list.players.size());
    InvokeGameCenterCallback(friends ? "ClearFriends" : "ClearUsers", count);
    {
        // Records this thread cannot hand over are left out; the answer still comes.
        ScriptingThreadAttachScope scope(GameCenterScriptDomain());
        if (scope.Usable())
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const SocialKit::Player& player = list.players[static_cast<size_t>(i)];
                GcUserProfileDataFields record = {};
                record.userName = SocialTextOrNull(player.alias);
                record.userID = SocialTextOrNull(player.playerId);
                record.isFriend = player.isFriend ? 1 : 0;
                record.image = list.withPhotos ? nullptr : GameCenterBridge::MakeBlankPlayerTexture();
                InvokeGameCenterCallback(friends ? "SetFriends" : "SetUser", &record, i);
            }
            for (int32_t i = 0; list.withPhotos && i < count; ++i)
            {
                const SocialImageAnswer& photo = list.photos[static_cast<size_t>(i)];
                InvokeGameCenterCallback(friends ? "SetFriendImage" : "SetUserImage",
                                         GameCenterBridge::PhotoResultToTexture(photo.png, photo.failed ? &photo.error : nullptr), i);
            }
        }
    }
    TriggerUsersCallback(friends);
}

void ProcessSocialUsers(const std::vector<SocialKit::Player>& players, bool friends)
{
    auto list = std::make_shared<SocialPlayerList>();
    list->players = players;
    list->friends = friends;
    list->withPhotos = SocialVersionAtLeast("5.0");
    const int32_t count = static_cast<int32_t>(players.size());
    if (count == 0 || !list->withPhotos)
    {
        HandOverSocialList([list] { HandOverPlayers(*list); });
        return;
    }
    // Each list counts its own photos, which may come in any order and on
    // any thread: it is handed over once, after its own last photo.
    list->photos.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        SocialKit::Get().LoadPhoto(players[static_cast<size_t>(i)].playerId, false,
                                   [i, count, list](const std::vector<uint8_t>& png, const std::string* error) {
            SocialImageAnswer& photo = list->photos[static_cast<size_t>(i)];
            photo.png = png;
            photo.failed = error != nullptr;
            photo.error = error != nullptr ? *error : std::string();
            if (list->photosAnswered.fetch_add(1) + 1 == count)
                HandOverSocialList([list] { HandOverPlayers(*list); });
        });
    }
}

void LoadUsersWithCondition(const std::vector<std::string>& ids, bool friends)
{
    if (ids.empty())
    {
        TriggerUsersCallback(friends);
        return;
    }
    // A request to a missing kit class goes nowhere: it is never answered.
    if (!HasKitClass(kPlayer))
        return;
    SocialKit::Get().LoadPlayers(ids, [friends](const std::vector<SocialKit::Player>& players, const std::string* error) {
        if (error != nullptr || players.empty())
            TriggerUsersCallback(friends);
        else
            ProcessSocialUsers(players, friends);
    });
}

// ---- Achievement descriptions -----------------------------------------------------
// A description list on its way to the script platform, with the images answered so far.
struct SocialDescriptionList
{
    std::vector<SocialKit::AchievementDescription> descriptions;
    std::vector<SocialImageAnswer> images;
    std::atomic<int32_t> imagesAnswered{0};
};

void HandOverDescriptions(const SocialDescriptionList& list)
{
    const int32_t count = static_cast<int32_t>(list.descriptions.size());
    InvokeGameCenterCallback("ClearAchievementDescriptions", count);
    {
        ScriptingThreadAttachScope scope(GameCenterScriptDomain());
        if (scope.Usable())
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const SocialKit::AchievementDescription& description = list.descriptions[static_cast<size_t>(i)];
                GcAchievementDescriptionDataFields record = {};
                record.identifier = SocialTextOrNull(description.identifier);
                record.title = SocialTextOrNull(description.title);
                record.achievedDescription = SocialTextOrNull(description.achievedDescription);
                record.unachievedDescription = SocialTextOrNull(description.unachievedDescription);
                record.hidden = description.hidden ? 1 : 0;
                record.points = description.maximumPoints;
                InvokeGameCenterCallback("SetAchievementDescription", &record, i);
            }
            // A failed image leaves its description without one.
            for (int32_t i = 0; i < count && !list.images.empty(); ++i)
            {
                const SocialImageAnswer& image = list.images[static_cast<size_t>(i)];
                if (!image.failed)
                    InvokeGameCenterCallback("SetAchievementDescriptionImage", TextureFromImage(image.png), i);
            }
        }
    }
    QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
}

// ---- Achievements -------------------------------------------------------------
void ReportThroughCache(const std::string& identifier, double percent)
{
    BridgeState& state = SocialBridgeState();
    bool skipped = false;
    bool banner = false;
    {
        std::lock_guard<std::mutex> lock(state.cacheMutex);
        auto found = state.cache.find(identifier);
        if (found != state.cache.end())
        {
            if (found->second.percent >= 100.0 || found->second.percent >= percent)
                skipped = true;
            else
                found->second.percent = percent;
            banner = found->second.showsCompletionBanner;
        }
        else
        {
            CachedAchievement created;
            created.percent = percent;
            created.showsCompletionBanner = SocialVersionAtLeast("5.0") && state.banner;
            state.cache[identifier] = created;
            banner = created.showsCompletionBanner;
        }
    }
    if (skipped)
    {
        QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    SocialKit::Get().ReportAchievement(identifier, percent, banner, [](const std::string* error) {
        QueueGameCenterCallback("ProgressCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

void FillAchievementCache(BridgeState& state, const std::vector<SocialKit::Achievement>& achievements)
{
    state.cache.clear();
    for (const SocialKit::Achievement& achievement : achievements)
        state.cache[achievement.identifier].percent = achievement.percentComplete;
    state.hasCache = true;
}

// ---- Scores ---------------------------------------------------------------------
// The strong handle a load holds on its owner, given up when the load's
// completion has handed the results over (or is dropped unrun). The kit keeps
// a completion as long as it likes, also past the engine's shutdown, which
// frees every handle and script object of the run: a hold made in a run
// that has ended frees nothing (its handle is gone, its slot may be
// another's) and its completion answers nobody.
class SocialOwnerHold
{
public:
    explicit SocialOwnerHold(ScriptingObjectPtr owner)
        : m_Run(ScriptRuntimeStartCount()), m_Owner(owner),
          m_Handle(owner != nullptr ? NewPinnedObjectHandle(owner) : 0)
    {
    }
    ~SocialOwnerHold()
    {
        if (m_Handle != 0 && IsOfLiveRun())
            FreeObjectHandle(m_Handle);
    }
    SocialOwnerHold(const SocialOwnerHold&) = delete;
    SocialOwnerHold& operator=(const SocialOwnerHold&) = delete;

    // The run the load started in still runs and still holds the owner. The
    // handle's target is asked as well: the runtime's shutdown frees the
    // handles before it reports itself stopped.
    bool IsOfLiveRun() const
    {
        if (!IsScriptingRuntimeStarted() || ScriptRuntimeStartCount() != m_Run)
            return false;
        return m_Handle == 0 || ObjectHandleTarget(m_Handle) == m_Owner;
    }

private:
    uint32_t m_Run;
    ScriptingObjectPtr m_Owner;
    ScriptObjectHandle m_Handle;
};

void LoadLeaderboardScores(const SocialKit::ScoreQuery& query, ScriptingObjectPtr owner, bool forOwner,
                           std::shared_ptr<GameCenterLeaderboard::LoadState> loadState)
{
    if (loadState)
        loadState->loading.store(true);
    auto hold = std::make_shared<SocialOwnerHold>(forOwner ? owner : nullptr);
    SocialKit::Get().LoadScores(query, [owner, forOwner, loadState, hold](const SocialKit::ScoreResult& result, const std::string* error) {
        // The load state is shared, not the run's: a record of any run may ask it.
        if (loadState)
            loadState->loading.store(false);
        if (!hold->IsOfLiveRun())
            return;
        ScriptingThreadAttachScope scope(GameCenterScriptDomain());
        const CommonScriptClasses* classes = SocialCommonClasses();
        if (!scope.Usable() || classes == nullptr || classes->gcScoreData == nullptr)
        {
            // The scores cannot be handed over here; the queued answer needs
            // no script thread, and the board's owner still hears of it.
            if (forOwner)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
            return;
        }
        ScriptingArrayPtr array = nullptr;
        if (error != nullptr)
        {
            array = NewScriptArray(classes->gcScoreData, 0);
            SocialSystemLogFormat("Failed to load scores %@\n", *error);
            if (forOwner)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        }
        else
        {
            array = GameCenterBridge::NewScoreRecords(result.scores);
            if (forOwner)
            {
                InvokeGameCenterObjectMethod(owner, "SetScores", array, true);
                if (result.hasLocalPlayerScore)
                {
                    GcScoreDataFields local = {};
                    FillScoreRecord(local, result.localPlayerScore);
                    InvokeGameCenterObjectMethod(owner, "SetLocalScore", &local);
                }
                uint32_t maxRange = static_cast<uint32_t>(result.maxRange);
                InvokeGameCenterObjectMethod(owner, "SetMaxRange", BoxScriptValue(classes->uint32, &maxRange));
                InvokeGameCenterObjectMethod(owner, "SetTitle", GameCenterBridge::KitTextToScript(result.title));
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
            }
        }
        if (!forOwner)
            InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", array);
    });
}
} // namespace

// ---- Native state -----------------------------------------------------------------
GameCenterNativeState& GameCenterNativeState::Get()
{
    BridgeState& state = SocialBridgeState();
    if (state.nativeState == nullptr)
        state.nativeState = new GameCenterNativeState();
    return *state.nativeState;
}

GameCenterNativeState::GameCenterNativeState()
{
    SetGameCenterScriptDomain(ScriptRuntimeDomain());
    m_Available = HasKitClass(kLocalPlayer) && SocialVersionAtLeast("4.1");
}

void GameCenterNativeState::Authenticate()
{
    if (!m_Available)
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (IsAuthenticated())
    {
        InvokeGameCenterCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    // The handler stays installed: each later run of it answers again.
    SocialKit::Get().SetAuthenticateHandler([](const SocialKit::SignInAnswer& answer) {
        SocialKit& kit = SocialKit::Get();
        if (answer.loginViewOffered)
        {
            SocialKit::PresentedView view;
            view.kind = "login";
            kit.Present(view);
            return;
        }
        if (!kit.IsAuthenticated())
        {
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
            return;
        }
        kit.LoadPhoto(kit.PlayerId(), false, [](const std::vector<uint8_t>& png, const std::string* error) {
            {
                ScriptingThreadAttachScope scope(GameCenterScriptDomain());
                if (scope.Usable())
                {
                    ScriptingObjectPtr texture = GameCenterBridge::PhotoResultToTexture(png, error);
                    auto* image = ScriptObjectToNative<Texture2D>(texture);
                    GameCenterNativeState::Get().SetCachedImage(image != nullptr ? image->GetInstanceID() : 0);
                }
            }
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
        });
    });
}

bool GameCenterNativeState::IsAuthenticated() const
{
    return m_Available && SocialKit::Get().IsAuthenticated();
}

std::string GameCenterNativeState::UserName() const
{
    return m_Available ? SocialKit::Get().Alias() : std::string();
}

std::string GameCenterNativeState::UserID() const
{
    return m_Available ? SocialKit::Get().PlayerId() : std::string();
}

bool GameCenterNativeState::IsUnderage() const
{
    return m_Available && SocialKit::Get().IsUnderage();
}

ScriptingObjectPtr GameCenterNativeState::UserImage()
{
    if (IsAuthenticated() && m_Image != 0)
    {
        if (Object* image = FindLiveObject(m_Image))
            return GetOrCreateScriptObject(image);
    }
    ScriptingObjectPtr blank = GameCenterBridge::MakeBlankPlayerTexture();
    auto* image = ScriptObjectToNative<Texture2D>(blank);
    m_Image = image != nullptr ? image->GetInstanceID() : 0;
    return blank;
}

void GameCenterNativeState::LoadFriends()
{
    if (!IsAuthenticated())
    {
        InvokeGameCenterCallback("TriggerFriendsCallbackWrapper", 0);
        return;
    }
    // A failed friend list still answers: as a success, with what the script
    // side already holds.
    SocialKit::Get().LoadFriendIds([](const std::vector<std::string>& ids, const std::string*) { LoadUsersWithCondition(ids, true); });
}

// ---- Bridge actions -------------------------------------------------------------------
namespace GameCenterBridge
{
ScriptingStringPtr KitTextToScript(const std::string& text)
{
    bool replaced = false;
    const std::string wellFormed = ReplaceIllFormedUtf8(text, replaced);
    if (replaced)
        ErrorString("Social: a text from the game kit held bytes that are not UTF-8; each was replaced by U+FFFD");
    return NewScriptStringWithLength(wellFormed.data(), static_cast<int32_t>(wellFormed.size()));
}

bool SystemVersionAtLeast(const std::string& version, const std::string& atLeast)
{
    const char* a = version.c_str();
    const char* b = atLeast.c_str();
    while (*a != '\0' || *b != '\0')
    {
        char* endA = nullptr;
        char* endB = nullptr;
        const long partA = std::strtol(a, &endA, 10);
        const long partB = std::strtol(b, &endB, 10);
        if (partA != partB)
            return partA > partB;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
        // Neither moved on: what is left of both is no number ("4.1beta",
        // a trailing space), and nothing further can tell them apart.
        if (endA == a && endB == b)
            break;
    }
    return true;
}

void LoadUsers(const std::vector<std::string>& playerIds)
{
    LoadUsersWithCondition(playerIds, false);
}

void LoadAchievementDescriptions()
{
    if (!HasKitClass(kAchievementDescription))
        return;
    SocialKit::Get().LoadAchievementDescriptions([](const std::vector<SocialKit::AchievementDescription>& list, const std::string* error) {
        if (error != nullptr)
        {
            SocialSystemLogFormat("Failed to load achievement descriptions %@\n", *error);
            HandOverSocialList([] {
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback");
            });
            return;
        }
        auto descriptions = std::make_shared<SocialDescriptionList>();
        descriptions->descriptions = list;
        const int32_t count = static_cast<int32_t>(list.size());
        if (count == 0)
        {
            HandOverSocialList([descriptions] { HandOverDescriptions(*descriptions); });
            return;
        }
        // This list's own count of answered images: another load's answers
        // may arrive between its own.
        descriptions->images.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            SocialKit::Get().LoadAchievementDescriptionImage(
                list[static_cast<size_t>(i)].identifier,
                [i, count, descriptions](const std::vector<uint8_t>& png, const std::string* imageError) {
                    SocialImageAnswer& image = descriptions->images[static_cast<size_t>(i)];
                    image.png = png;
                    image.failed = imageError != nullptr;
                    // Counted once, by the add itself: two answers on the kit's
                    // threads must not both see the last count.
                    if (descriptions->imagesAnswered.fetch_add(1) + 1 == count)
                        HandOverSocialList([descriptions] { HandOverDescriptions(*descriptions); });
                });
        }
    });
}

void LoadAchievements()
{
    if (!HasKitClass(kAchievement))
        return;
    SocialKit::Get().LoadAchievements([](const std::vector<SocialKit::Achievement>& achievements, const std::string* error) {
        ScriptingThreadAttachScope scope(GameCenterScriptDomain());
        if (!scope.Usable())
            return;
        const CommonScriptClasses* classes = SocialCommonClasses();
        if (classes == nullptr || classes->gcAchievementData == nullptr)
            return;
        BridgeState& state = SocialBridgeState();
        ScriptingArrayPtr array = nullptr;
        if (error != nullptr)
        {
            SocialSystemLogFormat("Failed to load achievements %@\n", *error);
            array = NewScriptArray(classes->gcAchievementData, 0);
        }
        else
        {
            const int32_t count = static_cast<int32_t>(achievements.size());
            array = NewScriptArray(classes->gcAchievementData, count);
            std::lock_guard<std::mutex> lock(state.cacheMutex);
            FillAchievementCache(state, achievements);
            for (int32_t i = 0; i < count; ++i)
            {
                const SocialKit::Achievement& achievement = achievements[static_cast<size_t>(i)];
                SocialSystemLogFormat("Nr %d: %@ - %d - %@\n", i, achievement.identifier, achievement.completed ? 1 : 0,
                                      SocialDateText(achievement.lastReportedDate, achievement.hasLastReportedDate));
                auto* record = static_cast<GcAchievementDataFields*>(ScriptArrayElementAddress(array, i, sizeof(GcAchievementDataFields)));
                record->identifier = SocialTextOrNull(achievement.identifier);
                record->percentComplete = SocialRecordPercent(achievement.percentComplete);
                record->completed = achievement.completed ? 1 : 0;
                record->hidden = achievement.hidden ? 1 : 0;
                record->lastReportedDate = GcRecordSeconds(achievement.lastReportedDate);
            }
        }
        InvokeGameCenterCallback("AchievementCallbackWrapper", array);
    });
}

void ReportProgress(const std::string& identifier, double percent)
{
    if (!HasKitClass(kAchievement))
        return;
    // A percent that is no number would take the cached progress's place,
    // and every later, lower report would pass the skip test: it is refused
    // and answered as a skipped report. Others are held to 0-100.
    if (!std::isfinite(percent))
    {
        ErrorString("Social: the progress reported for the achievement \"" + identifier +
                    "\" is not a finite percent; nothing is reported");
        QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    percent = std::clamp(percent, 0.0, 100.0);
    BridgeState& state = SocialBridgeState();
    {
        std::unique_lock<std::mutex> lock(state.cacheMutex);
        if (state.hasCache)
        {
            // The report takes the lock itself.
            lock.unlock();
            ReportThroughCache(identifier, percent);
            return;
        }
    }
    // No cache yet: the report waits for the achievements; a failed load
    // drops it without an answer.
    SocialKit::Get().LoadAchievements([identifier, percent](const std::vector<SocialKit::Achievement>& achievements, const std::string* error) {
        if (error != nullptr)
            return;
        BridgeState& loaded = SocialBridgeState();
        {
            std::lock_guard<std::mutex> lock(loaded.cacheMutex);
            if (!loaded.hasCache)
                FillAchievementCache(loaded, achievements);
        }
        ReportThroughCache(identifier, percent);
    });
}

void ReportScore(int64_t score, const std::string& leaderboardId)
{
    if (!HasKitClass(kScore))
        return;
    SocialKit::Score report;
    report.leaderboard = leaderboardId;
    report.value = score;
    report.context = 0;
    SocialKit::Get().ReportScore(report, [](const std::string* error) {
        QueueGameCenterCallback("ScoreCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

void LoadCategoryScores(const std::string& leaderboardId)
{
    if (!HasKitClass(kLeaderboard))
        return;
    SocialKit::ScoreQuery query;
    query.leaderboard = leaderboardId;
    query.timeScope = 2;
    query.first = 1;
    query.last = 1;
    LoadLeaderboardScores(query, nullptr, false, nullptr);
}

void ResetAllAchievements()
{
    if (!HasKitClass(kAchievement))
        return;
    // The cache stays as it is.
    SocialKit::Get().ResetAchievements([](const std::string* error) {
        QueueGameCenterCallback("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
    });
}

void SetShowDefaultAchievementBanner(bool show)
{
    SocialBridgeState().banner = show;
}

void ShowAchievementsUI()
{
    if (!HasKitClass(kAchievementViewController))
        return;
    SocialKit::PresentedView view;
    view.kind = "gameCenter";
    view.viewState = 1;
    view.onFinished = [] { SocialKit::Get().Dismiss(); };
    SocialKit::Get().Present(view);
}

void ShowLeaderboardUI(const char* category, int32_t timeScope)
{
    if (!HasKitClass(kLeaderboardViewController))
        return;
    SocialKit::PresentedView view;
    view.kind = "gameCenter";
    view.viewState = 0;
    view.requestedTimeScope = timeScope;
    if (category != nullptr)
    {
        view.leaderboard = category;
        view.timeScope = timeScope;
    }
    view.onFinished = [] { SocialKit::Get().Dismiss(); };
    SocialKit::Get().Present(view);
}

GameCenterLeaderboard* NewRangeLeaderboard(ScriptingObjectPtr owner)
{
    auto* leaderboard = new GameCenterLeaderboard();
    leaderboard->owner = owner;
    return leaderboard;
}

GameCenterLeaderboard* NewPlayersLeaderboard(ScriptingObjectPtr owner, const std::vector<std::string>& playerIds)
{
    GameCenterLeaderboard* leaderboard = NewRangeLeaderboard(owner);
    leaderboard->query.playerIds = playerIds;
    return leaderboard;
}

void LoadLeaderboard(GameCenterLeaderboard* leaderboard, const std::string& leaderboardId, int32_t from, int32_t count,
                     int32_t playerScope, int32_t timeScope)
{
    if (leaderboard == nullptr || !HasKitClass(kLeaderboard))
        return;
    SocialKit::ScoreQuery& query = leaderboard->query;
    query.leaderboard = leaderboardId;
    query.timeScope = timeScope;
    query.friendsOnly = playerScope == 1;
    // The last rank in 64 bits: a script's range may reach past the largest
    // rank (a first rank of 2 with a count of the largest int32).
    const int64_t last = static_cast<int64_t>(from) + static_cast<int64_t>(count) - 1;
    query.first = from;
    query.last = static_cast<int32_t>(std::clamp<int64_t>(last, INT32_MIN, INT32_MAX));
    LoadLeaderboardScores(query, leaderboard->owner, true, leaderboard->state);
}

void LoadLeaderboardForPlayers(GameCenterLeaderboard* leaderboard, const std::string& leaderboardId, int32_t timeScope)
{
    LoadLeaderboard(leaderboard, leaderboardId, 1, 10, 0, timeScope);
}

bool IsLoading(const GameCenterLeaderboard* leaderboard)
{
    return leaderboard != nullptr && leaderboard->state->loading.load();
}

void DisposeLeaderboard(GameCenterLeaderboard* leaderboard)
{
    delete leaderboard;
}

int32_t LiveLeaderboardCount()
{
    return s_LiveLeaderboards.load();
}

ScriptingArrayPtr NewScoreRecords(const std::vector<SocialKit::LeaderboardScore>& scores)
{
    const CommonScriptClasses* classes = SocialCommonClasses();
    if (classes == nullptr || classes->gcScoreData == nullptr)
        return nullptr;
    const int32_t count = static_cast<int32_t>(scores.size());
    ScriptingArrayPtr array = NewScriptArray(classes->gcScoreData, count);
    for (int32_t i = 0; i < count; ++i)
    {
        const SocialKit::LeaderboardScore& score = scores[static_cast<size_t>(i)];
        SocialSystemLogFormat("Nr %d: %@ - %@ - %@\n", i, score.playerId, score.formattedValue, SocialDateText(score.date));
        auto* record = static_cast<GcScoreDataFields*>(ScriptArrayElementAddress(array, i, sizeof(GcScoreDataFields)));
        FillScoreRecord(*record, score);
    }
    return array;
}

ScriptingObjectPtr MakeBlankPlayerTexture()
{
    Texture2D* texture = NewPlayerTexture(kBlankTextureSize, kBlankTextureSize);
    return texture != nullptr ? GetOrCreateScriptObject(texture) : nullptr;
}

ScriptingObjectPtr PhotoResultToTexture(const std::vector<uint8_t>& png, const std::string* error)
{
    if (error != nullptr && png.empty())
        return MakeBlankPlayerTexture();
    return TextureFromImage(png);
}

std::vector<std::string> ScriptStringsToVector(ScriptingArrayPtr strings)
{
    std::vector<std::string> result;
    const int32_t count = strings != nullptr ? ScriptArrayLength(strings) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* text = reinterpret_cast<ScriptingStringPtr>(GetScriptArrayRef(strings, i));
        result.push_back(text != nullptr ? ScriptStringToUtf8(text).c_str() : "");
    }
    return result;
}
} // namespace GameCenterBridge
