// The native half of the social platform over the social kit stand-in: what
// it asks the kit and which platform methods it calls back, at once or
// through the queue, for sign-in, players, achievements and scores.
#include <algorithm>
#include <climits>
#include <functional>
#include <latch>
#include <limits>
#include <thread>
#include <utility>
#include "Platform/SocialKit/SocialKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Social/GameCenterBridge.h"
#include "Runtime/Social/Tests/GameCenterTestPlatform.h"
#include "Runtime/Social/TestSupport/PlayerPhotoFile.h"

using namespace GameCenterTest;

namespace
{
// Drives the native social bridge against a scripted kit and compares, as text, the platform
// methods the bridge calls back with the ones expected, in order. A test usually stores records,
// errors or a system version in the kit, signs in, calls the bridge, then lets Settle run the
// kit's completions and drain the callback queue. Calls taken before any pump or drain are the
// ones made at once, and tests that care about that difference take them separately. The kit is
// one shared object that outlives an engine run, while the bridge keeps what it looked up for that
// run, so table tests restart between cases and script the kit afterwards. Further down, one
// helper fills the script runtime's thread table and a derived fixture adds the texture classes.
class GameCenterBridgeTest : public PlatformFixture
{
protected:
    void SetUp() override
    {
        // The kit outlives the engine run, so stored players, errors and waiting completions of an
        // earlier test are cleared before the platform starts.
        SocialKit::Get().Reset();
        PlatformFixture::SetUp();
    }
    void TearDown() override
    {
        // The kit goes first: completions still waiting in it are dropped while the engine they
        // refer to is still up. The shutdown test further down avoids this function because it
        // needs the opposite order.
        SocialKit::Get().Reset();
        PlatformFixture::TearDown();
    }
    static SocialKit& Kit() { return SocialKit::Get(); }
    // A new engine run for the next case of a table: the bridge looks the
    // kit up once per run.
    void Restart()
    {
        // TearDown and SetUp are virtual, so in the photo fixture this also cleans up and
        // registers the texture classes again. Whatever was set on the kit before this call is
        // lost, so a case scripts its kit after Restart, and script objects of the old run must
        // not be used past it.
        TearDown();
        ShutdownEngine();
        SetUp();
    }
    // The kit's completions, then the queue drained until it is empty: what
    // arrives over as many frames.
    std::vector<std::string> Settle()
    {
        // A completion may ask the kit for more, as a player list is followed by its photos, so
        // one pump is not enough. Four turns cover the longest chain that the tests expect through
        // Settle; a longer one would need more.
        for (int turn = 0; turn < 4; ++turn)
            Kit().PumpCompletions();
        // The queue is drained only after the pumping, and the kit is not pumped again. A request
        // made by a drained callback would therefore still be waiting in the kit when Settle
        // returns.
        while (PendingGameCenterCallbackCount() > 0)
            Drain(1);
        return Names(TakeCalls());
    }
    // Renders a call as name, value in round brackets and text in square ones: value 0 with text
    // "Ann/G:2/1" gives "SetFriends(0)[Ann/G:2/1]". A call without a value gives "()", which keeps
    // it apart from one whose value is 0.
    static std::vector<std::string> Names(const std::vector<Call>& calls)
    {
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.name + (call.value ? "(" + std::to_string(*call.value) + ")" : "()") +
                            (call.text.empty() ? "" : "[" + call.text + "]"));
        return names;
    }
    // Settle's result is dropped on purpose: it takes the sign-in answer out of the recorded
    // calls, so the next Settle of a test lists only what that test caused.
    void SignIn()
    {
        Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        GameCenterNativeState::Get().Authenticate();
        Settle();
    }
    size_t ConsoleLinesStartingWith(const std::string& prefix) const
    {
        // A prefix is enough because the console lines go on with the error text and a line end. A
        // line shorter than the prefix compares as unequal, so it needs no length check.
        size_t count = 0;
        for (const TestSupport::PrintedText& line : m_Log->Console())
            count += line.text.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
};

// Every entry of the script runtime's thread-attach table taken by four
// other threads (as the engine's own threads may hold them) until released.
class BridgeAttachTableHolder
{
public:
    // Returns only when the four threads have passed their attach scope. Each then blocks inside
    // that scope, which keeps its table entry taken until Release lets the thread run out of it.
    BridgeAttachTableHolder()
    {
        for (int i = 0; i < kEntries; ++i)
            m_Holders.emplace_back([this] {
                ScriptingThreadAttachScope scope(GameCenterScriptDomain());
                m_Attached.count_down();
                m_Release.wait();
            });
        // Without this wait the test could go on before the table is full, and the kit's thread
        // might still find a free entry.
        m_Attached.wait();
    }
    // Destroying a std::thread that is still joinable ends the process, so leaving the scope has
    // to release and join the threads even when a test returns early.
    ~BridgeAttachTableHolder() { Release(); }
    BridgeAttachTableHolder(const BridgeAttachTableHolder&) = delete;
    BridgeAttachTableHolder& operator=(const BridgeAttachTableHolder&) = delete;
    void Release()
    {
        // An empty list marks an earlier Release. The check lets the destructor follow an explicit
        // call, because counting a latch down below zero is undefined.
        if (m_Holders.empty())
            return;
        m_Release.count_down();
        // The joins also mean that the attach scopes have ended, so the table entries are free
        // again by the time Release returns.
        for (std::thread& holder : m_Holders)
            holder.join();
        m_Holders.clear();
    }

private:
    // Must be at least the number of entries in the runtime's attach table. With fewer threads an
    // entry would stay free, the kit's thread would attach, and the test that relies on a full
    // table would test nothing.
    static constexpr int kEntries = 4;
    std::latch m_Attached{kEntries};
    // One count is enough for the four threads: they all wait on this latch, and it stays open
    // once it has reached zero.
    std::latch m_Release{1};
    std::vector<std::thread> m_Holders;
};
} // namespace

