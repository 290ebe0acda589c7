#include "run_command.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace morvik_test {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return {ends[0], ends[1]};
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execMorvik(const Pipe& in, const Pipe& out, const Pipe& err,
                             const std::vector<char*>& argv, bool noFileGrowth) {
    ::dup2(in.read, STDIN_FILENO);
    ::dup2(out.write, STDOUT_FILENO);
    ::dup2(err.write, STDERR_FILENO);
    if (noFileGrowth) {
        // Writing to a file then fails with EFBIG instead of raising SIGXFSZ; the pipes that
        // carry the outputs are not files and still work.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::signal(SIGXFSZ, SIG_IGN);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Feeds the input and drains both outputs together, so that no pipe fills up and stalls.
void exchange(int& toChild, int& fromOut, int& fromErr, const std::string& input,
              CommandResult& result) {
    std::size_t written = 0;
    if (input.empty()) closeIfOpen(toChild);
    while (toChild >= 0 || fromOut >= 0 || fromErr >= 0) {
        std::array<pollfd, 3> fds{
            {{toChild, POLLOUT, 0}, {fromOut, POLLIN, 0}, {fromErr, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        if (fds[0].revents != 0) {
            const auto sent = ::write(toChild, input.data() + written, input.size() - written);
            if (sent > 0) written += static_cast<std::size_t>(sent);
            if (sent < 0 || written == input.size()) closeIfOpen(toChild);
        }
        std::array<std::pair<int*, std::string*>, 2> outputs{
            {{&fromOut, &result.out}, {&fromErr, &result.err}}};
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            if (fds[k + 1].revents == 0) continue;
            char buffer[65536];
            const auto got = ::read(*outputs[k].first, buffer, sizeof buffer);
            if (got > 0)
                outputs[k].second->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                closeIfOpen(*outputs[k].first);
        }
    }
}

// Runs the program words[0] with the rest of the words as its arguments.
CommandResult runProgram(std::vector<std::string> words, const CommandOptions& options) {
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Pipe in = makePipe(), out = makePipe(), err = makePipe();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) execMorvik(in, out, err, argv, options.noFileGrowth);
    closeIfOpen(in.read);
    closeIfOpen(out.write);
    closeIfOpen(err.write);

    // A child that exits before reading its input must not end the test through SIGPIPE.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    CommandResult result;
    exchange(in.write, out.read, err.read, options.input, result);
    ::signal(SIGPIPE, previous);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

CommandResult runMorvik(const std::vector<std::string>& arguments, const CommandOptions& options) {
    std::vector<std::string> words{MORVIK_COMMAND};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProgram(std::move(words), options);
}

CommandResult runPython(const std::string& script, const std::string& input) {
    return runProgram({"/usr/bin/python3", "-c", script}, {.input = input});
}

} // namespace morvik_test
