// Replays kept inputs through a fuzz target without libFuzzer, so that any compiler builds and
// runs the targets' checks: each file named, and each regular file of each folder named (sorted,
// not recursing), is passed to LLVMFuzzerTestOneInput once, after LLVMFuzzerInitialize when the
// target defines it.
//
//   NAME_replay FILE_OR_FOLDER...
//
// A target's check aborts on an input that breaks it; the replay then names that input on
// standard error before the abort ends the run. Exit status 0 when every input was replayed, 1
// when a path cannot be read or no input was found (a replay of nothing checks nothing), 2 for a
// usage error.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Defined by the targets that set something up once; absent (null) in the others.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The path of the input being replayed, for the abort handler, which may only write it out.
char replaying[4096] = "";

void writeToStandardError(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

constexpr int handledSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousActions[std::size(handledSignals)];

// Names the input that made a check abort (or the library crash), then puts back the handling
// that was there before and returns: a fault happens again and an abort raises again, so the
// process ends as it would have without this handler (under a sanitizer, with its report).
extern "C" void nameTheFailingInput(int signal) {
    writeToStandardError("fuzz replay: the check failed on ");
    writeToStandardError(replaying);
    writeToStandardError("\n");
    for (std::size_t i = 0; i < std::size(handledSignals); ++i)
        if (handledSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
}

void nameTheFailingInputOnSignals() {
    struct sigaction action {};
    action.sa_handler = nameTheFailingInput;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &action, &previousActions[i]);
}

// The files to replay: each FILE named, and the regular files of each folder named, sorted.
// Returns false, saying why, when a path names neither.
bool collectInputs(const char* argument, std::vector<fs::path>& inputs) {
    const fs::path path(argument);
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) {
        std::fprintf(stderr, "fuzz replay: %s is neither a file nor a folder\n", argument);
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (error) {
        std::fprintf(stderr, "fuzz replay: %s cannot be listed: %s\n", argument,
                     error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return true;
}

bool readBytes(const fs::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

void replay(const fs::path& path, const std::string& bytes) {
    const std::string shown = path.string();
    const std::size_t length = std::min(shown.size(), sizeof replaying - 1);
    std::memcpy(replaying, shown.data(), length);
    replaying[length] = '\0';
    // An empty input is passed as libFuzzer passes one: a valid pointer and a size of zero.
    static const std::uint8_t none = 0;
    const auto* data = bytes.empty() ? &none : reinterpret_cast<const std::uint8_t*>(bytes.data());
    LLVMFuzzerTestOneInput(data, bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
        if (!collectInputs(argv[i], inputs)) return 1;
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz replay: no input found\n");
        return 1;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    nameTheFailingInputOnSignals();
    std::string bytes;
    for (const auto& path : inputs) {
        if (!readBytes(path, bytes)) {
            std::fprintf(stderr, "fuzz replay: %s cannot be read\n", path.string().c_str());
            return 1;
        }
        replay(path, bytes);
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
