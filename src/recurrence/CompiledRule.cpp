/*
 * Turns a recurrence rule and its DTSTART into bit masks, sorted lists and flags, and finds which
 * period of the rule holds a given time. The constructor does all the compiling: it splits DTSTART
 * into fields first, since compileDays and compileTimes fill from them what the rule leaves open.
 * provesEmpty runs after both, because it reads their masks and counts and the unit length set
 * just before it. The steps share onlyStart, which they may raise but do not clear; once it is set
 * the series is DTSTART alone. periodIndexOf then works from the compiled fields without changing
 * them.
 */
#include "recurrence/CompiledRule.hpp"

#include "values/CivilCalendar.hpp"

#include <algorithm>
#include <numeric>

namespace morvik::detail {

namespace {

// The default stands for SECONDLY: the constructor calls this for frequencies finer than daily
// alone.
std::int64_t unitSecondsOf(LXICalendarFrequency frequency) {
    switch (frequency) {
    case LXICalendarFrequency::Hourly:
        return 3600;
    case LXICalendarFrequency::Minutely:
        return 60;
    default:
        return 1;
    }
}

// The sorted values of `mask` below `limit` into `out`; their number.
template <std::size_t N>
std::uint32_t valuesOfMask(std::uint64_t mask, unsigned limit, std::array<std::uint8_t, N>& out) {
    std::uint32_t count = 0;
    // A shift by 64 would be undefined, hence the test. Dropping the bits from `limit` up also
    // keeps the writes inside `out`, whose size equals `limit` at each call below.
    if (limit < 64) mask &= (std::uint64_t{1} << limit) - 1;
    // Each round takes the lowest set bit and clears it, so the values come out ascending: a mask
    // with bits 1 and 5 gives 1, then 5.
    for (; mask != 0; mask &= mask - 1)
        out[count++] = static_cast<std::uint8_t>(std::countr_zero(mask));
    return count;
}

// Zero is refused because days and weeks count from 1 or from -1. The bound also keeps the shifts
// made from the value inside their masks.
bool isSignedInRange(std::int32_t value, std::int32_t limit) {
    return value != 0 && value >= -limit && value <= limit;
}

// Takes its list by value, so the rule's own stays as it was. The sort must come first, since
// std::unique drops only neighbours that are equal: 3, -1, 3 becomes -1, 3.
std::vector<std::int32_t> distinctValues(std::vector<std::int32_t> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace

// INTERVAL is raised to at least 1, as the period arithmetic divides by it, and an invalid week
// start becomes Monday (1).
CompiledRule::CompiledRule(const LXICalendarRecurrenceRule& rule, std::int64_t startTime,
                           bool isDate)
    : frequency(rule.frequency), skip(rule.skip),
      interval(std::max<std::int64_t>(rule.interval, 1)), count(rule.count), startIsDate(isDate),
      weekStart(rule.weekStart.ok() ? rule.weekStart.c_encoding() : 1), start(startTime) {
    // The calendar must be in place before fieldsOf is called below, which picks the calendar by
    // this handle.
    if (!rule.isGregorian()) {
        calendar = ScaleCalendarHandle(ScaleCalendar::make(rule.scale));
        // A calendar no one knows (a caller's structure; the reader refuses it) gives nothing
        // after DTSTART.
        if (!calendar) onlyStart = true;
    }
    movesDays = skip != LXICalendarSkip::Omit && (frequency == LXICalendarFrequency::Yearly ||
                                                  frequency == LXICalendarFrequency::Monthly);
    // Rounding down keeps times before 1970 on their own day: -1 second is day -1 at 23:59:59,
    // where truncation would give day 0 and a negative time of day.
    startDay = floorDivide(start, secondsPerDay);
    // Cutting a date to midnight makes the start hour, minute and second 0, which compileTimes
    // relies on.
    if (startIsDate) start = startDay * secondsPerDay;
    const std::int64_t timeOfDay = start - startDay * secondsPerDay;
    const auto startHour = static_cast<unsigned>(timeOfDay / 3600);
    const auto startMinute = static_cast<unsigned>(timeOfDay / 60 % 60);
    const auto startSecond = static_cast<unsigned>(timeOfDay % 60);
    const bool startInTime = startDay >= dayNumber(1, 1, 1) && startDay <= lastDayNumber;
    if (!startInTime) onlyStart = true;
    // Outside years 1 to 9999 DTSTART stands alone, and its fields are not asked of a calendar.
    const DayFields startFields = startInTime ? fieldsOf(startDay) : fieldsOfDay(startDay);
    startYear = startFields.year;
    startMonth = startFields.month;
    startMonthFirst = startDay - startFields.monthDay + 1;
    // A date has no time of day for hours, minutes or seconds to step through.
    if (startIsDate && isFinerThanDaily()) onlyStart = true;
    // An interval longer than years 1 to 9999 in seconds leaves DTSTART alone (and keeps the
    // period arithmetic within 64 bits).
    if (interval > 400'000'000'000) onlyStart = true;

    compileDays(rule, startFields.monthDay, startFields.weekday, startFields.leapMonth);
    compileTimes(rule, startHour, startMinute, startSecond);
    setPositions = distinctValues(rule.bySetPos);
    // Must precede provesEmpty, which divides by unitSeconds; for DAILY and coarser it stays 0.
    if (isFinerThanDaily()) {
        unitSeconds = unitSecondsOf(frequency);
        startUnit = floorDivide(start, unitSeconds);
    }
    if (!onlyStart && provesEmpty()) onlyStart = true;
    // Does not look at onlyStart, so both flags may be true at once.
    oneInstanceADay = frequency == LXICalendarFrequency::Daily && !hasDayFilter && !calendar &&
                      setPositions.empty() && hourCount == 1 && minuteCount == 1 &&
                      secondCount == 1;
}

// The day parts as masks, with what the rule leaves open taken from DTSTART's day.
void CompiledRule::compileDays(const LXICalendarRecurrenceRule& rule, unsigned startMonthDay,
                               unsigned startWeekday, bool startInLeapMonth) {
    const bool yearly = frequency == LXICalendarFrequency::Yearly;
    const bool monthly = frequency == LXICalendarFrequency::Monthly;
    auto& f = filter;
    // A value out of its range (the reader gives none, a caller's structure may) matches
    // nothing; a part with no value in range matches no day.
    for (const auto month : rule.byMonth)
        if (month >= 1 && month <= 13) f.months |= 1u << month;
    // Month 13 is let in for calendars that have one. Leap months have their own mask, so 5 and 5L
    // stay apart.
    for (const auto month : rule.byLeapMonth)
        if (month >= 1 && month <= 13) f.leapMonths |= 1u << month;
    // Day -1 sets bit 33 and day -31 bit 63, the last of the mask.
    for (const auto day : rule.byMonthDay)
        if (isSignedInRange(day, 31)) f.monthDays |= std::uint64_t{1} << (day > 0 ? day : 32 - day);
    // Day -1 sets bit 387, as yearDaysFromEnd is 386.
    for (const auto day : rule.byYearDay)
        if (isSignedInRange(day, 366))
            f.yearDays.set(day > 0 ? static_cast<std::size_t>(day)
                                   : yearDaysFromEnd + static_cast<std::size_t>(-day));
    for (const auto week : rule.byWeekNo)
        if (isSignedInRange(week, 53))
            f.weekNumbers[week < 0] |= std::uint64_t{1} << std::abs(week);
    // Drops repeated entries, so numberedWeekdays stays short however long the caller's list is;
    // weekdayMatches walks it for each day it tests.
    std::bitset<107 * 7> numberedSeen; // ordinals -53 to 53 by weekday
    for (const auto& entry : rule.byDay) {
        if (!entry.weekday.ok() || entry.ordinal < -53 || entry.ordinal > 53) continue;
        // An ordinal counts only within a year or a month. Under other frequencies it is ignored:
        // 2MO with WEEKLY means every Monday.
        if (entry.ordinal != 0 && (yearly || monthly)) {
            const auto key =
                static_cast<std::size_t>((entry.ordinal + 53) * 7) + entry.weekday.c_encoding();
            if (!numberedSeen.test(key)) f.numberedWeekdays.push_back(entry);
            numberedSeen.set(key);
        } else {
            f.weekdays |= 1u << entry.weekday.c_encoding();
        }
    }
    // Unlike the masks, these lists keep the values that are out of range.
    monthDayValues = distinctValues(rule.byMonthDay);
    yearDayValues = distinctValues(rule.byYearDay);
    // The flags follow the rule's lists, not the masks: BYMONTHDAY=40 leaves monthDays at 0 but
    // hasMonthDays true, and so no day passes.
    f.hasMonths = !rule.byMonth.empty() || !rule.byLeapMonth.empty();
    f.hasMonthDays = !rule.byMonthDay.empty();
    f.hasYearDays = !rule.byYearDay.empty();
    f.hasWeekNumbers = !rule.byWeekNo.empty();
    f.hasWeekdays = !rule.byDay.empty();

    // What the rule leaves open comes from DTSTART.
    const bool namesDays = f.hasWeekNumbers || f.hasYearDays || f.hasMonthDays || f.hasWeekdays;
    // Mask, list and flag are set together so that they agree.
    auto useStartMonthDay = [&] {
        f.monthDays = std::uint64_t{1} << startMonthDay;
        monthDayValues = {static_cast<std::int32_t>(startMonthDay)};
        f.hasMonthDays = true;
    };
    auto useStartWeekday = [&] {
        f.weekdays = 1u << startWeekday;
        f.hasWeekdays = true;
    };
    // BYMONTH does not count as naming days. With DTSTART on March 10th a bare YEARLY rule gets
    // March and day 10; with BYMONTH=1,6 it gets the 10th of January and of June.
    if (yearly && !namesDays) {
        if (!f.hasMonths) (startInLeapMonth ? f.leapMonths : f.months) = 1u << startMonth;
        f.hasMonths = true;
        useStartMonthDay();
    } else if (yearly && f.hasWeekNumbers && !f.hasYearDays && !f.hasMonthDays && !f.hasWeekdays) {
        // Week numbers choose whole weeks; DTSTART's weekday narrows each to one day.
        useStartWeekday();
    } else if (monthly && !namesDays) {
        useStartMonthDay();
    } else if (frequency == LXICalendarFrequency::Weekly && !namesDays) {
        useStartWeekday();
    }
    // Built only now, so that a weekday taken from DTSTART is included.
    f.weekdaysAny = f.weekdays;
    for (const auto& entry : f.numberedWeekdays)
        f.weekdaysAny |= 1u << entry.weekday.c_encoding();
    // Stays false for DAILY and finer rules without day parts, where dayPasses then returns at
    // once.
    hasDayFilter =
        f.hasMonths || f.hasMonthDays || f.hasYearDays || f.hasWeekNumbers || f.hasWeekdays;
}

// The times of day: the BY parts, or DTSTART's; for a date, 00:00 alone.
void CompiledRule::compileTimes(const LXICalendarRecurrenceRule& rule, unsigned startHour,
                                unsigned startMinute, unsigned startSecond) {
    // The cast turns a negative value into a huge one, so a single comparison refuses both ends
    // before the shift. The fallback serves only a part that is absent; one whose values are all
    // out of range gives an empty mask, and onlyStart below.
    auto maskOf = [](const std::vector<std::int32_t>& values, unsigned limit, unsigned fallback) {
        std::uint64_t mask = 0;
        for (const auto value : values)
            if (static_cast<unsigned>(value) < limit) mask |= std::uint64_t{1} << value;
        return values.empty() ? std::uint64_t{1} << fallback : mask;
    };
    // Stands in for the BY parts of a date, so that maskOf takes its fallback.
    static const std::vector<std::int32_t> none;
    const bool ignoresTimes = startIsDate;
    hourMask = static_cast<std::uint32_t>(maskOf(ignoresTimes ? none : rule.byHour, 24, startHour));
    minuteMask = maskOf(ignoresTimes ? none : rule.byMinute, 60, startMinute);
    secondMask = maskOf(ignoresTimes ? none : rule.bySecond, 60, startSecond);
    hourCount = valuesOfMask(hourMask, 24, hourValues);
    minuteCount = valuesOfMask(minuteMask, 60, minuteValues);
    secondCount = valuesOfMask(secondMask, 60, secondValues);
    if (hourCount == 0 || minuteCount == 0 || secondCount == 0) onlyStart = true;
    // Relies on the enum running from finer to coarser. A part limits when the period is no longer
    // than its unit, else it expands: BYMINUTE picks minutes within an HOURLY period but rejects
    // whole MINUTELY ones.
    limitedHours = frequency <= LXICalendarFrequency::Hourly && !rule.byHour.empty();
    limitedMinutes = frequency <= LXICalendarFrequency::Minutely && !rule.byMinute.empty();
    limitedSeconds = frequency == LXICalendarFrequency::Secondly && !rule.bySecond.empty();
}

// The most instances one period can hold: its most days times the times of day it expands to.
std::int64_t CompiledRule::largestPeriodSize() const {
    // Parts as coarse as the period or coarser are left out, since one hour holds one value of
    // BYHOUR. MONTHLY with BYHOUR=9,17 and one minute and second gives 31 * 2 = 62.
    switch (frequency) {
    case LXICalendarFrequency::Yearly:
        return std::int64_t{366} * hourCount * minuteCount * secondCount;
    case LXICalendarFrequency::Monthly:
        return std::int64_t{31} * hourCount * minuteCount * secondCount;
    case LXICalendarFrequency::Weekly:
        return std::int64_t{7} * hourCount * minuteCount * secondCount;
    case LXICalendarFrequency::Daily:
        return std::int64_t{hourCount} * minuteCount * secondCount;
    case LXICalendarFrequency::Hourly:
        return std::int64_t{minuteCount} * secondCount;
    case LXICalendarFrequency::Minutely:
        return secondCount;
    default:
        return 1;
    }
}

// Rules whose days or times can never be met, found without walking the calendar.
bool CompiledRule::provesEmpty() const {
    // False means only that nothing was proved; the rule may still give no instance.
    const auto& f = filter;
    // The Gregorian calendar has months 1 to 12 and no leap month; SKIP may move a leap month
    // to a month it has.
    const bool gregorianOmits = !calendar && skip == LXICalendarSkip::Omit;
    // The constant covers bits 1 to 12, so a rule naming only month 13 or leap months ends here.
    if (gregorianOmits && f.hasMonths && (f.months & 0x1ffeu) == 0) return true;
    // Looks for one month and day that can meet, counted from either end. BYMONTH=2 with
    // BYMONTHDAY=30 finds none, as February is tried up to 29.
    if (f.hasMonthDays && gregorianOmits) {
        bool someDay = false;
        for (unsigned month = 1; month <= 12 && !someDay; ++month) {
            if (f.hasMonths && !((f.months >> month) & 1)) continue;
            const unsigned longest = daysInMonth(2000, month); // February 29th at best
            for (unsigned day = 1; day <= longest && !someDay; ++day)
                someDay = ((f.monthDays >> day) & 1) || ((f.monthDays >> (32 + day)) & 1);
        }
        if (!someDay) return true;
    }
    // BYSETPOS must name a place that some period holds.
    if (!setPositions.empty()) {
        // One reachable position is enough. A DAILY rule with a single time of day has size 1, so
        // BYSETPOS=2 alone proves it empty while -1 does not.
        const std::int64_t size = largestPeriodSize();
        if (std::none_of(setPositions.begin(), setPositions.end(),
                         [size](std::int64_t position) { return std::abs(position) <= size; }))
            return true;
    }
    // Must stay ahead of the division below, as unitSeconds is 0 for these frequencies.
    if (!isFinerThanDaily()) return false;
    // Finer than daily: the times of day the periods reach are those congruent to DTSTART's
    // modulo gcd(INTERVAL, units per day); one of them must pass BYHOUR, BYMINUTE, BYSECOND.
    const std::int64_t unitsPerDay = secondsPerDay / unitSeconds;
    // HOURLY with INTERVAL=6 from 02:00 has step 6 and residue 2, reaching hours 2, 8, 14 and 20,
    // so BYHOUR=3 is never met. With INTERVAL=5 the step is 1 and all hours are reached.
    const std::int64_t step = std::gcd(interval, unitsPerDay);
    const std::int64_t residue = floorModulo(startUnit, step);
    // Fields finer than the unit are tried at 0 alone, since the division by unitSeconds would
    // drop them anyway.
    const unsigned minuteLimit = frequency == LXICalendarFrequency::Hourly ? 1 : 60;
    const unsigned secondLimit = frequency == LXICalendarFrequency::Secondly ? 60 : 1;
    for (unsigned hour = 0; hour < 24; ++hour) {
        if (limitedHours && !((hourMask >> hour) & 1)) continue;
        for (unsigned minute = 0; minute < minuteLimit; ++minute) {
            if (limitedMinutes && !((minuteMask >> minute) & 1)) continue;
            for (unsigned second = 0; second < secondLimit; ++second) {
                if (limitedSeconds && !((secondMask >> second) & 1)) continue;
                const std::int64_t unit = (hour * 3600 + minute * 60 + second) / unitSeconds;
                if (floorModulo(unit, step) == residue) return false;
            }
        }
    }
    return true;
}

// Rounds down to the rule's last period at or before the time: YEARLY from 2020 with INTERVAL=3
// puts 2024 in period 1, that of 2023.
std::int64_t CompiledRule::periodIndexOf(std::int64_t time) const {
    const std::int64_t day = floorDivide(time, secondsPerDay);
    std::int64_t index = 0;
    // The clamp needs startDay to be no later than lastDayNumber, which holds only while onlyStart
    // is unset.
    if (calendar && !onlyStart && frequency == LXICalendarFrequency::Yearly) {
        const std::int64_t inTime = std::clamp(day, startDay, lastDayNumber);
        return std::max<std::int64_t>(
            floorDivide(calendar->yearOfDay(inTime).year - startYear, interval), 0);
    }
    // Years with leap months have no fixed number of months, so the calendar counts them instead
    // of the 12 a year used below.
    if (calendar && !onlyStart && frequency == LXICalendarFrequency::Monthly) {
        const std::int64_t inTime = std::clamp(day, startDay, lastDayNumber);
        return std::max<std::int64_t>(
            floorDivide(calendar->monthsBetween(startMonthFirst, inTime), interval), 0);
    }
    switch (frequency) {
    case LXICalendarFrequency::Yearly:
        index = floorDivide(fieldsOfDay(day).year - startYear, interval);
        break;
    case LXICalendarFrequency::Monthly: {
        const DayFields fields = fieldsOfDay(day);
        // Months are numbered in one run across years: November 2023 to February 2024 is 3 months,
        // period 1 with INTERVAL=2.
        index = floorDivide(fields.year * 12 + fields.month - 1 - (startYear * 12 + startMonth - 1),
                            interval);
        break;
    }
    case LXICalendarFrequency::Weekly:
        // Both days go back to their week's start, so the difference is whole weeks: from a
        // Wednesday to the next Monday, with weeks starting on Monday, is one week though only
        // five days.
        index = floorDivide(
            (weekStartOfDay(day, weekStart) - weekStartOfDay(startDay, weekStart)) / 7, interval);
        break;
    case LXICalendarFrequency::Daily:
        index = floorDivide(day - startDay, interval);
        break;
    default:
        // The inverse of fineTime; only finer frequencies come here, so unitSeconds is not 0.
        index = floorDivide(floorDivide(time, unitSeconds) - startUnit, interval);
        break;
    }
    // Times before DTSTART's period come out negative above.
    return std::max<std::int64_t>(index, 0);
}

} // namespace morvik::detail
