/*
 * Builds, reads and writes a span of time given by a start and either an end or a duration. The
 * text reader splits at the slash, judges from the first character which kind follows, and passes
 * the parsed values to the same factories that callers use. Those factories set one of end_ and
 * duration_, and appendDescription writes whichever is present.
 */
#include <morvik/LXICalendarPeriod.hpp>

#include "values/ValueText.hpp"

using morvik::detail::refuse;

namespace {

// Two times are compared just when their forms match; with different forms no order is judged and
// the pair passes. Equal times pass too.
bool endsBeforeStart(const LXICalendarDateTime& start, const LXICalendarDateTime& end) {
    return start.form() == end.form() && end.localTime() < start.localTime();
}

bool beginsDuration(char c) {
    return c == '+' || c == '-' || morvik::detail::isLetter(c, 'P');
}

} // namespace

std::optional<LXICalendarPeriod> LXICalendarPeriod::withEnd(const LXICalendarDateTime& start,
                                                            const LXICalendarDateTime& end) {
    if (start.isDate() || end.isDate() || endsBeforeStart(start, end)) return std::nullopt;
    LXICalendarPeriod period;
    period.start_ = start;
    period.end_ = end;
    return period;
}

std::optional<LXICalendarPeriod>
LXICalendarPeriod::withDuration(const LXICalendarDateTime& start,
                                const LXICalendarDuration& duration) {
    if (start.isDate() || duration.isNegative()) return std::nullopt;
    LXICalendarPeriod period;
    period.start_ = start;
    period.duration_ = duration;
    return period;
}

std::optional<LXICalendarPeriod> LXICalendarPeriod::withString(std::string_view text,
                                                               LXICalendarFault* error) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return refuse(error, "a period needs a / between its start and its end", text.size());
    const auto start = LXICalendarDateTime::withDateTimeString(text.substr(0, slash), error);
    if (!start) return std::nullopt;
    const std::string_view rest = text.substr(slash + 1);
    const std::size_t restAt = slash + 1;
    if (!rest.empty() && beginsDuration(rest.front())) {
        const auto duration = LXICalendarDuration::withString(rest, error);
        // The duration was read from a substring, so its fault position is moved to fit the whole
        // text. In 19970101T180000Z/PT5H30X the X is at 6 in the duration and at 17 + 6 = 23 in
        // the text.
        if (!duration) return morvik::detail::shiftError(error, restAt), std::nullopt;
        if (duration->isNegative())
            return refuse(error, "a period's duration must not be negative", restAt);
        return withDuration(*start, *duration);
    }
    const auto end = LXICalendarDateTime::withDateTimeString(rest, error);
    if (!end) return morvik::detail::shiftError(error, restAt), std::nullopt;
    // Tested before withEnd, which would refuse the same pair without giving a reason.
    if (endsBeforeStart(*start, *end))
        return refuse(error, "the period ends before it starts", restAt);
    return withEnd(*start, *end);
}

void LXICalendarPeriod::appendDescription(std::string& out) const {
    start_.appendDescription(out);
    out.push_back('/');
    if (end_) end_->appendDescription(out);
    if (duration_) duration_->appendDescription(out);
}

std::string LXICalendarPeriod::description() const {
    std::string out;
    appendDescription(out);
    return out;
}
