/*
 * Splits a command's arguments into option values and operands, guided by the table of options the
 * command passes in. Help is searched for first and, when found, ends the parsing with nothing
 * else filled in. Values are stored under the long name, whichever form was typed, and commands
 * fetch them through ParsedArguments::value. Errors leave through failUsage, so a returned result
 * has passed all checks made here.
 */
#include "options.hpp"

#include "command.hpp"

#include <algorithm>

namespace morvik_cli {

namespace {

bool isHelp(std::string_view argument) {
    return argument == "-h" || argument == "--help";
}

bool asksForHelp(std::span<const std::string> arguments) {
    for (const auto& argument : arguments) {
        // What follows "--" is operands, so a file named "-h" can still be given there.
        if (argument == "--") return false;
        if (isHelp(argument)) return true;
    }
    return false;
}

const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view name) {
    const auto found = std::find_if(options.begin(), options.end(), [&](const OptionSpec& spec) {
        return name == spec.longName || (!spec.shortName.empty() && name == spec.shortName);
    });
    // Points into the caller's table, which must outlive the result.
    return found == options.end() ? nullptr : &*found;
}

} // namespace

const std::string* ParsedArguments::value(std::string_view longName) const {
    const auto found = values.find(longName);
    // nullptr means not given. A flag is stored as an empty string, so callers test the pointer,
    // not the text.
    return found == values.end() ? nullptr : &found->second;
}

ParsedArguments parseArguments(std::span<const std::string> arguments,
                               std::span<const OptionSpec> options, std::string_view command) {
    ParsedArguments parsed;
    // Looking ahead lets --help work even beside an unknown option.
    if (asksForHelp(arguments)) {
        parsed.help = true;
        return parsed;
    }
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" carries its value; a short option never does.
        const std::size_t equals =
            argument.starts_with("--") ? argument.find('=') : std::string::npos;
        // Without '=' the count is npos and the whole argument is the name. Only the first '='
        // splits: "--summary=a=b" gives "a=b".
        const std::string name = argument.substr(0, equals);
        const OptionSpec* spec = findOption(options, name);
        if (!spec) failUsage("unknown option '" + name + "'", command);
        if (!spec->takesValue) {
            if (equals != std::string::npos)
                failUsage("option '" + name + "' takes no value", command);
            parsed.values[std::string(spec->longName)] = "";
            continue;
        }
        if (equals != std::string::npos) {
            parsed.values[std::string(spec->longName)] = argument.substr(equals + 1);
        } else if (at + 1 < arguments.size()) {
            // Skips the value, so it is taken as it stands even when it begins with "-". A
            // repeated option keeps its last value.
            parsed.values[std::string(spec->longName)] = arguments[++at];
        } else {
            failUsage("option '" + name + "' needs a value", command);
        }
    }
    return parsed;
}

void requireOperands(const ParsedArguments& parsed, std::string_view command) {
    if (parsed.operands.empty()) failUsage("no FILE given", command);
}

std::optional<ParsedArguments> parseFileArguments(std::span<const std::string> arguments,
                                                  std::string_view command, std::string_view help,
                                                  std::ostream& out) {
    // The empty table refuses every option except help.
    auto parsed = parseArguments(arguments, {}, command);
    if (parsed.help) {
        out << help;
        return std::nullopt;
    }
    requireOperands(parsed, command);
    return parsed;
}

} // namespace morvik_cli
