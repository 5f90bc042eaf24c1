// The application delegate's replayed runs: the fixed frame clock
// ("-fastframes"), recorded input handed to the engine before each frame
// ("-input"), and shown frames written as PNG ("-dumpframes").
#include <algorithm>
#include <cstdio>
#include "Classes/Orvel/FixedFrameClock.h"
#include "Classes/Orvel/RecordedInput.h"
#include "Classes/Orvel/ShellSwitches.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/OrvelView.h"
#include "Runtime/Misc/Screenshot.h"

// Reads m_FrameLimit and m_ScreenshotPath to sort out the dump frames, so both must be set before
// this runs. Problems are printed and the run goes on.
void OrvelAppController::ConfigureReplay(const ShellSwitches& switches)
{
    if (!switches.inputFile.empty())
    {
        std::string error;
        std::unique_ptr<RecordedInput> input = RecordedInput::Load(switches.inputFile, &error);
        if (input == nullptr)
            std::fprintf(stderr, "%s; the run goes on without recorded input\n", error.c_str());
        else
            std::fprintf(stderr, "Recorded input: %zu events from \"%s\"\n", input->PendingEvents(), switches.inputFile.c_str());
        // A failed load hands over null here, which also drops any recording set earlier;
        // PrepareFrameStep then delivers nothing.
        SetRecordedInput(std::move(input));
    }
    std::vector<uint64_t> frames;
    for (int64_t frame : switches.dumpFrames)
    {
        const uint64_t shown = static_cast<uint64_t>(frame);
        // With a limit of 100 and a screenshot path, frame 120 is reported as past the end, frame
        // 100 is left to the screenshot, and frame 40 is kept. Without a screenshot path frame 100
        // is kept too. A limit of 0 means no limit.
        if (m_FrameLimit != 0 && shown > m_FrameLimit)
            std::fprintf(stderr, "-dumpframes %llu: the run ends after frame %llu; no such frame is written\n",
                         static_cast<unsigned long long>(shown), static_cast<unsigned long long>(m_FrameLimit));
        else if (shown == m_FrameLimit && !m_ScreenshotPath.empty())
            std::fprintf(stderr, "-dumpframes %llu: that is the last frame, which -screenshot writes to \"%s\"\n",
                         static_cast<unsigned long long>(shown), m_ScreenshotPath.c_str());
        else
            frames.push_back(shown);
    }
    SetDumpFrames(frames);
}

void OrvelAppController::UseFixedFrameTime(double frameSeconds)
{
    // The old clock is destroyed before the new one is constructed; the assignment alone would
    // have both alive for a moment.
    m_FixedFrameClock.reset();
    m_FixedFrameClock = std::make_unique<FixedFrameClock>(frameSeconds);
}

void OrvelAppController::SetRecordedInput(std::unique_ptr<RecordedInput> input)
{
    m_RecordedInput = std::move(input);
}

void OrvelAppController::SetDumpFrames(const std::vector<uint64_t>& frames)
{
    m_DumpFrames = frames;
    // FileScreenshotsForFrame looks frames up by binary search, which needs them in order, and
    // std::unique drops only neighbouring duplicates: 5, 2, 5 becomes 2, 5.
    std::sort(m_DumpFrames.begin(), m_DumpFrames.end());
    m_DumpFrames.erase(std::unique(m_DumpFrames.begin(), m_DumpFrames.end()), m_DumpFrames.end());
}

void OrvelAppController::PrepareFrameStep(uint64_t frame)
{
    // Clock and recording are independent: a run may have either, both or neither. With both, the
    // clock steps before the frame's input is delivered.
    if (m_FixedFrameClock != nullptr)
        m_FixedFrameClock->AdvanceFrame();
    if (m_RecordedInput != nullptr)
        m_RecordedInput->DeliverUpTo(frame, m_MainView.get());
}

// Files at most one request a frame, the final screenshot before a dump.
void OrvelAppController::FileScreenshotsForFrame(uint64_t frame)
{
    // A request is completed by the next present, with that frame's target.
    if (!m_ScreenshotPath.empty() && frame == m_FrameLimit)
        RequestScreenshot(m_ScreenshotPath.c_str(), 1);
    else if (std::binary_search(m_DumpFrames.begin(), m_DumpFrames.end(), frame))
        RequestScreenshot(DumpFramePath(frame).c_str(), 1);
}

void OrvelAppController::ReportUnwrittenDumps()
{
    // The screenshot is filed for the last frame of the limit: a run that
    // ended before it (quit, closed or without a limit) wrote none.
    if (!m_ScreenshotPath.empty() && (m_FrameLimit == 0 || m_Presents < m_FrameLimit))
        std::fprintf(stderr, "-screenshot \"%s\": the run ended after frame %llu, before its last frame; it was not "
                             "written\n",
                     m_ScreenshotPath.c_str(), static_cast<unsigned long long>(m_Presents));
    // After 30 presents a dump of frame 20 is passed over and one of frame 40 is reported. Frames
    // ConfigureReplay turned down are not in this list, so they are not reported twice.
    for (uint64_t frame : m_DumpFrames)
        if (frame > m_Presents)
            std::fprintf(stderr, "-dumpframes %llu: the run ended after frame %llu; no such frame was written\n",
                         static_cast<unsigned long long>(frame), static_cast<unsigned long long>(m_Presents));
}
