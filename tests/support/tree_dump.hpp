// A canonical text of a document's tree, for comparing two trees in tests and fuzz targets.
#pragma once

#include <morvik/morvik.hpp>

#include <string>
#include <vector>

namespace morvik_test {

enum class DumpMode {
    // Every field as it is held; absent shows as "<absent>".
    Exact,
    // Every field as the writer writes it: absent as empty, line breaks left out of names and
    // types, written as \n in values and as ^n in parameter values. Reading what the writer
    // wrote gives back a tree whose dump equals this one.
    AsWritten,
};

inline std::string replaceLineBreaks(const std::string& text, const std::string& replacement) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n') {
            out += replacement;
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

inline std::string field(const LXText& text, DumpMode mode, const std::string& lineBreak) {
    if (!text) return mode == DumpMode::Exact ? "<absent>" : "";
    if (mode == DumpMode::Exact) return *text;
    return replaceLineBreaks(*text, lineBreak);
}

inline std::string parameterFields(const LXICalendarParameter* parameter, DumpMode mode) {
    if (!parameter) return mode == DumpMode::Exact ? "<null>" : "[][]";
    std::string fields = "[";
    fields += field(parameter->name(), mode, "");
    fields += "][";
    fields += field(parameter->value(), mode, "^n");
    return fields += "]";
}

// One line per component, property and parameter, led by the depth, fields bracketed so that
// no field can run into the next. Iterative, so any depth of nesting is dumped (trees with
// cycles are not: parsed trees have none). Empty places in the lists are dumped as the writer
// treats them: a missing component or property is skipped, a missing parameter is written as a
// bare ";" and so shows as a parameter with neither name nor value ("<null>" in Exact).
inline std::string dumpComponent(const LXICalendarComponent& root, DumpMode mode) {
    std::string out;
    struct Frame {
        const LXICalendarComponent* component;
        std::size_t depth;
    };
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const std::string indent = std::to_string(frame.depth) + " ";
        out += indent + "C[" + field(frame.component->type(), mode, "") + "]\n";
        if (const auto& properties = frame.component->properties()) {
            for (const auto& property : *properties) {
                if (!property) continue;
                out += indent + " P[" + field(property->name(), mode, "") + "][" +
                       field(property->value(), mode, "\\n") + "]\n";
                if (const auto& parameters = property->parameters())
                    for (const auto& parameter : *parameters)
                        out += indent + "  A" + parameterFields(parameter.get(), mode) + "\n";
            }
        }
        if (const auto& children = frame.component->components())
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                if (*it) stack.push_back({it->get(), frame.depth + 1});
    }
    return out;
}

inline std::string dumpDocument(const LXICalendar& document, DumpMode mode) {
    std::string out;
    if (const auto& objects = document.objects())
        for (const auto& object : *objects)
            if (object) out += dumpComponent(*object, mode);
    return out;
}

} // namespace morvik_test
