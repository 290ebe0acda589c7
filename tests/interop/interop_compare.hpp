// The comparison shared by both directions of the interoperability tests: Morvik's tree and a
// peer's brought to the peer's shape (its model, peer_models.hpp), then held against each other
// component by component, property by property, parameter by parameter.
#pragma once

#include "peer_models.hpp"

#include <cmath>
#include <map>
#include <optional>

namespace morvik_interop {

// ----- equal values of a kind -----

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return upper(a) == upper(b);
}

// A recurrence rule: its parts in any order, the items of a list part in any order, names and
// values case-insensitive, and the parts that only say the default (INTERVAL=1, WKST=MO) left
// out.
inline bool sameRecurrence(std::string_view a, std::string_view b) {
    auto parts = [](std::string_view text) {
        std::set<std::string> out;
        for (const auto& part : splitOutsideQuotes(upper(text), ';')) {
            if (part == "INTERVAL=1" || part == "WKST=MO") continue;
            const auto equals = part.find('=');
            if (equals == std::string::npos) {
                out.insert(part);
                continue;
            }
            auto items = splitOutsideQuotes(std::string_view(part).substr(equals + 1), ',');
            std::sort(items.begin(), items.end());
            std::string canonical = part.substr(0, equals + 1);
            for (const auto& item : items)
                canonical += item + ",";
            out.insert(canonical);
        }
        return out;
    };
    return parts(a) == parts(b);
}

// Numbers separated by ";" (GEO) or one number (INTEGER, FLOAT), compared as numbers.
inline bool sameNumbers(std::string_view a, std::string_view b) {
    const auto left = splitOutsideQuotes(a, ';'), right = splitOutsideQuotes(b, ';');
    if (left.size() != right.size()) return false;
    for (std::size_t index = 0; index < left.size(); ++index) {
        char *leftEnd = nullptr, *rightEnd = nullptr;
        const double x = std::strtod(left[index].c_str(), &leftEnd);
        const double y = std::strtod(right[index].c_str(), &rightEnd);
        if (*leftEnd != '\0' || *rightEnd != '\0' || left[index].empty()) return false;
        if (std::fabs(x - y) > 1e-6 * std::max(1.0, std::fabs(x))) return false;
    }
    return true;
}

// A duration (RFC 5545 dur-value) in seconds with its sign; nullopt when it is not one.
inline std::optional<long long> durationSeconds(std::string_view text) {
    long long sign = 1, total = 0, number = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] != 'P') return std::nullopt;
    bool digits = false;
    for (const char c : text.substr(1)) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number = number * 10 + (c - '0');
            digits = true;
            continue;
        }
        if (c == 'T') continue;
        const long long unit = c == 'W'   ? 604800
                               : c == 'D' ? 86400
                               : c == 'H' ? 3600
                               : c == 'M' ? 60
                               : c == 'S' ? 1
                                          : 0;
        if (unit == 0 || !digits) return std::nullopt;
        total += number * unit;
        number = 0;
        digits = false;
    }
    if (digits) return std::nullopt;
    return sign * total;
}

// +hhmm and +hhmm00 are one offset.
inline std::string utcOffset(std::string_view text) {
    std::string out(text);
    if (out.size() == 7 && out.substr(5) == "00") out.resize(5);
    return out;
}

// Whether the peer's values are what the peer makes of Morvik's raw value, for the peer's kind.
inline bool sameValue(const PeerModel& model, const std::string& kind, std::string_view raw,
                      const std::vector<std::string>& peer) {
    const std::string field = model.readField(raw);
    if (kind == "TEXT-LIST") return model.decodeTextList(field) == peer;
    if (peer.size() != 1) return false;
    const std::string& value = peer[0];
    if (kind == "TEXT" || kind == "X") return model.decodeText(field) == value;
    if (kind == "RECUR") return sameRecurrence(field, value);
    if (kind == "GEO" || kind == "INTEGER" || kind == "FLOAT") return sameNumbers(field, value);
    if (kind == "DURATION") {
        const auto left = durationSeconds(field), right = durationSeconds(value);
        if (left && right) return *left == *right;
    }
    if (kind == "UTC-OFFSET") return utcOffset(field) == utcOffset(value);
    // Enumerated values are case-insensitive (libical names the kind after the property).
    static const std::set<std::string> enumerated{"BOOLEAN", "ACTION", "CLASS",   "METHOD",
                                                  "STATUS",  "TRANSP", "BUSYTYPE"};
    if (enumerated.count(kind)) return equalIgnoringCase(field, value);
    return field == value;
}

