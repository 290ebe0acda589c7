// Reading the arguments of a subcommand: its options, their values and its operands.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_cli {

// One option a subcommand accepts: "--summary", an optional short form such as "-o", and
// whether a value follows it ("--summary S" or "--summary=S").
struct OptionSpec {
    std::string_view longName;
    std::string_view shortName;
    bool takesValue;
};

// Texts joined into one when compiling, so that a help can be put together from shared lines:
// joined<A, B, C> is A, B and C one after the other.
template <const std::string_view&... Parts>
inline constexpr auto joinedText = [] {
    std::array<char, (Parts.size() + ... + 0)> text{};
    auto at = text.begin();
    ((at = std::copy(Parts.begin(), Parts.end(), at)), ...);
    return text;
}();
template <const std::string_view&... Parts>
inline constexpr std::string_view joined{joinedText<Parts...>.data(), joinedText<Parts...>.size()};

// The options of two tables in one, those of `first` first.
template <std::size_t N, std::size_t M>
constexpr std::array<OptionSpec, N + M> joinedOptions(const std::array<OptionSpec, N>& first,
                                                      const std::array<OptionSpec, M>& second) {
    std::array<OptionSpec, N + M> options{};
    std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), options.begin()));
    return options;
}

struct ParsedArguments {
    // -h or --help appeared before "--".
    bool help = false;
    // The value of each option given, by its long name; the last one given counts.
    std::map<std::string, std::string, std::less<>> values;
    // Everything that is not an option, in order. "-" alone is an operand (standard input).
    std::vector<std::string> operands;

    // The value of the option, or nullptr when it was not given.
    const std::string* value(std::string_view longName) const;
};

// Reads the arguments of the named subcommand against its table of options. "--" ends the
// options. An option not in the table, or one without its value, is a usage failure. When help
// is asked for, nothing else is checked.
ParsedArguments parseArguments(std::span<const std::string> arguments,
                               std::span<const OptionSpec> options, std::string_view command);

// Usage failure unless at least one operand was given.
void requireOperands(const ParsedArguments& parsed, std::string_view command);

// Reads the arguments of a subcommand that takes FILE operands and no options of its own. For
// -h or --help it writes the help to `out` and gives nothing; without a FILE it is a usage
// failure.
std::optional<ParsedArguments> parseFileArguments(std::span<const std::string> arguments,
                                                  std::string_view command, std::string_view help,
                                                  std::ostream& out);

} // namespace morvik_cli
