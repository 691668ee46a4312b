// Runs the fuzz target named first once on each file given after it, or in each folder
// given (a folder that does not exist holds nothing), the way the regular test run replays
// seeds and findings:   fuzz-replay <target> <file or folder>...
// The exit status is 0 when every input ran; a finding aborts the run.
#include "support/FuzzTarget.h"

#include "ReplayTargets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Entry = int (*)(const uint8_t *, size_t);

int replay(Entry entry, const std::filesystem::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }
    std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "%s\n", file.c_str());
    bytes.reserve(1); // a valid pointer for an empty file too
    entry(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Entry entry = nullptr;
    for (const ReplayTarget &target : replayTargets) {
        if (argc > 1 && std::strcmp(argv[1], target.name) == 0)
            entry = target.run;
    }
    if (!entry) {
        std::fprintf(stderr, "usage: fuzz-replay <target> <file or folder>...; no target named %s\n",
            argc > 1 ? argv[1] : "");
        return 2;
    }
    int failures = 0;
    // The empty input first, as libFuzzer does (which passes a valid pointer, never null).
    static const uint8_t nothing = 0;
    entry(&nothing, 0);
    int inputs = 1;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto &file : files) {
                failures += replay(entry, file);
                ++inputs;
            }
        } else if (std::filesystem::exists(path, error)) {
            failures += replay(entry, path);
            ++inputs;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", inputs);
    return failures == 0 ? 0 : 1;
}
