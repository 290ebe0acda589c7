// What every subcommand of the morvik command shares: its streams, its failures and its entry.
#pragma once

#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvik_cli {

// Exit statuses: a file that cannot be read or written is 1, a wrong command line is 2, a
// listing cut short at its limit is 3.
enum ExitStatus : int { ExitSuccess = 0, ExitFailure = 1, ExitUsage = 2, ExitIncomplete = 3 };

// Where a command reads and writes. Handed down from main, never held globally.
struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// Ends the command: main writes "morvik: " and the message as one line on standard error and
// exits with the status.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A file or a stream that cannot be read or written (status 1).
[[noreturn]] void fail(const std::string& message);
// A command line that cannot be carried out (status 2); the message points to the help.
[[noreturn]] void failUsage(const std::string& message, std::string_view command);

// One subcommand: its name, a line for the overview, its full help, and what it runs. run gets
// the arguments after the subcommand's name and returns the exit status.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view help;
    int (*run)(std::span<const std::string> arguments, const Streams& streams);
};

Command catCommand();
Command checkCommand();
Command fmtCommand();
Command eventsCommand();
Command newCommand();
Command statsCommand();
Command occurrencesCommand();
Command freebusyCommand();
Command alarmsCommand();
Command repairCommand();

} // namespace morvik_cli