// Parameter values outside quotes are case-insensitive (RFC 5545 3.2); quoted ones are exact.
inline bool sameParameterValues(const PeerModel& model, std::string_view raw,
                                const std::vector<std::string>& peer) {
    const auto decoded = model.readParameter(raw);
    if (decoded == peer) return true;
    if (raw.find('"') != std::string_view::npos || decoded.size() != peer.size()) return false;
    for (std::size_t index = 0; index < peer.size(); ++index)
        if (!equalIgnoringCase(decoded[index], peer[index])) return false;
    return true;
}

// ----- bringing both trees to the peer's shape -----

enum class Direction {
    // The peer read the text Morvik wrote; Morvik's tree is what it wrote.
    PeerReadsMorvik,
    // Morvik read the text the peer wrote; the peer's tree is what it read before writing.
    MorvikReadsPeer,
};

// One property as the peer's reading shapes it: split into one per list value, values trimmed.
inline void appendShaped(std::vector<Property>& shaped, Property property, const PeerModel& model) {
    std::vector<std::string> values{property.values[0]};
    if (model.splitProperties.count(upper(model.readField(property.name))))
        values = splitAtUnescapedCommas(property.values[0]);
    for (auto& value : values) {
        Property piece = property;
        piece.values = {model.trimsValues ? std::string(trimBlanks(value)) : std::move(value)};
        if (model.trimsValues && piece.values[0].empty())
            piece = libicalNoValueError(property.name);
        shaped.push_back(std::move(piece));
    }
}

// Morvik's tree as the peer's reading shapes it: properties as above, and for a keyed peer the
// parameters reduced to one per name.
inline void shapeMorvikTree(Tree& tree, const PeerModel& model) {
    for (auto& component : tree.components) {
        std::vector<Property> shaped;
        for (auto& property : component.properties)
            appendShaped(shaped, std::move(property), model);
        component.properties = std::move(shaped);
        if (!model.knownParameters.empty())
            for (auto& property : component.properties)
                std::erase_if(property.parameters, [&](const Parameter& parameter) {
                    const std::string name = upper(model.readField(parameter.name));
                    return name.rfind("X-", 0) != 0 && !model.knownParameters.count(name);
                });
        if (!model.keyedByName) continue;
        for (auto& property : component.properties) {
            std::vector<Parameter> unique;
            for (auto& parameter : property.parameters) {
                const std::string key = upper(model.readField(parameter.name));
                auto same = std::find_if(unique.begin(), unique.end(), [&](const Parameter& p) {
                    return upper(model.readField(p.name)) == key;
                });
                if (same == unique.end())
                    unique.push_back(std::move(parameter));
                else
                    same->values = std::move(parameter.values);
            }
            property.parameters = std::move(unique);
        }
    }
}

// Properties (stably) and parameters sorted by name; Morvik's raw names are first read as the
// peer reads them.
inline void sortByName(Tree& tree, const PeerModel& model, bool rawNames) {
    auto key = [&](const std::string& name) {
        return upper(rawNames ? model.readField(name) : name);
    };
    auto byName = [&](const auto& a, const auto& b) { return key(a.name) < key(b.name); };
    for (auto& component : tree.components) {
        std::stable_sort(component.properties.begin(), component.properties.end(), byName);
        for (auto& property : component.properties)
            std::stable_sort(property.parameters.begin(), property.parameters.end(), byName);
    }
}

// The peer's tree without the components its writer leaves out (and what they hold).
inline void dropUnnamedComponents(Tree& tree) {
    std::vector<Component> kept;
    std::size_t skipBelow = SIZE_MAX;
    for (auto& component : tree.components) {
        if (component.depth > skipBelow) continue;
        skipBelow = SIZE_MAX;
        if (component.type == "?") {
            skipBelow = component.depth;
            continue;
        }
        kept.push_back(std::move(component));
    }
    tree.components = std::move(kept);
}

