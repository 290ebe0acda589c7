// The trees the interoperability tests compare: what a peer reports through its driver's dump
// (see README.md for the record format) and the raw tree Morvik holds, both flat lists of
// components in document order, and the text helpers the peers' readings are built from.
#pragma once

#include <morvik/morvik.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_interop {

// ----- the trees compared -----

struct Parameter {
    std::string name;
    // Morvik: the one raw value text. A peer: the values it decoded.
    std::vector<std::string> values;
};

struct Property {
    std::string name;
    // The peer's kind of the value (TEXT, RECUR, ...); empty for Morvik, which keeps raw text.
    std::string kind;
    // Morvik: the one raw value text. A peer: see the driver's description of its kind.
    std::vector<std::string> values;
    std::vector<Parameter> parameters;
};

struct Component {
    std::size_t depth = 0;
    std::string type;
    std::vector<Property> properties;
};

// The components in document order (each before its subcomponents), with their depth: flat, so
// that no step of the comparison recurses.
struct Tree {
    std::vector<Component> components;
    std::vector<std::string> errors;
};

// ----- reading a driver's dump -----

// The fields of one record: split at TAB, then \\, \t, \n and \r decoded.
inline std::vector<std::string> recordFields(std::string_view line) {
    std::vector<std::string> fields(1);
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && at + 1 < line.size()) {
            const char next = line[++at];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// The tree of a dump; a record the format does not allow becomes an error of the tree.
inline Tree parseDump(std::string_view text) {
    Tree tree;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const auto fields = recordFields(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        const std::string& tag = fields[0];
        const bool inComponent = !tree.components.empty();
        if (tag == "C" && fields.size() == 3) {
            tree.components.push_back(
                {std::strtoull(fields[1].c_str(), nullptr, 10), fields[2], {}});
        } else if (tag == "P" && fields.size() >= 4 && inComponent) {
            tree.components.back().properties.push_back(
                {fields[1], fields[2], {fields.begin() + 3, fields.end()}, {}});
        } else if (tag == "A" && fields.size() >= 2 && inComponent &&
                   !tree.components.back().properties.empty()) {
            tree.components.back().properties.back().parameters.push_back(
                {fields[1], {fields.begin() + 2, fields.end()}});
        } else if (tag == "E" && fields.size() == 2) {
            tree.errors.push_back(fields[1]);
        } else {
            tree.errors.push_back("dump line " + std::to_string(lineNumber) + " is not a record");
        }
    }
    return tree;
}

// ----- Morvik's tree -----

inline std::string textOf(const LXText& text) {
    return text ? *text : std::string();
}

// The raw tree of a document: every name, type and value text as Morvik holds it.
inline Tree treeOf(const LXICalendar& document) {
    Tree tree;
    struct Frame {
        const LXICalendarComponent* component;
        std::size_t depth;
    };
    std::vector<Frame> stack;
    if (const auto& objects = document.objects())
        for (auto it = objects->rbegin(); it != objects->rend(); ++it)
            stack.push_back({it->get(), 0});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        Component component{frame.depth, textOf(frame.component->type()), {}};
        if (const auto& properties = frame.component->properties()) {
            for (const auto& property : *properties) {
                Property entry{textOf(property->name()), "", {textOf(property->value())}, {}};
                if (const auto& parameters = property->parameters())
                    for (const auto& parameter : *parameters)
                        entry.parameters.push_back(
                            {textOf(parameter->name()), {textOf(parameter->value())}});
                component.properties.push_back(std::move(entry));
            }
        }
        tree.components.push_back(std::move(component));
        if (const auto& children = frame.component->components())
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                stack.push_back({it->get(), frame.depth + 1});
    }
    return tree;
}

// ----- text helpers -----

inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

inline std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(from, at)) != std::string::npos;
         at = found + from.size())
        out.append(text, at, found - at).append(to);
    return out.append(text, at);
}

// Splits at every separator that is not between double quotes (the quotes are kept).
inline std::vector<std::string> splitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string> pieces(1);
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (c == separator && !quoted)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// Splits at every comma that no backslash escapes (the escapes are kept).
inline std::vector<std::string> splitAtUnescapedCommas(std::string_view text) {
    std::vector<std::string> pieces(1);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            pieces.back() += text.substr(at, 2);
            ++at;
        } else if (text[at] == ',') {
            pieces.emplace_back();
        } else {
            pieces.back() += text[at];
        }
    }
    return pieces;
}

// RFC 6868 parameter value decoding: ^n is a line break, ^^ a caret, ^' a double quote.
inline std::string decodeCaretEscapes(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (text[at] == '^' && (next == 'n' || next == '^' || next == '\'')) {
            out += next == 'n' ? '\n' : next == '^' ? '^' : '"';
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

inline std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace morvik_interop
