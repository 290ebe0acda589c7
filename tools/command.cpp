/*
 * Both helpers end the command by throwing CommandFailure; they differ in the exit status and in
 * the added help hint.
 */
#include "command.hpp"

namespace morvik_cli {

void fail(const std::string& message) {
    throw CommandFailure(message, ExitFailure);
}

void failUsage(const std::string& message, std::string_view command) {
    const std::string help =
        command.empty() ? "morvik --help" : "morvik " + std::string(command) + " --help";
    throw CommandFailure(message + " (see '" + help + "')", ExitUsage);
}

} // namespace morvik_cli