// The value type a property of RFC 5545 has when no VALUE parameter names another; empty for
// other names.
inline std::string defaultValueType(const std::string& name) {
    // clang-format off
    static const std::map<std::string, std::string> types{
        {"ATTACH", "URI"}, {"ATTENDEE", "CAL-ADDRESS"}, {"CATEGORIES", "TEXT"}, {"CLASS", "TEXT"},
        {"COMMENT", "TEXT"}, {"COMPLETED", "DATE-TIME"}, {"CONTACT", "TEXT"},
        {"CREATED", "DATE-TIME"}, {"DESCRIPTION", "TEXT"}, {"DTEND", "DATE-TIME"},
        {"DTSTAMP", "DATE-TIME"}, {"DTSTART", "DATE-TIME"}, {"DUE", "DATE-TIME"},
        {"DURATION", "DURATION"}, {"EXDATE", "DATE-TIME"}, {"EXRULE", "RECUR"},
        {"FREEBUSY", "PERIOD"}, {"GEO", "FLOAT"}, {"LAST-MODIFIED", "DATE-TIME"},
        {"LOCATION", "TEXT"}, {"ORGANIZER", "CAL-ADDRESS"}, {"PERCENT-COMPLETE", "INTEGER"},
        {"PRIORITY", "INTEGER"}, {"RDATE", "DATE-TIME"}, {"RECURRENCE-ID", "DATE-TIME"},
        {"RELATED-TO", "TEXT"}, {"REPEAT", "INTEGER"}, {"RESOURCES", "TEXT"}, {"RRULE", "RECUR"},
        {"SEQUENCE", "INTEGER"}, {"STATUS", "TEXT"}, {"SUMMARY", "TEXT"}, {"TRANSP", "TEXT"},
        {"TRIGGER", "DURATION"}, {"TZID", "TEXT"}, {"TZNAME", "TEXT"},
        {"TZOFFSETFROM", "UTC-OFFSET"}, {"TZOFFSETTO", "UTC-OFFSET"}, {"TZURL", "URI"},
        {"UID", "TEXT"}, {"URL", "URI"}};
    // clang-format on
    const auto found = types.find(upper(name));
    return found == types.end() ? std::string() : found->second;
}

// The peer's tree with its VALUE parameters as its writer writes them.
inline void placeValueTypes(Tree& tree) {
    static const std::set<std::string> valueTypes{
        "BINARY",  "BOOLEAN", "CAL-ADDRESS", "DATE", "DATE-TIME", "DURATION", "FLOAT",
        "INTEGER", "PERIOD",  "RECUR",       "TEXT", "TIME",      "URI",      "UTC-OFFSET"};
    for (auto& component : tree.components) {
        for (auto& property : component.properties) {
            auto& parameters = property.parameters;
            auto value = std::find_if(parameters.begin(), parameters.end(),
                                      [](const Parameter& p) { return upper(p.name) == "VALUE"; });
            const std::string fallback = defaultValueType(property.name);
            const bool stated = value != parameters.end();
            const std::string type =
                stated && value->values.size() == 1 ? upper(value->values[0]) : std::string();
            if (stated && (type == fallback || (fallback.empty() && property.kind == "X"))) {
                parameters.erase(value);
            } else if (stated) {
                std::rotate(parameters.begin(), value, value + 1);
            } else if (!fallback.empty() && valueTypes.count(property.kind) &&
                       property.kind != fallback) {
                parameters.insert(parameters.begin(), {"VALUE", {property.kind}});
            }
        }
    }
}

// Each component's subcomponents reordered as the peer orders them: every VTIMEZONE moved to
// the front, the last one first.
inline void moveTimezonesFirst(Tree& tree, const PeerModel& model) {
    const std::size_t count = tree.components.size();
    std::vector<std::vector<std::size_t>> children(count + 1); // the last entry: the roots
    std::vector<std::size_t> open;
    for (std::size_t index = 0; index < count; ++index) {
        while (!open.empty() && tree.components[open.back()].depth >= tree.components[index].depth)
            open.pop_back();
        children[open.empty() ? count : open.back()].push_back(index);
        open.push_back(index);
    }
    for (std::size_t parent = 0; parent < count; ++parent) {
        auto& list = children[parent];
        std::vector<std::size_t> ordered;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (upper(model.readField(tree.components[*it].type)) == "VTIMEZONE")
                ordered.push_back(*it);
        for (const std::size_t child : list)
            if (upper(model.readField(tree.components[child].type)) != "VTIMEZONE")
                ordered.push_back(child);
        list = std::move(ordered);
    }
    std::vector<Component> reordered;
    std::vector<std::size_t> stack(children[count].rbegin(), children[count].rend());
    while (!stack.empty()) {
        const std::size_t index = stack.back();
        stack.pop_back();
        reordered.push_back(std::move(tree.components[index]));
        stack.insert(stack.end(), children[index].rbegin(), children[index].rend());
    }
    tree.components = std::move(reordered);
}

