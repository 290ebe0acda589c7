// A calendar other than the Gregorian for rules with RSCALE (RFC 7529), computed by ICU: its
// years, its months (leap months included) and the fields the rule matches on, on the same day
// numbers as the Gregorian engine (days since 1970-01-01). The years and months met are kept, so
// that a rule read day by day asks ICU once per year.
#pragma once

#include "values/CivilCalendar.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace morvik::detail {

// One month of a year: where it starts, how long it is, and its number as a rule writes it
// (1-13, with `leap` for the suffix L).
struct ScaleMonth {
    std::int64_t first = 0;
    std::int32_t length = 0;
    std::uint8_t number = 0;
    bool leap = false;
};

// One year: its first day, its length and its months in order.
struct ScaleYear {
    std::int64_t year = 0; // the calendar's own count of years, without eras
    std::int64_t first = 0;
    std::int32_t length = 0;
    std::uint32_t monthCount = 0;
    std::array<ScaleMonth, 14> months{};

    // The month `number` (leap or not) of this year, or nullptr when the year has none.
    const ScaleMonth* month(unsigned number, bool leap) const;
};

class ScaleCalendar {
public:
    // The calendar of CLDR name `scale` (any case); nullptr when ICU does not know it.
    static std::unique_ptr<ScaleCalendar> make(std::string_view scale);

    explicit ScaleCalendar(std::unique_ptr<icu::Calendar> calendar, bool hebrew);
    ScaleCalendar(const ScaleCalendar& other);
    ScaleCalendar& operator=(const ScaleCalendar&) = delete;
    ~ScaleCalendar();

    // The year holding `day`.
    const ScaleYear& yearOfDay(std::int64_t day);
    // Year `year` of the calendar's count.
    const ScaleYear& year(std::int64_t year);
    // Year `year` with its months found so far, at least its first: more are found one at a
    // time by nextMonthOf, so that a rule that needs only the first months asks ICU less.
    const ScaleYear& partialYear(std::int64_t year);
    // Finds the next month of a year partialYear gave; false when it has all of them.
    bool nextMonthOf(const ScaleYear& year);
    // The fields of `day`, as fieldsOfDay gives them for the Gregorian calendar: the month is
    // the rule's number of it, with leapMonth for a leap month.
    DayFields fieldsOfDay(std::int64_t day);
    // The month `count` (0 or more) months after the one starting on `first`, leap months
    // counted. Asked of counts that rise a little at a time, it steps on from the last answer.
    ScaleMonth monthAfter(std::int64_t first, std::int64_t count);
    // How many whole months lie from the month starting on `first` to the one holding `day`.
    std::int64_t monthsBetween(std::int64_t first, std::int64_t day);

private:
    void setDay(std::int64_t day);
    std::int64_t currentDay();
    ScaleMonth currentMonth();
    ScaleMonth nextMonth(ScaleMonth& month);
    void start(unsigned slot, std::int64_t year);
    unsigned slotOf(std::int64_t year);
    ScaleMonth stepMonths(const ScaleMonth& from, std::int64_t count);

    std::unique_ptr<icu::Calendar> calendar_;
    // ICU numbers the Hebrew months 0-12 with Adar I (5L) as 5 in every year.
    bool hebrew_;
    // The years met last (an iterator and its counter may read years far apart), the oldest
    // replaced first.
    static constexpr unsigned keptYears = 8;
    std::array<ScaleYear, keptYears> years_{};
    std::array<bool, keptYears> loaded_{};
    // A year is complete once all its months are found; the month after the last found.
    std::array<bool, keptYears> complete_{};
    std::array<ScaleMonth, keptYears> pending_{};
    unsigned older_ = 0;
    // The last answer of monthAfter, from which the next may step.
    std::int64_t lastFirst_ = 0, lastCount_ = -1;
    ScaleMonth lastMonth_{};
};

// A ScaleCalendar held by a compiled rule: copied with the rule (each iterator asks its own
// ICU calendar, which answers by changing itself), moved without allocating.
class ScaleCalendarHandle {
public:
    ScaleCalendarHandle() = default;
    explicit ScaleCalendarHandle(std::unique_ptr<ScaleCalendar> calendar)
        : calendar_(std::move(calendar)) {}
    ScaleCalendarHandle(const ScaleCalendarHandle& other)
        : calendar_(other.calendar_ ? std::make_unique<ScaleCalendar>(*other.calendar_) : nullptr) {
    }
    ScaleCalendarHandle(ScaleCalendarHandle&&) noexcept = default;
    ScaleCalendarHandle& operator=(const ScaleCalendarHandle& other) {
        if (this != &other) *this = ScaleCalendarHandle(other);
        return *this;
    }
    ScaleCalendarHandle& operator=(ScaleCalendarHandle&&) noexcept = default;

    explicit operator bool() const { return calendar_ != nullptr; }
    ScaleCalendar* operator->() const { return calendar_.get(); }

private:
    std::unique_ptr<ScaleCalendar> calendar_;
};

} // namespace morvik::detail
