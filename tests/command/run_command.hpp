// Runs the built morvik program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace morvik_test {

struct CommandResult {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

struct CommandOptions {
    std::string input;         // written to the program's standard input
    bool noFileGrowth = false; // the program may not grow any file (RLIMIT_FSIZE 0)
};

// Runs the morvik program with the arguments, feeding it the input and reading both of its
// outputs until it ends.
CommandResult runMorvik(const std::vector<std::string>& arguments,
                        const CommandOptions& options = {});

// Runs Python 3 on the script, feeding it the input on standard input.
CommandResult runPython(const std::string& script, const std::string& input);

} // namespace morvik_test
