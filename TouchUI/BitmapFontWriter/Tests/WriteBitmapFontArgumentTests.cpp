// The WriteBitmapFont program refuses a number argument that is not wholly a
// number, with its usage and exit status 2, and writes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
struct ProgramRun
{
    // Stays -1 when the program could not be started, and is -1 too when it ended other than by
    // exiting, so neither passes for a real exit status.
    int status = -1;
    std::string output;
};

// The arguments go to the shell as they are, so callers must quote them. Standard error is joined
// to the output because the refusal and the usage are printed there.
ProgramRun RunWriteBitmapFont(const std::string& arguments)
{
    ProgramRun run;
    const std::string command = std::string("'") + ORVEL_WRITE_BITMAP_FONT + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[256];
    // Reads to the end before pclose, so the program can finish writing even when its output is
    // larger than the pipe holds.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct BadNumberCase
{
    const char* pixelSize;
    const char* kitScale; // nullptr: left out
    // The part of the message that must appear, naming both the argument and its text.
    const char* named;
};

TEST(WriteBitmapFontArgumentTest, ANumberThatIsNotWhollyANumberIsRefusedAndNothingIsWritten)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("WriteBitmapFontArgumentTest-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string base = (folder / "font").string();
    // The long row of nines is made of digits only but does not fit in 32 bits, and "nan" parses
    // as a float but is not finite.
    const BadNumberCase cases[] = {
        {"16x", nullptr, "the pixel size \"16x\""},
        {"", nullptr, "the pixel size \"\""},
        {"99999999999", nullptr, "the pixel size \"99999999999\""},
        {"24", "abc", "the kit scale \"abc\""},
        {"24", "1.5x", "the kit scale \"1.5x\""},
        {"24", "nan", "the kit scale \"nan\""},
    };
    for (const BadNumberCase& bad : cases)
    {
        SCOPED_TRACE(std::string(bad.pixelSize) + " " + (bad.kitScale != nullptr ? bad.kitScale : "(no scale)"));
        // The quotes matter for the empty pixel size: unquoted, the shell would drop it and the
        // program would print its usage for too few arguments without naming the pixel size.
        std::string arguments = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf '" + std::string(bad.pixelSize) + "' '" + base + "'";
        if (bad.kitScale != nullptr)
            arguments += std::string(" '") + bad.kitScale + "'";
        const ProgramRun run = RunWriteBitmapFont(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(bad.named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("usage: WriteBitmapFont"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(base + ".fnt"));
        EXPECT_FALSE(std::filesystem::exists(base + ".png"));
        std::error_code ignored;
        // Cleared after each case so that a file one case wrongly wrote is not blamed on the next.
        std::filesystem::remove(base + ".fnt", ignored);
        std::filesystem::remove(base + ".png", ignored);
    }
    // Whole numbers still make the font.
    const ProgramRun good =
        RunWriteBitmapFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 16 '" + base + "' -2.5");
    // The negative fraction shows that the finite test does not narrow the scale to positive or
    // whole values.
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_TRUE(std::filesystem::exists(base + ".fnt"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
} // namespace
