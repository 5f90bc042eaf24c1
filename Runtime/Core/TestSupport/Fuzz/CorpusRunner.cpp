// Replays every file of a corpus folder through the fuzz entry point, so the
// inputs kept there (former crashers among them) run as a regression test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2 || !std::filesystem::is_directory(argv[1]))
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (const auto& item : std::filesystem::directory_iterator(argv[1]))
    {
        if (item.is_regular_file())
            inputs.push_back(item.path());
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "the corpus folder %s is empty\n", argv[1]);
        return 1;
    }
    for (const std::filesystem::path& input : inputs)
    {
        std::ifstream stream(input, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", input.filename().c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