// ----- the comparison -----

inline std::string quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

inline std::string quoteAll(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts)
        out += (out.empty() ? "" : " | ") + quote(text);
    return out;
}

inline std::string propertyNames(const Component& component) {
    std::string out;
    for (const auto& property : component.properties)
        out += " " + property.name;
    return out;
}

// Every difference between Morvik's tree and the peer's, described; empty when the peer sees
// exactly Morvik's tree (as the peer's documented reading gives it).
inline std::vector<std::string> differences(Tree morvik, Tree peer, const PeerModel& peerModel,
                                            Direction direction) {
    const PeerModel model =
        direction == Direction::PeerReadsMorvik ? peerModel : peerModel.asWriter();
    std::vector<std::string> found;
    for (const auto& error : peer.errors)
        found.push_back(model.name + " reports: " + error);
    if (direction == Direction::MorvikReadsPeer && model.losesUnknownComponents)
        dropUnnamedComponents(peer);
    if (direction == Direction::MorvikReadsPeer && model.writesValueTypeFirst)
        placeValueTypes(peer);
    shapeMorvikTree(morvik, model);
    if (direction == Direction::PeerReadsMorvik && model.movesTimezonesFirst)
        moveTimezonesFirst(morvik, model);
    if (model.keyedByName) {
        sortByName(morvik, model, true);
        sortByName(peer, model, false);
    }
    if (morvik.components.size() != peer.components.size()) {
        found.push_back("Morvik has " + std::to_string(morvik.components.size()) + " components, " +
                        model.name + " " + std::to_string(peer.components.size()));
    }
    const std::size_t count = std::min(morvik.components.size(), peer.components.size());
    for (std::size_t index = 0; index < count; ++index) {
        const Component& ours = morvik.components[index];
        const Component& theirs = peer.components[index];
        const std::string where = "component " + std::to_string(index) + " (" + ours.type + ")";
        const bool typeMatches = upper(model.readField(ours.type)) == upper(theirs.type) ||
                                 (model.losesUnknownComponents && theirs.type == "?");
        if (ours.depth != theirs.depth || !typeMatches) {
            found.push_back(where + ": " + model.name + " has " + theirs.type + " at depth " +
                            std::to_string(theirs.depth) + ", Morvik at depth " +
                            std::to_string(ours.depth));
            break; // the trees are out of step from here on
        }
        if (ours.properties.size() != theirs.properties.size()) {
            found.push_back(where + ": Morvik has properties" + propertyNames(ours) + "; " +
                            model.name + " has" + propertyNames(theirs));
            continue;
        }
        for (std::size_t at = 0; at < ours.properties.size(); ++at) {
            const Property& mine = ours.properties[at];
            const Property& other = theirs.properties[at];
            const std::string what = where + ", property " + std::to_string(at) + " " + mine.name;
            if (upper(model.readField(mine.name)) != upper(other.name)) {
                found.push_back(what + ": " + model.name + " has " + other.name + " here");
                continue;
            }
            if (!sameValue(model, other.kind, mine.values[0], other.values))
                found.push_back(what + ": Morvik holds " + quote(mine.values[0]) + ", " +
                                model.name + " reads " + quoteAll(other.values) + " (" +
                                other.kind + ")");
            if (mine.parameters.size() != other.parameters.size()) {
                found.push_back(what + ": Morvik has " + std::to_string(mine.parameters.size()) +
                                " parameters, " + model.name + " " +
                                std::to_string(other.parameters.size()));
                continue;
            }
            for (std::size_t p = 0; p < mine.parameters.size(); ++p) {
                const Parameter& a = mine.parameters[p];
                const Parameter& b = other.parameters[p];
                if (upper(model.readField(a.name)) != upper(b.name) ||
                    !sameParameterValues(model, a.values[0], b.values))
                    found.push_back(what + ": parameter " + a.name + "=" + quote(a.values[0]) +
                                    " reads in " + model.name + " as " + b.name + "=" +
                                    quoteAll(b.values));
            }
        }
    }
    return found;
}

} // namespace morvik_interop
