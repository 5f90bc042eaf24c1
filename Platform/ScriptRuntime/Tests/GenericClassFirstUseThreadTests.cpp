// Generic collection classes are made on first use. Threads that meet one
// at the same moment all get the finished class, never one still being made.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
// Races threads to the first use of generic collection classes and checks that each gets a working
// one. For a key and value type, the templated check hands a small dictionary and list workload to
// RaisedByThreadsUsingAtOnce, which attaches the threads, releases them through one flag and
// brings back the texts of their script exceptions. The main thread judges the result only after
// joining them. A class can be met for the first time only once, so the test repeats the check
// over many type pairs.
constexpr int kFirstUseThreads = 8;

class GenericClassFirstUseTest : public RuntimeTest
{
};

// Runs `use` on attached threads released together; the texts of what they raised.
template<class Use>
std::vector<std::string> RaisedByThreadsUsingAtOnce(Use use)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    // One slot for each thread, sized before they start: a thread writes only its own index, so no
    // lock is needed.
    std::vector<std::string> raised(kFirstUseThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kFirstUseThreads; ++t)
    {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Attaching comes before the thread reports ready, so its cost stays out of the race
            // and script objects are made only on an attached thread.
            ThreadRecord* record = AttachThread(GetDomain());
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            // Staggered by a few microseconds each: some threads come while
            // the first is still making the class.
            const auto start = std::chrono::steady_clock::now();
            // Thread 0 starts at once and thread 7 about 70 microseconds later. The wait spins
            // because a sleep could overshoot by more than the whole stagger.
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(10 * t))
            {
            }
            // Caught inside the thread, since an exception that leaves a thread's function ends
            // the process. The class name and message are copied into a std::string before the
            // thread detaches, so the main thread never touches the exception object.
            try
            {
                use(t);
            }
            catch (const DurnexExceptionWrapper& wrapper)
            {
                raised[t] = std::string(ClassName(ObjectClass(wrapper.Exception()))) + ": " +
                            StringToUtf8(static_cast<System::Exception*>(wrapper.Exception())->_message);
            }
            DetachThread(record);
        });
    }
    // Without this wait the flag could be set while some threads were still attaching, and they
    // would arrive after the class was made.
    while (ready.load() < kFirstUseThreads)
        std::this_thread::yield();
    go.store(true);
    // Joining makes the threads' writes to their slots visible here, so the texts must not be read
    // earlier.
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> texts;
    for (const std::string& text : raised)
    {
        // An empty slot means that the thread raised nothing; a recorded text is never empty, as
        // it contains at least the colon and space.
        if (!text.empty())
            texts.push_back(text);
    }
    return texts;
}

// Dictionaries and lists over value types no other test makes: each one's
// class is made here, by whichever thread comes first.
template<class K, class V>
void ExpectFirstUseFromManyThreadsMakesOneFinishedClass()
{
    const std::vector<std::string> raised = RaisedByThreadsUsingAtOnce([](int t) {
        // Each thread has its own dictionary and list, so the class behind them is what the
        // threads contend for, not the contents.
        Ref<Dictionary<K, V>> dictionary = New<Dictionary<K, V>>();
        dictionary->Add(static_cast<K>(t + 1), static_cast<V>(t));
        Ref<List<K>> list = New<List<K>>();
        list->Add(static_cast<K>(t));
        // A lost item is raised as a script exception so that it comes back through the same texts
        // as any failure inside the collections.
        if (dictionary->get_Count() != 1 || list->get_Count() != 1)
            ThrowInvalidOperationException("a collection lost its item");
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(raised.empty()) << typeid(Dictionary<K, V>).name() << ": " << raised.size() << " threads raised, first "
                                << raised.front();
    using DictionaryType = Dictionary<K, V>;
    // The class found by C++ type must be the one that a new object carries; two copies made in
    // the race could differ here.
    EXPECT_EQ(ClassOf<DictionaryType>(), ObjectClass(New<DictionaryType>().Get()));
}
} // namespace

// Covers the 56 ordered pairs of eight value types in which key and value differ. The dictionary
// class is new in each pair, but List depends on the key alone, so its class can be new only in
// the first pair of each key type. Repeating a pair would test nothing further, as its class would
// already exist.
TEST_F(GenericClassFirstUseTest, ThreadsMeetingANewCollectionClassAtOnceAllGetItFinished)
{
    // Each pair is a new class, so each line is a new race.
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int8_t, uint32_t>();
    // A new key type starts here, so this pair races for the list class as well as the
    // dictionary's; the six after it reuse that list class.
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint16_t, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int16_t, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint64_t, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<double, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, int64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<char16_t, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<int64_t, uint32_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, int8_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, uint16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, int16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, uint64_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, double>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, char16_t>();
    ExpectFirstUseFromManyThreadsMakesOneFinishedClass<uint32_t, int64_t>();
    // Checked once after all pairs, for errors that were counted but not raised as exceptions in a
    // thread.
    EXPECT_EQ(ErrorCount(), 0);
}
