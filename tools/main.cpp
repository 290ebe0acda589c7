// The morvik command: reads, rewrites, lists, counts and makes iCalendar files.
#include <morvik/morvik.hpp>

#include "command.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace morvik_cli {

namespace {

// The order here is the order in which the help lists the commands. The size is part of the type,
// so adding an eleventh entry means raising the 10 too, or the list does not compile.
std::array<Command, 10> allCommands() {
    return {catCommand(),    checkCommand(), fmtCommand(),         eventsCommand(),
            newCommand(),    statsCommand(), occurrencesCommand(), freebusyCommand(),
            alarmsCommand(), repairCommand()};
}

void writeOverview(std::ostream& out) {
    out << "Usage: morvik COMMAND [OPTION...] [FILE...]\n"
           "\n"
           "Reads, checks, rewrites, lists, counts and makes iCalendar (RFC 5545) files.\n"
           "\n"
           "Commands:\n";
    // The summaries line up two spaces after the longest name, and at least in column 10.
    std::size_t width = 8;
    for (const auto& command : allCommands())
        width = std::max(width, command.name.size() + 2);
    // The width is at least each name's size plus 2, so the unsigned subtraction below cannot
    // wrap. With "occurrences" (11 letters) as the longest name it is 13, and "occurrences" gets
    // two spaces of padding.
    for (const auto& command : allCommands())
        out << "  " << command.name << std::string(width - command.name.size(), ' ')
            << command.summary << "\n";
    out << "\n"
           "Options:\n"
           "  -h, --help  show this help; 'morvik COMMAND --help' describes a command\n"
           "  --version   show the version of Morvik\n"
           "\n"
           "A FILE of '-' is standard input. Every file is read before anything is written.\n"
           "Exit status: 0 on success, 1 when a file cannot be read or written (and for\n"
           "check, when it found anything), 2 for a command line that cannot be carried\n"
           "out. Errors are one line on standard error.\n";
}

int runCommandLine(const std::vector<std::string>& arguments, const Streams& streams) {
    // This check must come first, since front() needs a non-empty vector. failUsage does not
    // return, which is also why the function can end on a call to it.
    if (arguments.empty()) failUsage("no command given", "");
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help") {
        writeOverview(streams.out);
        return ExitSuccess;
    }
    if (first == "--version") {
        streams.out << "morvik " << LXICalendarVersionString << "\n";
        return ExitSuccess;
    }
    // Only a command name is accepted from here on, so a lone "-" is refused here too, though
    // commands take it as an operand.
    if (first.starts_with("-")) failUsage("unknown option '" + first + "'", "");
    for (const auto& command : allCommands()) {
        if (command.name != first) continue;
        // The span only views the caller's vector, which must outlive the run. For "morvik fmt
        // a.ics" the command receives just "a.ics".
        const std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
        return command.run(rest, streams);
    }
    failUsage("unknown command '" + first + "'", "");
}

// Runs the command line and turns every failure into one line on standard error.
int runReportingFailures(const std::vector<std::string>& arguments, const Streams& streams) {
    try {
        int status = runCommandLine(arguments, streams);
        // Output may still sit in the stream's buffer, so a full disk can show up only at the
        // flush. Checking the stream afterwards turns that into a failure instead of a false
        // success.
        streams.out.flush();
        if (!streams.out) fail("cannot write standard output");
        return status;
    } catch (const CommandFailure& failure) {
        streams.err << "morvik: " << failure.what() << "\n";
        return failure.status();
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler has to precede the general
        // one.
        streams.err << "morvik: out of memory\n";
    } catch (const std::exception& error) {
        streams.err << "morvik: " << error.what() << "\n";
    }
    return ExitFailure;
}

} // namespace

} // namespace morvik_cli

int main(int argc, char** argv) {
    // This must run before the first input or output on the standard streams; later its effect is
    // implementation-defined.
    std::ios::sync_with_stdio(false);
    // Skips the program name; with argc 0 there is none, and the range stays empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const morvik_cli::Streams streams{std::cin, std::cout, std::cerr};
    return morvik_cli::runReportingFailures(arguments, streams);
}