TEST_F(GameCenterBridgeTest, WithoutTheKitOrBelowItsFirstVersionSignInAnswersNoAtOnce)
{
    struct Case
    {
        const char* what;
        bool kitPresent;
        // Null means that no class is taken out of the kit. The case that names one has the kit
        // present, so it shows that the bundle alone does not make the service available.
        const char* missingClass;
        const char* version;
        bool available;
    };
    const Case cases[] = {
        {"no kit", false, nullptr, "7.0", false},
        {"no local-player class", true, "GKLocalPlayer", "7.0", false},
        {"system 4.0", true, nullptr, "4.0", false},
        {"system 4.1", true, nullptr, "4.1", true},
        {"system 10.3", true, nullptr, "10.3", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case is its own engine run: the class table is looked up once.
        Restart();
        // Has to come after Restart, which resets the kit, and before the first use of the state
        // below, which fixes the result of the lookup for the rest of the run.
        Kit().SetKitPresent(c.kitPresent);
        if (c.missingClass != nullptr)
            Kit().SetClassMissing(c.missingClass);
        Kit().SetSystemVersion(c.version);
        Kit().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
        GameCenterNativeState& state = GameCenterNativeState::Get();
        EXPECT_EQ(state.IsAvailable(), c.available);
        state.Authenticate();
        // Taken with neither a pump nor a drain in between, so whatever is listed here was called
        // from inside Authenticate.
        const std::vector<std::string> atOnce = Names(TakeCalls());
        if (!c.available)
        {
            EXPECT_EQ(atOnce, std::vector<std::string>{"AuthenticateCallbackWrapper(0)"});
            EXPECT_EQ(Kit().PendingCompletions(), 0u) << "nothing reached the kit";
            EXPECT_FALSE(state.IsAuthenticated());
            EXPECT_EQ(state.UserName(), "");
            continue;
        }
        EXPECT_TRUE(atOnce.empty()) << "the kit answers later";
        EXPECT_EQ(Settle(), std::vector<std::string>{"AuthenticateCallbackWrapper(1)"});
        // Signed in now: a second sign-in answers at once.
        state.Authenticate();
        // The kit is not pumped here: the bridge answers from its own signed-in state without a
        // second round through the kit.
        EXPECT_EQ(Names(TakeCalls()), std::vector<std::string>{"AuthenticateCallbackWrapper(1)"});
    }
}

// A missing bundle counts as a finished lookup too. If the bridge took "not found" for "not looked
// up yet", the three requests after the first check would add further loads to the list.
TEST_F(GameCenterBridgeTest, TheKitsBundleIsLoadedFromTheSystemFrameworksOncePerRunAlsoWhenItIsMissing)
{
    const std::vector<std::string> once{"/System/Library/Frameworks/GameKit.framework"};
    for (bool kitPresent : {true, false})
    {
        SCOPED_TRACE(kitPresent ? "kit present" : "kit missing");
        Restart();
        Kit().SetKitPresent(kitPresent);
        EXPECT_EQ(GameCenterNativeState::Get().IsAvailable(), kitPresent);
        // The whole list is compared, so this checks the path and the number of loads together.
        EXPECT_EQ(Kit().FrameworkLoads(), once);
        // Later requests use the table of the first lookup.
        GameCenterBridge::LoadAchievements();
        GameCenterBridge::ReportScore(5, "board");
        GameCenterBridge::ShowAchievementsUI();
        Settle();
        EXPECT_EQ(Kit().FrameworkLoads(), once);
    }
}

TEST_F(GameCenterBridgeTest, SignInOutcomesQueueTheirAnswerAndAViewQueuesNothing)
{
    struct Case
    {
        SocialKit::SignInOutcome outcome;
        // An empty list means that the script side gets no answer at this point: offering the
        // login view shows it and leaves the sign-in open.
        std::vector<std::string> answers;
        size_t views;
    };
    const Case cases[] = {
        {SocialKit::SignInOutcome::kAccepted, {"AuthenticateCallbackWrapper(1)"}, 0},
        {SocialKit::SignInOutcome::kRefused, {"AuthenticateCallbackWrapper(0)"}, 0},
        {SocialKit::SignInOutcome::kDisabled, {"AuthenticateCallbackWrapper(0)"}, 0},
        {SocialKit::SignInOutcome::kLoginViewOffered, {}, 1},
    };
    for (const Case& c : cases)
    {
        Restart();
        Kit().ScriptSignIn(c.outcome, "refused");
        GameCenterNativeState::Get().Authenticate();
        EXPECT_EQ(Settle(), c.answers) << static_cast<int>(c.outcome);
        EXPECT_EQ(Kit().PresentedViews().size(), c.views);
    }
}

// The comparison is strict: with 50 cached, another 50 is skipped like 40 is, while 60 goes out. A
// skipped report is still answered, with 0, so scripts cannot tell it from a failed one. 120 over
// a cached 100 is skipped because it is first held to 100, which is not above the cached value.
TEST_F(GameCenterBridgeTest, ProgressIsReportedOnlyAboveTheCachedPercent)
{
    struct Case
    {
        double cached;
        double reported;
        bool reaches;
    };
    const Case cases[] = {
        {50, 40, false}, {50, 50, false}, {50, 60, true}, {100, 100, false}, {100, 120, false}, {0, 0.5, true},
    };
    SignIn();
    for (const Case& c : cases)
    {
        SocialKit::Achievement stored;
        // The cases share one engine run, so each needs its own identifier, or the cache left by
        // one would decide the next. Ten times the percents keeps fractions apart: 0 and 0.5 give
        // "kills-0-5".
        stored.identifier = "kills-" + std::to_string(int(c.cached * 10)) + "-" + std::to_string(int(c.reported * 10));
        stored.percentComplete = c.cached;
        Kit().StoreAchievement(stored);
        // A load makes the cache from what the kit holds.
        GameCenterBridge::LoadAchievements();
        Settle();
        // The kit's reports pile up over the cases, so only the growth since this point belongs to
        // the current one.
        const size_t reportsBefore = Kit().Reports().size();
        GameCenterBridge::ReportProgress(stored.identifier, c.reported);
        const std::vector<std::string> answers = Settle();
        EXPECT_EQ(answers, std::vector<std::string>{c.reaches ? "ProgressCallbackWrapper(1)" : "ProgressCallbackWrapper(0)"})
            << c.cached << " then " << c.reported;
        EXPECT_EQ(Kit().Reports().size() - reportsBefore, c.reaches ? 1u : 0u);
    }
}

// Values that are not finite are refused with an error and a 0 answer, whereas finite ones outside
// 0 to 100 are moved to the nearer end and reported. A refusal must leave the cache as it was,
// which the report of 40 afterwards depends on.
TEST_F(GameCenterBridgeTest, AProgressThatIsNoNumberIsRefusedAndOthersAreHeldToAWholePercentRange)
{
    SignIn();
    SocialKit::Achievement stored;
    stored.identifier = "half";
    stored.percentComplete = 50;
    Kit().StoreAchievement(stored);
    GameCenterBridge::LoadAchievements();
    Settle();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (double refused : {nan, infinity, -infinity})
    {
        SCOPED_TRACE(refused);
        // Cleared per value, so the single error expected below was written for this value and not
        // for the one before.
        m_Log->Clear();
        GameCenterBridge::ReportProgress("half", refused);
        EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper(0)"});
        EXPECT_TRUE(Kit().Reports().empty());
        EXPECT_EQ(m_Log->CountErrorsStartingWith("Social: the progress reported for the achievement \"half\""), 1u);
    }
    // The cached 50 is still there: a lower report is skipped, a higher one goes.
    GameCenterBridge::ReportProgress("half", 40);
    EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper(0)"});
    EXPECT_TRUE(Kit().Reports().empty());

    const struct
    {
        const char* identifier;
        // 250 becomes 100 and passes the cached 50. "below" becomes 0 and is still sent, because
        // the kit holds no achievement of that name and there is no cached percent to exceed.
        // 1e300 is huge but finite, so it is held to 100 and not refused, and 12.5 keeps its
        // fraction.
        double reported;
        double reaches;
    } cases[] = {{"half", 250, 100}, {"below", -5, 0}, {"above", 1e300, 100}, {"inside", 12.5, 12.5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        const size_t before = Kit().Reports().size();
        GameCenterBridge::ReportProgress(c.identifier, c.reported);
        EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper(1)"});
        // Fatal on purpose: the next line reads the last report, and back() of an empty list is
        // undefined.
        ASSERT_EQ(Kit().Reports().size(), before + 1);
        EXPECT_EQ(Kit().Reports().back().percent, c.reaches);
    }
}

// Progress can only be compared once the achievements are cached, so a first report starts the
// load itself and goes out from the load's completion. When that load fails the report is gone,
// and the script side hears nothing about it.
TEST_F(GameCenterBridgeTest, TheFirstReportWaitsForTheLoadAndAFailedLoadNeverAnswers)
{
    SignIn();
    Kit().SetError(SocialKit::kOpLoadAchievements, "offline");
    GameCenterBridge::ReportProgress("first", 30);
    EXPECT_TRUE(Settle().empty()) << "a failed load drops the report without an answer";
    EXPECT_TRUE(Kit().Reports().empty());

    Kit().SetError(SocialKit::kOpLoadAchievements, "");
    // The failed load has not counted as loaded, so the same call starts a new one. Two kit
    // answers follow in Settle: the load, then the report that waited for it.
    GameCenterBridge::ReportProgress("first", 30);
    EXPECT_TRUE(Kit().Reports().empty()) << "nothing is reported before the achievements have loaded";
    EXPECT_EQ(Settle(), std::vector<std::string>{"ProgressCallbackWrapper(1)"});
    ASSERT_EQ(Kit().Reports().size(), 1u);
    EXPECT_EQ(Kit().Reports()[0].identifier, "first");
    EXPECT_EQ(Kit().Reports()[0].percent, 30);
}

// No version is set, so the kit's own default after a reset applies. The table of the next test
// gives versions on both sides of 5.0.
TEST_F(GameCenterBridgeTest, TheBannerFlagReachesNewAchievementsFromSystemFiveOn)
{
    SignIn();
    GameCenterBridge::SetShowDefaultAchievementBanner(true);
    GameCenterBridge::ReportProgress("banner", 10);
    Settle();
    ASSERT_EQ(Kit().Reports().size(), 1u);
    EXPECT_TRUE(Kit().Reports()[0].showsCompletionBanner);
}

// The flag is read when the bridge makes its achievement object, and later reports reuse that
// object. "before" thus stays without a banner though the flag is on at its second report, and
// "after" keeps its banner though the flag is off by then. "loaded" came from the kit and gets
// none either way.
TEST_F(GameCenterBridgeTest, TheBannerChoiceIsMadeWhenTheBridgeCreatesAnAchievement)
{
    struct Case
    {
        const char* version;
        // The reports, in order, with the banner each should carry.
        std::vector<std::pair<std::string, bool>> reports;
    };
    const Case cases[] = {
        // Made before the flag was set, made after it, loaded from the kit; then each again,
        // with the flag on and then off: every achievement keeps what it got when it was made.
        {"7.0",
         {{"before", false}, {"after", true}, {"loaded", false}, {"before", false}, {"after", true}, {"loaded", false}}},
        // Below 5.0 no achievement is given a banner.
        {"4.3",
         {{"before", false}, {"after", false}, {"loaded", false}, {"before", false}, {"after", false}, {"loaded", false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Restart();
        Kit().SetSystemVersion(c.version);
        SocialKit::Achievement loaded;
        loaded.identifier = "loaded";
        loaded.percentComplete = 10;
        Kit().StoreAchievement(loaded);
        SignIn();
        GameCenterBridge::LoadAchievements();
        // The load has to be finished here. A report made earlier would wait for it, and the flag
        // could have changed before the achievement is created.
        Settle();
        GameCenterBridge::ReportProgress("before", 10);
        GameCenterBridge::SetShowDefaultAchievementBanner(true);
        GameCenterBridge::ReportProgress("after", 10);
        GameCenterBridge::ReportProgress("loaded", 20);
        // The percents rise from report to report (10 then 20, and 10, 20, 30 for the loaded one),
        // since a repeated value would be skipped and leave a gap in the expected list.
        GameCenterBridge::ReportProgress("before", 20);
        GameCenterBridge::SetShowDefaultAchievementBanner(false);
        GameCenterBridge::ReportProgress("after", 20);
        GameCenterBridge::ReportProgress("loaded", 30);
        Settle();
        std::vector<std::pair<std::string, bool>> reports;
        for (const SocialKit::Report& report : Kit().Reports())
            reports.emplace_back(report.identifier, report.showsCompletionBanner);
        EXPECT_EQ(reports, c.reports);
    }
}

// The value in the call is the array's length and the text lists identifier, percent, completed,
// hidden and date. 86400.9 seconds are cut to 86400. A failed load looks to scripts like a player
// without achievements; only the console line tells the two apart.
TEST_F(GameCenterBridgeTest, AchievementsArriveAsOneArrayAndAFailureAsAnEmptyOne)
{
    SignIn();
    SocialKit::Achievement done;
    done.identifier = "done";
    done.percentComplete = 100;
    done.completed = true;
    done.hidden = true;
    done.lastReportedDate = 86400.9;
    Kit().StoreAchievement(done);
    GameCenterBridge::LoadAchievements();
    EXPECT_EQ(Settle(), std::vector<std::string>{"AchievementCallbackWrapper(1)[done:100:1:1:86400;]"});
    Kit().SetError(SocialKit::kOpLoadAchievements, "offline");
    GameCenterBridge::LoadAchievements();
    EXPECT_EQ(Settle(), std::vector<std::string>{"AchievementCallbackWrapper(0)"});
    EXPECT_EQ(ConsoleLinesStartingWith("Failed to load achievements offline"), 1u);
}

// Percents coming from the kit are treated more mildly than reported ones: infinity becomes 100
// and minus infinity 0 where a report would be refused, and a value that is no number reads as 0.
// 42.5 shows as 42 in the recorded text, so this test does not pin down the fraction.
TEST_F(GameCenterBridgeTest, PercentsFromTheKitReachTheRecordsInsideTheirRange)
{
    SignIn();
    const struct
    {
        const char* identifier;
        double percent;
    } stored[] = {
        {"a", std::numeric_limits<double>::quiet_NaN()},
        {"b", -5.0},
        {"c", 250.0},
        {"d", std::numeric_limits<double>::infinity()},
        {"e", -std::numeric_limits<double>::infinity()},
        {"f", 42.5},
    };
    for (const auto& achievement : stored)
        Kit().StoreAchievement({achievement.identifier, achievement.percent, false, false, false, 0});
    GameCenterBridge::LoadAchievements();
    const std::string expected = "AchievementCallbackWrapper(6)[a:0:0:0:0;b:0:0:0:0;c:100:0:0:0;d:100:0:0:0;"
                                 "e:0:0:0:0;f:42:0:0:0;]";
    EXPECT_EQ(Settle(), std::vector<std::string>{expected});
}

TEST_F(GameCenterBridgeTest, DatesPastTheRecordsRangeHoldAtItsEnds)
{
    // The kit's dates are doubles: whatever they hold, the record's whole
    // seconds stay inside their 32 bits, truncated toward zero (the same
    // achievement is stored again for each case).
    const struct
    {
        // -0.9 must give 0, where rounding down would give -1. 2147483647.9 and -2147483648.9 lie
        // less than one second past the ends and hold there. Converting a double outside the
        // 32-bit range, or one that is no number, straight to int32_t is undefined in C++, so
        // these values have to be sorted out before the cast.
        double seconds;
        int32_t recorded;
    } dates[] = {
        {-0.9, 0},
        {2147483647.9, INT32_MAX},
        {1e10, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {-1e10, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    SignIn();
    for (const auto& date : dates)
    {
        Kit().StoreAchievement({"dated", 50, false, false, true, date.seconds});
        GameCenterBridge::LoadAchievements();
        const std::string expected =
            "AchievementCallbackWrapper(1)[dated:50:0:0:" + std::to_string(date.recorded) + ";]";
        EXPECT_EQ(Settle(), std::vector<std::string>{expected}) << date.seconds;
    }
}

// The list is cleared to its new length first, then filled, then given its images, and the answer
// comes last. Texts the kit leaves out arrive as null. "second" has no image and gets no image
// call, unlike a player without a photo, who is given a blank texture. A failed load ends in the
// same two calls as an empty list.
TEST_F(GameCenterBridgeTest, DescriptionsFillTheListAtOnceAndTheCallbackIsQueued)
{
    SignIn();
    GameCenterBridge::LoadAchievementDescriptions();
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearAchievementDescriptions(0)", "TriggerAchievementDescriptionCallback()"}));

    SocialKit::AchievementDescription first;
    first.identifier = "first";
    first.title = "First";
    first.achievedDescription = "Done";
    first.hidden = true;
    first.maximumPoints = 10;
    first.image = SocialTest::RedGreenPhotoFile();
    SocialKit::AchievementDescription second;
    second.identifier = "second";
    second.title = "Second";
    Kit().StoreAchievementDescription(first);
    Kit().StoreAchievementDescription(second);
    GameCenterBridge::LoadAchievementDescriptions();
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearAchievementDescriptions(2)",
                                                  "SetAchievementDescription(0)[first/First/Done/<null>/1/10]",
                                                  "SetAchievementDescription(1)[second/Second/<null>/<null>/0/0]",
                                                  "SetAchievementDescriptionImage(0)", "TriggerAchievementDescriptionCallback()"}));

    Kit().SetError(SocialKit::kOpLoadAchievementDescriptions, "offline");
    GameCenterBridge::LoadAchievementDescriptions();
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearAchievementDescriptions(0)", "TriggerAchievementDescriptionCallback()"}));
    EXPECT_EQ(ConsoleLinesStartingWith("Failed to load achievement descriptions offline"), 1u);
}

// Two loads in flight at once: the second one starts, and all its kit
// answers come, while the first list's images are being handed over (as
// the kit's threads may interleave them). Each list is answered once, after
// its own last image, and a list that becomes ready while another is being
// handed over waits for it: its entries never land between the other's.
TEST_F(GameCenterBridgeTest, TwoLoadsInFlightAtOnceAreEachAnsweredOnce)
{
    // Gives the description an image, because the interleaving under test happens between image
    // calls; without images there would be no point at which to start the second load.
    const auto describe = [](const char* identifier) {
        SocialKit::AchievementDescription description;
        description.identifier = identifier;
        description.title = identifier;
        description.image = SocialTest::RedGreenPhotoFile();
        return description;
    };
    const struct
    {
        const char* name;
        std::function<void()> first;
        const char* image; // the first load's image setter
        // With three images, index 1 is the middle one: the first list has begun its handover and
        // still has one image to go.
        int32_t startAfter;  // the image of the first load after which the second starts
        std::function<void()> second;
        std::vector<std::string> answers;
    } cases[] = {
        {"two player lists", [] { GameCenterBridge::LoadUsers({"G:2", "G:3", "G:4"}); }, "SetUserImage", 1,
         [] { GameCenterBridge::LoadUsers({"G:5"}); }, {"TriggerUsersCallbackWrapper()", "TriggerUsersCallbackWrapper()"}},
        {"friends, then players", [] { GameCenterNativeState::Get().LoadFriends(); }, "SetFriendImage", 1,
         [] { GameCenterBridge::LoadUsers({"G:5"}); },
         {"TriggerFriendsCallbackWrapper(1)", "TriggerUsersCallbackWrapper()"}},
        // The service's list shrank to one description in between: the first
        // load's last image is no longer there (an answer all the same).
        {"two description lists", [] { GameCenterBridge::LoadAchievementDescriptions(); }, "SetAchievementDescriptionImage", 1,
         [describe] {
             Kit().Reset();
             Kit().StoreAchievementDescription(describe("only"));
             GameCenterBridge::LoadAchievementDescriptions();
         },
         {"TriggerAchievementDescriptionCallback()", "TriggerAchievementDescriptionCallback()"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        for (const char* id : {"G:2", "G:3", "G:4"})
            Kit().StorePlayer({id, id, "", true, SocialTest::RedGreenPhotoFile()});
        Kit().StorePlayer({"G:5", "G:5", "", false, SocialTest::RedGreenPhotoFile()});
        for (const char* identifier : {"one", "two", "three"})
            Kit().StoreAchievementDescription(describe(identifier));
        SignIn();
        bool started = false;
        // Runs right after an image call, while the first list is still being handed over on this
        // thread. Starting the second load and pumping the kit from here nests its completions
        // inside the first handover, which a kit with several threads would cause by timing.
        Platform::s_AfterImage = [&](const char* name, int32_t index) {
            // The second load makes image calls of its own that may come through this hook as
            // well, so the flag keeps it from being started again.
            if (started || std::string(name) != c.image || index != c.startAfter)
                return;
            started = true;
            c.second();
            // Two pumps bring both stages of the second load, the list and then its images, while
            // the first list is unfinished.
            Kit().PumpCompletions();
            Kit().PumpCompletions();
        };
        c.first();
        const std::vector<std::string> calls = Settle();
        // The hook is static and refers to locals of this loop pass, so it must be cleared before
        // they go out of scope.
        Platform::s_AfterImage = nullptr;
        EXPECT_TRUE(started);
        std::vector<std::string> answers;
        // The first list's three images all come before the second list's clear.
        int clears = 0;
        int firstImages = 0;
        for (const std::string& call : calls)
        {
            // rfind with position 0 can only match at the start of the text, so these are prefix
            // tests.
            if (call.rfind("Trigger", 0) == 0)
                answers.push_back(call);
            clears += call.rfind("Clear", 0) == 0 ? 1 : 0;
            // Counts the first load's images only while exactly one clear has been seen. An image
            // that slipped behind the second list's clear would be missing from the three
            // expected, also where both lists use the same setter name.
            firstImages += clears == 1 && call.rfind(c.image, 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(clears, 2);
        EXPECT_EQ(firstImages, 3);
    }
}

// The kit's texts need not be UTF-8: a stray byte in one costs that one
// character, not the whole text, and the text itself is not logged.
TEST_F(GameCenterBridgeTest, KitTextsThatAreNotUtf8ReachTheRecordsWithTheStrayBytesReplaced)
{
    SignIn();
    SocialKit::AchievementDescription description;
    description.identifier = "first";
    description.title = "Fi\xFFrst";
    // The text ends inside a three-byte character. Its two leftover bytes are replaced one by one,
    // giving two replacement characters (EF BF BD each), while the single stray byte in the title
    // gives one.
    description.achievedDescription = "Done \xE2\x82";
    Kit().StoreAchievementDescription(description);
    TakeCalls();
    GameCenterBridge::LoadAchievementDescriptions();
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearAchievementDescriptions(1)",
                                                  "SetAchievementDescription(0)[first/Fi\xEF\xBF\xBDrst/Done "
                                                  "\xEF\xBF\xBD\xEF\xBF\xBD/<null>/0/0]",
                                                  "TriggerAchievementDescriptionCallback()"}));
    size_t replacements = 0;
    for (const std::string& message : m_Log->Messages())
    {
        replacements += message.find("not UTF-8") != std::string::npos ? 1 : 0;
        // "rst" is the end of the title, so finding it in a message would mean that the kit's text
        // had been logged.
        EXPECT_EQ(message.find("rst"), std::string::npos) << message;
    }
    // One message per repaired text, not per replaced byte: the title and the achieved text make
    // two, though three bytes were replaced.
    EXPECT_EQ(replacements, 2u);
}

// An empty friend list makes no ClearFriends call at all, only the answer, so it looks the same to
// scripts as the failed load in the second case.
TEST_F(GameCenterBridgeTest, FriendListsByVersion)
{
    struct Case
    {
        const char* version;
        bool withFriend;
        bool friendLoadFails;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"7.0", false, false, {"TriggerFriendsCallbackWrapper(1)"}},
        // A failed friend list answers as a success: the script side keeps what it has.
        {"7.0", true, true, {"TriggerFriendsCallbackWrapper(1)"}},
        {"7.0", true, false, {"ClearFriends(1)", "SetFriends(0)[Ann/G:2/1]", "SetFriendImage(0)",
                              "TriggerFriendsCallbackWrapper(1)"}},
        // Below 5.0: a blank texture in the record and the answer right after, no photo.
        {"4.3", true, false, {"ClearFriends(1)", "SetFriends(0)[Ann/G:2/1]", "TriggerFriendsCallbackWrapper(1)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Restart();
        Kit().SetSystemVersion(c.version);
        if (c.withFriend)
            Kit().StorePlayer({"G:2", "Ann", "Ann A.", true, SocialTest::RedGreenPhotoFile()});
        if (c.friendLoadFails)
            Kit().SetError(SocialKit::kOpLoadFriends, "offline");
        SignIn();
        GameCenterNativeState::Get().LoadFriends();
        EXPECT_EQ(Settle(), c.expected);
    }
}

// The bridge with the engine's texture classes, as the player has them: the
// photos it hands over become textures.
class GameCenterBridgePhotoTest : public GameCenterBridgeTest
{
protected:
    // Runs after the base fixture has the engine up. Restart comes through here too, so the
    // classes are registered anew for each engine run of a table.
    void SetUp() override
    {
        GameCenterBridgeTest::SetUp();
        EditorExtension::RegisterClassCallbacks();
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        CallAllClassRegistrations();
        CallAllClassInits();
        CallAllClassPostInits();
    }
    void TearDown() override
    {
        // The kit and the platform go down while the texture classes are still registered, because
        // textures made by a test may exist until then; the class cleanup comes last.
        GameCenterBridgeTest::TearDown();
        CallAllClassCleanups();
    }
    // The edges of every texture made so far.
    static std::vector<std::pair<int, int>> TextureSizes()
    {
        std::vector<Object*> textures;
        FindAllObjectsOfClass(Texture2D::kClassID, &textures, true);
        std::vector<std::pair<int, int>> sizes;
        // The casts hold because the search was made with the class id of Texture2D. The order of
        // the result is not relied on: the caller compares sizes by removing matches.
        for (Object* texture : textures)
            sizes.emplace_back(static_cast<Texture2D*>(texture)->GetDataWidth(), static_cast<Texture2D*>(texture)->GetDataHeight());
        return sizes;
    }
};

// The photo's header comes from the service: a size its few bytes cannot
// hold has no texture of that size made for it before the decoder refuses
// the file. A photo that holds its size is decoded at that size.
TEST_F(GameCenterBridgePhotoTest, APhotoHeaderClaimingMorePixelsThanItsBytesHoldSizesNoTexture)
{
    // In a PNG file an 8-byte signature and 8 bytes of chunk length and type precede the header
    // data, so the width lies at bytes 16 to 19 and the height at 20 to 23, high byte first.
    // 0x2710 is 10000. The pixel data and the header's checksum stay as they were.
    std::vector<uint8_t> claimsMore = SocialTest::RedGreenPhotoFile();
    ASSERT_GT(claimsMore.size(), 24u);
    for (size_t at : {size_t(16), size_t(20)})
    {
        // 10000 in the width and height words: 400 MB at four bytes a pixel.
        claimsMore[at] = 0;
        claimsMore[at + 1] = 0;
        claimsMore[at + 2] = 0x27;
        claimsMore[at + 3] = 0x10;
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> photo;
        std::pair<int, int> photoTexture;
        size_t refusals;
    };
    const Case cases[] = {
        {"holds its size", SocialTest::RedGreenPhotoFile(), {2, 1}, 0},
        // The decoder's stand-in image is 8 x 8.
        {"claims more", claimsMore, {8, 8}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restart();
        Kit().StorePlayer({"G:2", "Ann", "", true, c.photo});
        SignIn();
        const BaseAllocator* pixels = AccessMemoryManager().AllocatorForLabel(kMemTexture);
        ASSERT_NE(pixels, nullptr);
        // The peak is watched as well as the textures left at the end, because a large one made
        // and freed again before the decoder gave up would show only here.
        const size_t peakBefore = pixels->PeakUsedBytes();
        const std::vector<std::pair<int, int>> before = TextureSizes();
        GameCenterNativeState::Get().LoadFriends();
        EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearFriends(1)", "SetFriends(0)[Ann/G:2/1]", "SetFriendImage(0)",
                                                      "TriggerFriendsCallbackWrapper(1)"}));
        // 16 MB leaves ample room for the small textures of this test and stays far below the 400
        // MB that the claimed size would take.
        EXPECT_LT(pixels->PeakUsedBytes(), peakBefore + size_t(16) * 1024 * 1024);
        std::vector<std::pair<int, int>> after = TextureSizes();
        for (const std::pair<int, int>& size : before)
        {
            // Removes one match for each texture that existed before, so several of the same size
            // are counted properly. What is left over is what the load added: 2 x 1 for the good
            // photo, 8 x 8 for the refused one.
            auto kept = std::find(after.begin(), after.end(), size);
            // Fatal because erasing the end iterator in the next step would be undefined.
            ASSERT_NE(kept, after.end());
            after.erase(kept);
        }
        EXPECT_EQ(after, (std::vector<std::pair<int, int>>{c.photoTexture})) << "the one new texture";
        EXPECT_EQ(m_Log->CountContaining("Could not decode PNG image"), c.refusals);
    }
}

// Signed out is the case answered with 0, and directly, without pump or drain. A friend list that
// fails while signed in answers 1 instead.
TEST_F(GameCenterBridgeTest, FriendsWhileSignedOutAnswerNoAtOnce)
{
    GameCenterNativeState::Get().LoadFriends();
    EXPECT_EQ(Names(TakeCalls()), std::vector<std::string>{"TriggerFriendsCallbackWrapper(0)"});
}

// The list is sized by the players the kit found, not by the ids asked for: two ids give
// ClearUsers(1), and the unknown one leaves no gap or error behind. The 0 at the end of Ann's
// record says that she is no friend.
TEST_F(GameCenterBridgeTest, PlayersAskedByIdAnswerThroughTheUsersEntries)
{
    Kit().StorePlayer({"G:2", "Ann", "", false, {}});
    SignIn();
    GameCenterBridge::LoadUsers({"G:2", "G:unknown"});
    // Ann has no photo: the photo fails and a blank texture stands in.
    EXPECT_EQ(Settle(), (std::vector<std::string>{"ClearUsers(1)", "SetUser(0)[Ann/G:2/0]", "SetUserImage(0)",
                                                  "TriggerUsersCallbackWrapper()"}));
    // Asking for nobody is answered without ClearUsers, so whatever list the script side holds is
    // not touched by it.
    GameCenterBridge::LoadUsers({});
    EXPECT_EQ(Settle(), std::vector<std::string>{"TriggerUsersCallbackWrapper()"});
}

TEST_F(GameCenterBridgeTest, PlayerListsThatReachAMissingPlayerClassAreNeverAnswered)
{
    // Set before the sign-in, which triggers the class lookup of this run; a class taken away
    // later would not be noticed.
    Kit().SetClassMissing("GKPlayer");
    Kit().StorePlayer({"G:2", "Ann", "", true, {}});
    SignIn();
    GameCenterBridge::LoadUsers({"G:2"});
    EXPECT_TRUE(Settle().empty());
    GameCenterNativeState::Get().LoadFriends();
    EXPECT_TRUE(Settle().empty());
    // Nothing is left waiting in the kit, so the missing answers are not merely late.
    EXPECT_EQ(Kit().PendingCompletions(), 0u);
    // No ids to ask for: answered without the class.
    GameCenterBridge::LoadUsers({});
    EXPECT_EQ(Settle(), std::vector<std::string>{"TriggerUsersCallbackWrapper()"});
}

// Only the best of the three scores comes back. 2147483648 is one past the signed 32-bit range:
// its low half alone reads as a negative number, so a wrong join of the record's two halves would
// show here. The score of -1 must rank last, which it would not if scores were compared as
// unsigned.
TEST_F(GameCenterBridgeTest, ACategoryLoadAsksForTheTopScoreAndAnswersEmptyOnFailure)
{
    Kit().StoreLeaderboard({"board", "Board"});
    const SocialKit::LeaderboardScore scores[] = {
        {"board", "G:1", 5, 0, 10, 0, ""}, {"board", "G:2", int64_t(1) << 31, 0, 20, 0, ""}, {"board", "G:3", -1, 0, 30, 0, ""}};
    for (const SocialKit::LeaderboardScore& score : scores)
        Kit().StoreScore(score);
    SignIn();
    GameCenterBridge::LoadCategoryScores("board");
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreLoaderCallbackWrapper(1)[board/2147483648/G:2/1/2147483648;]"});
    Kit().SetError(SocialKit::kOpLoadScores, "offline");
    GameCenterBridge::LoadCategoryScores("board");
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreLoaderCallbackWrapper(0)"});
    EXPECT_EQ(ConsoleLinesStartingWith("Failed to load scores offline"), 1u);
}

// The owner gets the scores, the local player's score, the range and the title before the queued
// answer, so a script finds them in place when its callback runs. A failed load brings only the
// answer 0 and none of the setters, leaving what the owner had.
TEST_F(GameCenterBridgeTest, ALeaderboardLoadSetsItsOwnerAndQueuesItsAnswer)
{
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    Kit().StoreScore({"board", "G:2", 9, 0, 20, 0, ""});
    SignIn();
    Ref<Leaderboard> owner = Durnex::New<Leaderboard>();
    GameCenterLeaderboard* record = GameCenterBridge::NewRangeLeaderboard(owner.Get());
    EXPECT_FALSE(GameCenterBridge::IsLoading(record));
    GameCenterBridge::LoadLeaderboard(record, "board", 1, 10, 0, 2);
    EXPECT_TRUE(GameCenterBridge::IsLoading(record));
    EXPECT_EQ(Settle(), (std::vector<std::string>{"SetScores(2)[board/9/G:2/1/9;board/7/G:1/2/7;]", "SetLocalScore()[board/7/G:1/2/7]",
                                                  "SetMaxRange(2)", "SetTitle()[Board]", "LeaderboardCallbackWrapper(1)"}));
    // The same record is used for a second load below: once a load has been answered, the record
    // is free for another until it is disposed.
    EXPECT_FALSE(GameCenterBridge::IsLoading(record));

    Kit().SetError(SocialKit::kOpLoadScores, "offline");
    GameCenterBridge::LoadLeaderboard(record, "board", 1, 10, 0, 2);
    EXPECT_EQ(Settle(), std::vector<std::string>{"LeaderboardCallbackWrapper(0)"});
    EXPECT_EQ(ConsoleLinesStartingWith("Failed to load scores offline"), 1u);
    GameCenterBridge::DisposeLeaderboard(record);
    EXPECT_FALSE(GameCenterBridge::IsLoading(nullptr));
}

// A leaderboard load still in the kit when the engine shuts down: the
// runtime frees every handle at shutdown, so the load's hold on its owner
// must not be freed again, nor its owner (gone with that run) be called,
// whether the kit runs the completion in the next run or drops it unrun.
TEST_F(GameCenterBridgeTest, ALeaderboardLoadPendingAtShutdownTouchesNothingOfThatRun)
{
    const struct
    {
        const char* name;
        bool disposedFirst;
        std::function<void()> settleStaleLoad;
    } cases[] = {
        {"run in the next run", false, [] { SocialKit::Get().PumpCompletions(); }},
        {"dropped unrun", false, [] { SocialKit::Get().Reset(); }},
        {"disposed, then run", true, [] { SocialKit::Get().PumpCompletions(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kit().StoreLeaderboard({"board", "Board"});
        Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
        SignIn();
        Ref<Leaderboard> owner = Durnex::New<Leaderboard>();
        GameCenterLeaderboard* record = GameCenterBridge::NewRangeLeaderboard(owner.Get());
        GameCenterBridge::LoadLeaderboard(record, "board", 1, 10, 0, 2);
        // The cases mean something only while the load is still held by the kit, so anything else
        // ends the test here.
        ASSERT_EQ(Kit().PendingCompletions(), 1u);
        if (c.disposedFirst)
            GameCenterBridge::DisposeLeaderboard(record);
        // The test's own hold on the owner is given up while the runtime that issued it still
        // runs.
        owner = nullptr;

        // The engine shuts down with the load in the kit, then starts again.
        PlatformFixture::TearDown();
        ShutdownEngine();
        PlatformFixture::SetUp();
        c.settleStaleLoad();
        EXPECT_TRUE(Settle().empty()) << "nothing of the last run is called";
        EXPECT_EQ(m_Log->CountContaining("already freed"), 0u);
        EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
        // The native record outlives the engine run and still needs its one disposal; in the third
        // case it has already had it.
        if (!c.disposedFirst)
            GameCenterBridge::DisposeLeaderboard(record);
        // Also covers the record that was disposed with its load still out: once the stale
        // completion has run or been dropped, it must be gone as well.
        EXPECT_EQ(GameCenterBridge::LiveLeaderboardCount(), 0);
        Restart();
    }
}

TEST_F(GameCenterBridgeTest, TheSystemLogDescribesEachLoadedAchievementAndScoreAndEachFailure)
{
    SignIn();
    SocialKit::Achievement dated;
    dated.identifier = "dated";
    dated.completed = true;
    dated.hasLastReportedDate = true;
    dated.lastReportedDate = 86400.9;
    SocialKit::Achievement undated;
    undated.identifier = "undated";
    Kit().StoreAchievement(dated);
    Kit().StoreAchievement(undated);
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 1000000000, 0, ""});
    Kit().StoreScore({"board", "G:2", 9, 0, 20, 0, ""});
    // Empties the log, runs the load through to its answer and returns the console lines, so each
    // comparison sees the lines of that load alone.
    const auto logged = [this](const std::function<void()>& load) {
        m_Log->Clear();
        load();
        Settle();
        std::vector<std::string> lines;
        for (const TestSupport::PrintedText& line : m_Log->Console())
            lines.push_back(line.text);
        return lines;
    };
    // The number after the identifier is the completed flag, not the percent: "dated" shows 1
    // though no percent was set for it. 86400.9 seconds print as the first second of 2 January
    // 1970, and an achievement without a date prints "(null)".
    EXPECT_EQ(logged(&GameCenterBridge::LoadAchievements),
              (std::vector<std::string>{"Nr 0: dated - 1 - 1970-01-02 00:00:00 +0000\n", "Nr 1: undated - 0 - (null)\n"}));
    // A score's player id stays out of the log.
    EXPECT_EQ(logged([] { GameCenterBridge::LoadCategoryScores("board"); }),
              std::vector<std::string>{"Nr 0: G:2 - 9 - 1970-01-01 00:00:20 +0000\n"});
    Ref<Leaderboard> owner = Durnex::New<Leaderboard>();
    GameCenterLeaderboard* record = GameCenterBridge::NewRangeLeaderboard(owner.Get());
    // Lines follow the ranking, not the order of storing: G:2 with 9 is number 0 although it was
    // stored second.
    EXPECT_EQ(logged([record] { GameCenterBridge::LoadLeaderboard(record, "board", 1, 10, 0, 2); }),
              (std::vector<std::string>{"Nr 0: G:2 - 9 - 1970-01-01 00:00:20 +0000\n", "Nr 1: G:1 - 7 - 2001-09-09 01:46:40 +0000\n"}));
    GameCenterBridge::DisposeLeaderboard(record);

    // A failure's line carries the error's text as it stands, also a "%" in it.
    const struct
    {
        SocialKit::Operation operation;
        std::function<void()> load;
        // If the error text were itself used as a format, its "% o" and "%@" would be read as
        // conversions for arguments that were not passed.
        const char* line;
    } failures[] = {
        {SocialKit::kOpLoadAchievements, &GameCenterBridge::LoadAchievements, "Failed to load achievements 50% %@ off\n"},
        {SocialKit::kOpLoadAchievementDescriptions, &GameCenterBridge::LoadAchievementDescriptions,
         "Failed to load achievement descriptions 50% %@ off\n"},
        {SocialKit::kOpLoadScores, [] { GameCenterBridge::LoadCategoryScores("board"); }, "Failed to load scores 50% %@ off\n"},
    };
    for (const auto& failure : failures)
    {
        Kit().SetError(failure.operation, "50% %@ off");
        EXPECT_EQ(logged(failure.load), std::vector<std::string>{failure.line});
    }
}

// The last rank asked for is the first plus the count less one. From 2 with a count of INT32_MAX
// that is 2147483648, one more than 32 bits hold, and the range must then reach to the end of the
// board instead of wrapping. A count of zero or less, or a start behind the last score, is an
// empty list and still a success.
TEST_F(GameCenterBridgeTest, ALeaderboardRangeAsksForItsRanksAlsoPastTheLargestRank)
{
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    Kit().StoreScore({"board", "G:2", 9, 0, 20, 0, ""});
    SignIn();
    const struct
    {
        int32_t from;
        int32_t count;
        const char* scores;
    } cases[] = {
        {1, 10, "SetScores(2)[board/9/G:2/1/9;board/7/G:1/2/7;]"},
        {2, 1, "SetScores(1)[board/7/G:1/2/7;]"},
        {2, INT32_MAX, "SetScores(1)[board/7/G:1/2/7;]"},
        {INT32_MAX, INT32_MAX, "SetScores(0)"},
        {1, 0, "SetScores(0)"},
        {1, INT32_MIN, "SetScores(0)"},
        {INT32_MIN, INT32_MIN, "SetScores(0)"},
    };
    Ref<Leaderboard> owner = Durnex::New<Leaderboard>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " count " + std::to_string(c.count));
        GameCenterLeaderboard* record = GameCenterBridge::NewRangeLeaderboard(owner.Get());
        GameCenterBridge::LoadLeaderboard(record, "board", c.from, c.count, 0, 2);
        const std::vector<std::string> answered = Settle();
        ASSERT_FALSE(answered.empty());
        // Only the first and the last call are compared; the local score, range and title between
        // them belong to the test of the plain load.
        EXPECT_EQ(answered.front(), c.scores);
        EXPECT_EQ(answered.back(), "LeaderboardCallbackWrapper(1)");
        GameCenterBridge::DisposeLeaderboard(record);
    }
}

// A score of -1 is an ordinary value and reaches the kit unchanged. The error set for reporting
// scores stays set during the reset, which still succeeds, because the kit keeps its errors per
// operation.
TEST_F(GameCenterBridgeTest, ScoreReportsAndResetsQueueTheirOutcome)
{
    SignIn();
    GameCenterBridge::ReportScore(-1, "board");
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreCallbackWrapper(1)"});
    ASSERT_EQ(Kit().Scores().size(), 1u);
    EXPECT_EQ(Kit().Scores()[0].value, -1);
    Kit().SetError(SocialKit::kOpReportScores, "offline");
    GameCenterBridge::ReportScore(3, "board");
    EXPECT_EQ(Settle(), std::vector<std::string>{"ScoreCallbackWrapper(0)"});
    GameCenterBridge::ResetAllAchievements();
    EXPECT_EQ(Settle(), std::vector<std::string>{"TriggerResetAchievementCallback(1)"});
}

TEST_F(GameCenterBridgeTest, TheLeaderboardViewGetsItsTimeScopeOnlyWithACategory)
{
    GameCenterBridge::ShowLeaderboardUI(nullptr, 2);
    GameCenterBridge::ShowLeaderboardUI("board", 1);
    GameCenterBridge::ShowAchievementsUI();
    // A copy, so the checks below are not affected when a view is finished.
    const std::vector<SocialKit::PresentedView> views = Kit().PresentedViews();
    ASSERT_EQ(views.size(), 3u);
    // The scope 2 passed along with the null category does not arrive; -1 is what the kit shows
    // for a view that was given none.
    EXPECT_EQ(views[0].timeScope, -1);
    EXPECT_EQ(views[0].leaderboard, "");
    EXPECT_EQ(views[1].timeScope, 1);
    EXPECT_EQ(views[1].leaderboard, "board");
    EXPECT_EQ(views[2].viewState, 1);
    Kit().FinishTopView();
    EXPECT_EQ(Kit().DismissCount(), 1);
}

// Parts are compared as numbers from the left, so 4.10 is above 4.9 and 10.0 above 5.0. A part
// missing on one side counts as zero, which makes "5" equal to "5.0". In "4.0b" against "4.1" the
// 0 has already lost to the 1 before the letter matters.
TEST_F(GameCenterBridgeTest, VersionTextsCompareByNumber)
{
    struct Case
    {
        const char* version;
        const char* atLeast;
        bool expected;
    };
    const Case cases[] = {{"4.1", "4.1", true},  {"4.0", "4.1", false}, {"10.0", "5.0", true}, {"5", "5.0", true},
                          {"4.10", "4.9", true}, {"4.1.2", "4.1", true}, {"", "4.1", false},
                          // Texts on one side only that are no number end the comparison.
                          {"4.1beta", "4.1", true}, {"5.0 ", "5.0", true}, {"x", "4.1", false}, {"4.1", "4.1x", true},
                          {"4.0b", "4.1", false}, {"abc", "", true}};
    for (const Case& c : cases)
        EXPECT_EQ(GameCenterBridge::SystemVersionAtLeast(c.version, c.atLeast), c.expected) << c.version << " vs " << c.atLeast;
}

// Filling the list cannot wait for the main thread, so the setters run on the kit's thread, and
// each must find that thread attached to the script runtime. Only the final answer goes through
// the queue to the main thread.
TEST_F(GameCenterBridgeTest, PhotosOnTheKitsWorkerThreadFillTheListAttached)
{
    Kit().SetDelivery(SocialKit::Delivery::kWorkerThread);
    Kit().StorePlayer({"G:2", "Ann", "", true, SocialTest::RedGreenPhotoFile()});
    Kit().StorePlayer({"G:3", "Bo", "", true, SocialTest::RedGreenPhotoFile()});
    SignIn();
    GameCenterNativeState::Get().LoadFriends();
    // Settle is not used here, since it would drain the queue as well and mix the two kinds of
    // calls.
    for (int turn = 0; turn < 6; ++turn)
        Kit().PumpCompletions();
    const std::vector<Call> immediate = TakeCalls();
    ASSERT_EQ(immediate.size(), 5u) << "ClearFriends, two SetFriends, two SetFriendImage";
    for (const Call& call : immediate)
    {
        EXPECT_FALSE(call.mainThread) << call.name;
        EXPECT_TRUE(call.attached) << call.name;
    }
    Drain(1);
    const std::vector<Call> queued = TakeCalls();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].name, "TriggerFriendsCallbackWrapper");
    EXPECT_TRUE(queued[0].mainThread);
}

// The kit answers on a thread that cannot be attached to the script runtime
// (its table is full): what needs script code there is left out, but the
// queued answers, which the main thread delivers, still come.
TEST_F(GameCenterBridgeTest, ListAndLeaderboardAnswersStillComeWhenTheKitsThreadCannotBeAttached)
{
    Kit().StorePlayer({"G:2", "Ann", "", true, SocialTest::RedGreenPhotoFile()});
    Kit().StoreLeaderboard({"board", "Board"});
    Kit().StoreScore({"board", "G:1", 7, 0, 10, 0, ""});
    // The sign-in is over before the kit moves to its worker thread and the table is filled, so
    // the cases start from an ordinary signed-in state.
    SignIn();
    Kit().SetDelivery(SocialKit::Delivery::kWorkerThread);
    Ref<Leaderboard> owner = Durnex::New<Leaderboard>();
    GameCenterLeaderboard* record = GameCenterBridge::NewRangeLeaderboard(owner.Get());
    const struct
    {
        const char* name;
        std::function<void()> load;
        const char* answer;
    } cases[] = {
        {"friends", [] { GameCenterNativeState::Get().LoadFriends(); }, "TriggerFriendsCallbackWrapper(1)"},
        {"players", [] { GameCenterBridge::LoadUsers({"G:2"}); }, "TriggerUsersCallbackWrapper()"},
        {"leaderboard", [record] { GameCenterBridge::LoadLeaderboard(record, "board", 1, 10, 0, 2); },
         "LeaderboardCallbackWrapper(0)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // Lives only for this block: the kit's completions run with the table full, and its
            // entries are free again before the main thread drains the queue.
            BridgeAttachTableHolder table;
            c.load();
            for (int turn = 0; turn < 6; ++turn)
                Kit().PumpCompletions();
        }
        EXPECT_TRUE(TakeCalls().empty()) << "no script code ran unattached";
        // The loading mark is cleared by the completion itself, before the queued answer is
        // delivered, so a load that could not reach its owner does not leave the record busy.
        EXPECT_FALSE(GameCenterBridge::IsLoading(record));
        while (PendingGameCenterCallbackCount() > 0)
            Drain(1);
        EXPECT_EQ(Names(TakeCalls()), std::vector<std::string>{c.answer});
    }
    // Only the presence of the message is checked, because the number of attempts to attach
    // depends on how many completions each load takes.
    EXPECT_GT(m_Log->CountContaining("could not be attached to the script runtime"), 0u);
    GameCenterBridge::DisposeLeaderboard(record);
}
