#pragma once
// A check that may run for hours when the walk it guards goes wrong, run in
// a child process under an alarm instead: the test fails in seconds, and the
// last line the child said tells which call was still running.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"

namespace TileMapTest
{
// Far more than the calls need once only live chunks are walked, far less
// than a walk of two billion cells takes.
inline constexpr unsigned kChildSeconds = 30;

// What the child wrote, one line per answer, and how it ended.
struct ChildRun
{
    std::vector<std::string> lines;
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

// Runs body in a child process stopped by an alarm after kChildSeconds; each
// line body passes to `say` reaches the parent at once, so the last line
// tells which call was still running.
inline ChildRun RunInBoundedChild(const std::function<void(const std::function<void(const std::string&)>& say)>& body)
{
    ChildRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        signal(SIGALRM, SIG_DFL);
        sigset_t alarmOnly;
        sigemptyset(&alarmOnly);
        sigaddset(&alarmOnly, SIGALRM);
        sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
        alarm(kChildSeconds);
        auto say = [&](const std::string& line) {
            const std::string text = line + "\n";
            ssize_t written = write(pipeEnds[1], text.data(), text.size());
            (void)written;
        };
        body(say);
        _exit(0);
    }
    close(pipeEnds[1]);
    if (child < 0)
    {
        close(pipeEnds[0]);
        return run;
    }
    std::string text;
    char buffer[512];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    return run;
}
// A call's answer as a line for the child to say, or the exception it raised
// by name.
template<class Call>
std::string AnswerOrRaised(Call&& call)
{
    std::string answer;
    System::Exception* raised = DurnexTest::RaisedBy([&] { answer = call(); });
    return raised != nullptr ? std::string("raised ") + Durnex::ClassName(Durnex::ObjectClass(raised)) : answer;
}
} // namespace TileMapTest
