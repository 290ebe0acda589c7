// The recurrence engine: the instances of one rule from its start, as wall-clock times.
#include <morvik/morvik.hpp>

#include "support/recurrence_checks.hpp"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

using namespace std::chrono;
using morvik_test::localText;
using morvik_test::localTime;

// Expected instances written compactly: "19970902" is that day at the case's time of day,
// "19970902-19970911" every day from the first to the last, "19970902T120000" a full wall-clock
// time, and "END" that the series ends there.
std::vector<std::string> expand(const std::string& tokens, const std::string& timeOfDay) {
    std::vector<std::string> out;
    std::istringstream in(tokens);
    for (std::string token; in >> token;) {
        if (token == "END" || token.find('T') != std::string::npos) {
            out.push_back(token);
        } else if (token.size() == 17 && token[8] == '-') {
            const auto last = localTime(token.substr(9));
            for (auto day = localTime(token.substr(0, 8)); day <= last; day += days{1})
                out.push_back(localText(day).substr(0, 9) + timeOfDay);
        } else {
            out.push_back(token + "T" + timeOfDay);
        }
    }
    return out;
}

struct Case {
    const char* start; // wall-clock DTSTART, America/New_York unless the case says otherwise
    const char* rule;
    const char* expected;
};

std::vector<std::string> run(const Case& c, std::size_t limit) {
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.rule);
    EXPECT_TRUE(rule) << c.rule;
    if (!rule) return {};
    const std::string start = c.start;
    LXICalendarRecurrence recurrence(*rule, localTime(start), start.size() == 8);
    recurrence.setInstantOfLocalTime(morvik_test::newYorkInstant);
    return morvik_test::instanceTexts(recurrence, limit);
}

void expectInstances(const Case& c) {
    const std::string start = c.start;
    const auto expected = expand(c.expected, start.size() > 9 ? start.substr(9) : "000000");
    // A list that does not say END is the beginning of a longer series.
    EXPECT_EQ(run(c, expected.size()), expected) << c.start << " " << c.rule;
}

// RFC 5545 section 3.8.5.3, in the order of the RFC, with the instances it lists (for the
// series without end, the first of them). Where the RFC gives two rules for one series, both
// are here.
const Case rfcExamples[] = {
    {"19970902T090000", "FREQ=DAILY;COUNT=10", "19970902-19970911 END"},
    {"19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", "19970902-19971223 END"},
    {"19970902T090000", "FREQ=DAILY;INTERVAL=2",
     "19970902 19970904 19970906 19970908 19970910 19970912 19970914 19970916 19970918 19970920 "
     "19970922 19970924 19970926 19970928 19970930 19971002 19971004 19971006"},
    {"19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5",
     "19970902 19970912 19970922 19971002 19971012 END"},
    {"19980101T090000", "FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA",
     "19980101-19980131 19990101-19990131 20000101-20000131 END"},
    {"19980101T090000", "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1",
     "19980101-19980131 19990101-19990131 20000101-20000131 END"},
    {"19970902T090000", "FREQ=WEEKLY;COUNT=10",
     "19970902 19970909 19970916 19970923 19970930 19971007 19971014 19971021 19971028 19971104 "
     "END"},
    {"19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z",
     "19970902 19970909 19970916 19970923 19970930 19971007 19971014 19971021 19971028 19971104 "
     "19971111 19971118 19971125 19971202 19971209 19971216 19971223 END"},
    {"19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU",
     "19970902 19970916 19970930 19971014 19971028 19971111 19971125 19971209 19971223 19980106 "
     "19980120 19980203 19980217"},
    {"19970902T090000", "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002 "
     "END"},
    {"19970902T090000", "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970909 19970911 19970916 19970918 19970923 19970925 19970930 19971002 "
     "END"},
    {"19970901T090000", "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR",
     "19970901 19970903 19970905 19970915 19970917 19970919 19970929 19971001 19971003 19971013 "
     "19971015 19971017 19971027 19971029 19971031 19971110 19971112 19971114 19971124 19971126 "
     "19971128 19971208 19971210 19971212 19971222 END"},
    {"19970902T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
     "19970902 19970904 19970916 19970918 19970930 19971002 19971014 19971016 END"},
    {"19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
     "19970905 19971003 19971107 19971205 19980102 19980206 19980306 19980403 19980501 19980605 "
     "END"},
    {"19970905T090000", "FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR",
     "19970905 19971003 19971107 19971205 END"},
    {"19970907T090000", "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
     "19970907 19970928 19971102 19971130 19980104 19980125 19980301 19980329 19980503 19980531 "
     "END"},
    {"19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
     "19970922 19971020 19971117 19971222 19980119 19980216 END"},
    {"19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3",
     "19970928 19971029 19971128 19971229 19980129 19980226"},
    {"19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
     "19970902 19970915 19971002 19971015 19971102 19971115 19971202 19971215 19980102 19980115 "
     "END"},
    {"19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
     "19970930 19971001 19971031 19971101 19971130 19971201 19971231 19980101 19980131 19980201 "
     "END"},
    {"19970910T090000", "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
     "19970910-19970915 19990310-19990313 END"},
    {"19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
     "19970902 19970909 19970916 19970923 19970930 19971104 19971111 19971118 19971125 19980106 "
     "19980113 19980120 19980127 19980303 19980310 19980317 19980324 19980331"},
    {"19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
     "19970610 19970710 19980610 19980710 19990610 19990710 20000610 20000710 20010610 20010710 "
     "END"},
    {"19970310T090000", "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
     "19970310 19990110 19990210 19990310 20010110 20010210 20010310 20030110 20030210 20030310 "
     "END"},
    {"19970101T090000", "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
     "19970101 19970410 19970719 20000101 20000409 20000718 20030101 20030410 20030719 20060101 "
     "END"},
    {"19970519T090000", "FREQ=YEARLY;BYDAY=20MO", "19970519 19980518 19990517"},
    {"19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "19970512 19980511 19990517"},
    {"19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH",
     "19970313 19970320 19970327 19980305 19980312 19980319 19980326 19990304 19990311 19990318 "
     "19990325"},
    {"19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
     "19970605 19970612 19970619 19970626 19970703 19970710 19970717 19970724 19970731 19970807 "
     "19970814 19970821 19970828 19980604 19980611 19980618 19980625 19980702 19980709 19980716 "
     "19980723 19980730 19980806 19980813 19980820 19980827 19990603 19990610 19990617 19990624 "
     "19990701 19990708 19990715 19990722 19990729 19990805 19990812 19990819 19990826"},
    // The RFC removes DTSTART with an EXDATE; the rule alone keeps it as the first instance.
    {"19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
     "19970902 19980213 19980313 19981113 19990813 20001013"},
    {"19970913T090000", "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13",
     "19970913 19971011 19971108 19971213 19980110 19980207 19980307 19980411 19980509 19980613"},
    {"19961105T090000", "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8",
     "19961105 20001107 20041102"},
    {"19970904T090000", "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
     "19970904 19971007 19971106 END"},
    {"19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
     "19970929 19971030 19971127 19971230 19980129 19980226 19980330"},
    // The RFC's UNTIL here is 19970902T170000Z (13:00 EDT), yet it lists 15:00; the UNTIL that
    // fits its list, 19970902T210000Z (17:00 EDT), is what is tested.
    {"19970902T090000", "FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T210000Z",
     "19970902T090000 19970902T120000 19970902T150000 END"},
    {"19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6",
     "19970902T090000 19970902T091500 19970902T093000 19970902T094500 19970902T100000 "
     "19970902T101500 END"},
    {"19970902T090000", "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
     "19970902T090000 19970902T103000 19970902T120000 19970902T133000 END"},
    {"19970902T090000", "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40",
     "19970902T090000 19970902T092000 19970902T094000 19970902T100000 19970902T102000 "
     "19970902T104000 19970902T110000 19970902T112000 19970902T114000 19970902T120000 "
     "19970902T122000 19970902T124000 19970902T130000 19970902T132000 19970902T134000 "
     "19970902T140000 19970902T142000 19970902T144000 19970902T150000 19970902T152000 "
     "19970902T154000 19970902T160000 19970902T162000 19970902T164000 19970903T090000 "
     "19970903T092000"},
    {"19970902T090000", "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16",
     "19970902T090000 19970902T092000 19970902T094000 19970902T100000 19970902T102000 "
     "19970902T104000 19970902T110000 19970902T112000 19970902T114000 19970902T120000 "
     "19970902T122000 19970902T124000 19970902T130000 19970902T132000 19970902T134000 "
     "19970902T140000 19970902T142000 19970902T144000 19970902T150000 19970902T152000 "
     "19970902T154000 19970902T160000 19970902T162000 19970902T164000 19970903T090000 "
     "19970903T092000"},
    {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
     "19970805 19970810 19970819 19970824 END"},
    {"19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
     "19970805 19970817 19970819 19970831 END"},
    {"20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
     "20070115 20070130 20070215 20070315 20070330 END"},
    // Section 3.3.10: every Sunday in January at 8:30 and 9:30, every other year.
    {"19970105T083000", "FREQ=YEARLY;INTERVAL=2;BYMONTH=1;BYDAY=SU;BYHOUR=8,9;BYMINUTE=30",
     "19970105T083000 19970105T093000 19970112T083000 19970112T093000 19970119T083000 "
     "19970119T093000 19970126T083000 19970126T093000 19990103T083000 19990103T093000"},
};

TEST(RecurrenceRFCExamples, EveryExampleGivesItsInstances) {
    for (const auto& c : rfcExamples)
        expectInstances(c);
}

// Faults of peers, each as a case that would show it.
const Case peerFaults[] = {
    // A yearly rule from February 29th gives leap days only (not March 1st).
    {"20000229T090000", "FREQ=YEARLY;COUNT=4", "20000229 20040229 20080229 20120229 END"},
    {"19000101T090000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=3",
     "19000101 19040229 19080229 END"},
    // BYSETPOS in every FREQ.
    {"19970330T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYSETPOS=-1;COUNT=3",
     "19970330 19980329 19990328 END"},
    {"19970903T090000", "FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=2;COUNT=3",
     "19970903 19970910 19970917 END"},
    // The week of DTSTART counts whole, from WKST (dateutil counts from DTSTART: 19970905).
    {"19970903T090000", "FREQ=WEEKLY;BYDAY=MO,FR;BYSETPOS=1;COUNT=3",
     "19970903 19970908 19970915 END"},
    {"19970902T090000", "FREQ=DAILY;BYHOUR=9,12,18;BYSETPOS=-1;COUNT=3",
     "19970902T090000 19970902T180000 19970903T180000 END"},
    {"19970902T090000", "FREQ=HOURLY;BYMINUTE=0,15,30,45;BYSETPOS=2;COUNT=4",
     "19970902T090000 19970902T091500 19970902T101500 19970902T111500 END"},
    {"19970902T090000", "FREQ=MINUTELY;BYSECOND=0,30;BYSETPOS=-1;COUNT=3",
     "19970902T090000 19970902T090030 19970902T090130 END"},
    {"19970902T090000", "FREQ=SECONDLY;INTERVAL=10;BYSETPOS=1;COUNT=3",
     "19970902T090000 19970902T090010 19970902T090020 END"},
    {"19970902T090000", "FREQ=SECONDLY;BYSETPOS=2", "19970902T090000 END"},
    // Week 53 only in years that have one (1998, 2004, 2009).
    {"19980101T090000", "FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO;COUNT=4",
     "19980101 19981228 20041227 20091228 END"},
    {"19980101T090000", "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=TH;COUNT=4",
     "19980101 19981231 19991230 20001228 END"},
    // Week 1 may begin in December; WKST moves the weeks.
    {"19970101T090000", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO;COUNT=4",
     "19970101 19971229 19990104 20000103 END"},
    {"19980101T090000", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU;WKST=SU;COUNT=4",
     "19980101 19980104 19990103 20000102 END"},
    {"19980101T090000", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=SU;COUNT=4",
     "19980101 19980104 19990110 20000109 END"},
    // 2021 has 52 weeks: January 1st and 2nd 2022 are in its week 52 (dateutil: 53).
    {"20211225T090000", "FREQ=DAILY;BYWEEKNO=52;COUNT=8", "20211225 20211227-20220102 END"},
    {"20211225T090000", "FREQ=DAILY;BYWEEKNO=53;COUNT=2", "20211225 20261228 END"},
    // A year's last days in the next year's week 1 match -52 when that year has 52 weeks.
    {"20241201T090000", "FREQ=DAILY;BYWEEKNO=-52;BYMONTH=12;COUNT=3",
     "20241201 20241230 20241231 END"},
    // BYWEEKNO alone keeps DTSTART's weekday (a Tuesday).
    {"19970902T090000", "FREQ=YEARLY;BYWEEKNO=2;COUNT=3", "19970902 19980106 19990112 END"},
    // Negative BYMONTHDAY and BYYEARDAY limiting a DAILY rule.
    {"19970930T090000", "FREQ=DAILY;BYMONTHDAY=-1;COUNT=4",
     "19970930 19971031 19971130 19971231 END"},
    {"19971231T090000", "FREQ=DAILY;BYYEARDAY=-1;COUNT=3", "19971231 19981231 19991231 END"},
    {"19970902T090000", "FREQ=DAILY;BYYEARDAY=-366;COUNT=3", "19970902 20000101 20040101 END"},
    // DTSTART once in finer-than-daily rules with a BY part.
    {"19970902T090000", "FREQ=HOURLY;BYMINUTE=0,30;COUNT=4",
     "19970902T090000 19970902T093000 19970902T100000 19970902T103000 END"},
    {"19970902T090000", "FREQ=MINUTELY;BYSECOND=0;COUNT=3",
     "19970902T090000 19970902T090100 19970902T090200 END"},
    // Two-digit ordinals.
    {"19970101T090000", "FREQ=YEARLY;BYDAY=-20FR;COUNT=3", "19970101 19970815 19980814 END"},
    // Past 2038 and past 2582.
    {"20371225T090000", "FREQ=MONTHLY;BYDAY=-1SU;COUNT=4",
     "20371225 20371227 20380131 20380228 END"},
    {"25821230T090000", "FREQ=DAILY;COUNT=5", "25821230-25830103 END"},
    // The series stops at the end of year 9999.
    {"99980101T090000", "FREQ=YEARLY", "99980101 99990101 END"},
    {"99991230T090000", "FREQ=HOURLY;INTERVAL=12",
     "99991230T090000 99991230T210000 99991231T090000 99991231T210000 END"},
};

TEST(RecurrencePeerFaults, EachCaseGivesTheInstancesOfTheRule) {
    for (const auto& c : peerFaults)
        expectInstances(c);
}

const Case readingChoices[] = {
    // DTSTART is the first instance and counts for COUNT even when the rule does not give it.
    {"19970902T090000", "FREQ=MONTHLY;BYMONTHDAY=15;COUNT=3", "19970902 19970915 19971015 END"},
    // BYDAY entries with and without ordinals: a day matching any of them.
    {"19970901T090000", "FREQ=MONTHLY;BYDAY=1MO,FR;COUNT=6",
     "19970901 19970905 19970912 19970919 19970926 19971003 END"},
    // Non-existent days are skipped, not moved.
    {"19970131T090000", "FREQ=MONTHLY;COUNT=4", "19970131 19970331 19970531 19970731 END"},
    {"19970902T090000", "FREQ=SECONDLY;BYSECOND=60", "19970902T090000 END"},
    // BYDAY ordinals: within the year for YEARLY, within the month with BYMONTH, ignored for
    // WEEKLY.
    {"19970101T090000", "FREQ=YEARLY;BYDAY=1MO,-1MO;COUNT=3", "19970101 19970106 19971229 END"},
    {"19970101T090000", "FREQ=YEARLY;BYDAY=1MO;BYMONTH=2,3;COUNT=3",
     "19970101 19970203 19970303 END"},
    {"19970902T090000", "FREQ=WEEKLY;BYDAY=2TH;COUNT=3", "19970902 19970904 19970911 END"},
    // BYMONTH limits a WEEKLY rule day by day.
    {"19970926T090000", "FREQ=WEEKLY;BYDAY=MO,FR;BYMONTH=9,11;COUNT=4",
     "19970926 19970929 19971103 19971107 END"},
    // Dates: BYHOUR is ignored, and HOURLY gives DTSTART alone.
    {"19970901", "FREQ=WEEKLY;BYDAY=MO,FR;BYHOUR=9;COUNT=3",
     "19970901T000000 19970905T000000 19970908T000000 END"},
    {"19970901", "FREQ=HOURLY", "19970901T000000 END"},
    {"19970901", "FREQ=DAILY;UNTIL=19970903",
     "19970901T000000 19970902T000000 19970903T000000 END"},
    // UNTIL forms: a date UNTIL holds its whole day; a floating one compares wall-clock times.
    {"19970902T090000", "FREQ=DAILY;UNTIL=19970904", "19970902-19970904 END"},
    {"19970902T090000", "FREQ=DAILY;UNTIL=19970904T085959", "19970902-19970903 END"},
    {"19970902T090000", "FREQ=DAILY;UNTIL=19970904T090000", "19970902-19970904 END"},
    // A UTC UNTIL after a daylight-saving change: 09:00 EDT on April 10th 1998 is 13:00Z.
    {"19980401T090000", "FREQ=DAILY;UNTIL=19980410T130000Z", "19980401-19980410 END"},
    // Impossible rules give DTSTART alone and end.
    {"19970902T090000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "19970902 END"},
    {"19970902T090000", "FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31", "19970902 END"},
    {"19970902T090000", "FREQ=YEARLY;BYMONTH=2;BYYEARDAY=1", "19970902 END"},
    {"19970902T090000", "FREQ=DAILY;BYMONTH=2;BYYEARDAY=100", "19970902 END"},
    {"19970902T090000", "FREQ=WEEKLY;BYWEEKNO=30;BYMONTH=1", "19970902 END"},
    {"19970902T090000", "FREQ=HOURLY;INTERVAL=2;BYHOUR=10", "19970902 END"},
    {"19970902T090000", "FREQ=SECONDLY;INTERVAL=60;BYSECOND=5", "19970902 END"},
    {"19970902T090000", "FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", "19970902 END"},
    {"19970902T090000", "FREQ=SECONDLY;BYMONTH=4;BYYEARDAY=1", "19970902 END"},
    {"00001231T090000", "FREQ=DAILY", "00001231 END"},
};

// RSCALE and SKIP (RFC 7529): the examples of its section 4, and the days a month or year lacks
// in the Gregorian calendar. libical 3.0 gives the same instances except where noted below.
const Case calendarScaleCases[] = {
    // The Chinese New Year.
    {"20130210", "RSCALE=CHINESE;FREQ=YEARLY",
     "20130210 20140131 20150219 20160208 20170128 20180216 20190205 20200125 20210212 20220201"},
    // The 13th month of the Ethiopic calendar, every year.
    {"20130906", "RSCALE=ETHIOPIC;FREQ=MONTHLY;BYMONTH=13",
     "20130906 20140906 20150906 20160906 20170906"},
    // The 8th of Adar I, and of Adar in a year without Adar I.
    {"20140208", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=8;SKIP=FORWARD",
     "20140208 20150227 20160217 20170306 20180223 20190213 20200304 20210220 20220209"},
    // A birthday on February 29th: omitted, on the 28th, or on March 1st outside leap years.
    {"20120229", "RSCALE=GREGORIAN;FREQ=YEARLY;COUNT=3", "20120229 20160229 20200229 END"},
    {"20120229", "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=BACKWARD;COUNT=6",
     "20120229 20130228 20140228 20150228 20160229 20170228 END"},
    {"20120229", "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=FORWARD;COUNT=6",
     "20120229 20130301 20140301 20150301 20160229 20170301 END"},
    // The last day of every month, and the 31st moved to the next month's first.
    {"20150131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;COUNT=6",
     "20150131 20150228 20150331 20150430 20150531 20150630 END"},
    {"20150131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=FORWARD;COUNT=6",
     "20150131 20150301 20150331 20150501 20150531 20150701 END"},
    // A day before a month's first: -31 of April is March 31st (BACKWARD) or April 1st; that of
    // February, January 31st, is DTSTART and given once.
    {"20150101", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=-31;SKIP=FORWARD;COUNT=4",
     "20150101 20150201 20150301 20150401 END"},
    {"20150131", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=-31;SKIP=BACKWARD;COUNT=4",
     "20150131 20150301 20150331 20150501 END"},
    // A day moved onto one the next period gives is given once.
    {"20150131", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=1,31;SKIP=FORWARD;COUNT=5",
     "20150131 20150201 20150301 20150331 20150401 END"},
    // SKIP without RSCALE still applies, as libical applies it.
    {"20120229", "FREQ=YEARLY;SKIP=FORWARD;COUNT=2", "20120229 20130301 END"},
    // The Gregorian calendar has no leap month: 2L is February (BACKWARD), March (FORWARD; libical
    // gives February, reading 2L as 2), or nothing. The month's day is DTSTART's.
    {"20150201", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L;SKIP=BACKWARD;COUNT=3",
     "20150201 20160201 20170201 END"},
    {"20150201", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L;SKIP=FORWARD;COUNT=3",
     "20150201 20150301 20160301 END"},
    {"20150201", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L", "20150201 END"},
    // A leap month of the Chinese calendar (libical leaves out a DTSTART the rule does not give).
    {"20170101", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=6L;BYMONTHDAY=1;COUNT=4",
     "20170101 20170723 20250725 20360723 END"},
    // Months of the Chinese and Hebrew calendars, leap months counted.
    {"20170101", "RSCALE=CHINESE;FREQ=MONTHLY;COUNT=14",
     "20170101 20170131 20170301 20170331 20170429 20170529 20170627 20170726 20170825 20170923 "
     "20171023 20171121 20171221 20180120 END"},
    {"20140101", "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=BACKWARD;COUNT=6",
     "20140101 20140131 20140302 20140331 20140430 20140529 END"},
};

TEST(RecurrenceScales, EachCaseGivesTheInstancesOfTheRule) {
    for (const auto& c : calendarScaleCases)
        expectInstances(c);
}

// The instances in another calendar are the days ICU's calendar arithmetic names: each one's
// fields as the rule asks, one in every year or month the rule counts.
TEST(RecurrenceScales, InstancesAreTheDaysICUNames) {
    struct Scale {
        const char* locale;
        const char* rule;
        int month, date; // ICU's month (from 0) and day of month; date 0: the month's last day
        bool monthly;
    };
    const Scale scales[] = {
        {"@calendar=chinese", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1", 0, 1, false},
        {"@calendar=hebrew", "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=-1", -1, 0, true},
        // Days of the year as a daily rule's filter: a leap year of 383 to 385 days has one last
        // day too, the last of Elul.
        {"@calendar=hebrew", "RSCALE=HEBREW;FREQ=DAILY;BYYEARDAY=-1", 12, 0, false},
        {"@calendar=islamic-umalqura", "RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY;BYMONTH=9;BYMONTHDAY=1",
         8, 1, false},
        {"@calendar=persian", "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1", 0, 1, false},
        {"@calendar=indian", "RSCALE=INDIAN;FREQ=MONTHLY;BYMONTHDAY=1", -1, 1, true},
        {"@calendar=dangi", "RSCALE=DANGI;FREQ=MONTHLY;BYMONTHDAY=15", -1, 15, true},
    };
    for (const auto& s : scales) {
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(s.rule);
        ASSERT_TRUE(rule) << s.rule;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
            icu::TimeZone::getGMT()->clone(), icu::Locale(s.locale), status));
        ASSERT_TRUE(U_SUCCESS(status)) << s.locale;
        LXICalendarRecurrence recurrence(*rule, localTime("19800101"), true);
        recurrence.next(); // DTSTART, which the rule need not give
        std::int32_t previousPeriod = 0;
        for (int i = 0; i < 300; ++i) {
            const auto instance = recurrence.next();
            ASSERT_TRUE(instance) << s.rule;
            const double noon =
                static_cast<double>(instance->time_since_epoch().count() + 43200) * 1000;
            calendar->setTime(noon, status);
            // A leap month follows the month of its number.
            const std::int32_t period = s.monthly
                                            ? (calendar->get(UCAL_EXTENDED_YEAR, status) * 13 +
                                               calendar->get(UCAL_MONTH, status)) *
                                                      2 +
                                                  calendar->get(UCAL_IS_LEAP_MONTH, status)
                                            : calendar->get(UCAL_EXTENDED_YEAR, status);
            const std::int32_t date =
                s.date != 0 ? s.date : calendar->getActualMaximum(UCAL_DATE, status);
            EXPECT_EQ(calendar->get(UCAL_DATE, status), date)
                << s.rule << " " << localText(*instance);
            if (s.month >= 0) {
                EXPECT_EQ(calendar->get(UCAL_MONTH, status), s.month)
                    << s.rule << " " << localText(*instance);
            }
            if (!s.monthly && i > 0) {
                EXPECT_EQ(period, previousPeriod + 1) << s.rule << " " << localText(*instance);
            }
            EXPECT_GT(period, previousPeriod) << s.rule;
            previousPeriod = period;
            ASSERT_TRUE(U_SUCCESS(status));
        }
    }
}

// An RSCALE that names no calendar ICU computes is refused; a caller's rule with one gives
// DTSTART alone.
TEST(RecurrenceScales, AnUnknownCalendarGivesDTSTARTAlone) {
    EXPECT_FALSE(LXICalendarRecurrenceRule::ruleWithString("RSCALE=MARTIAN;FREQ=YEARLY"));
    LXICalendarRecurrenceRule rule;
    rule.scale = "MARTIAN";
    LXICalendarRecurrence recurrence(rule, localTime("20240101"), true);
    EXPECT_EQ(morvik_test::instanceTexts(recurrence, 3),
              (std::vector<std::string>{"20240101T000000", "END"}));
}

TEST(RecurrenceReading, DocumentedChoicesHold) {
    for (const auto& c : readingChoices)
        expectInstances(c);
}

// A rule a caller fills in may hold what the reader never gives: such values match nothing.
TEST(RecurrenceReading, ValuesOutOfRangeInACallersRuleMatchNothing) {
    auto base = *LXICalendarRecurrenceRule::ruleWithString("FREQ=MONTHLY");
    std::vector<LXICalendarRecurrenceRule> rules(7, base);
    rules[0].byMonth = {0, 13, -4};
    rules[1].byMonthDay = {32, -40, 0};
    rules[2].byYearDay = {367, -1000};
    rules[3].byWeekNo = {54, -99};
    rules[4].byDay = {{99, Monday}, {0, weekday{9}}};
    rules[5].bySetPos = {std::numeric_limits<std::int32_t>::min(), 400};
    rules[6].interval = std::numeric_limits<std::int64_t>::max();
    for (const auto& rule : rules) {
        LXICalendarRecurrence recurrence(rule, localTime("19970902T090000"));
        EXPECT_EQ(morvik_test::instanceTexts(recurrence, 3),
                  (std::vector<std::string>{"19970902T090000", "END"}))
            << rule.description();
    }
    // An unknown WKST is read as Monday; the rest of the rule holds.
    base.weekStart = weekday{9};
    base.byMonth = {9, 13};
    LXICalendarRecurrence recurrence(base, localTime("19970902T090000"));
    EXPECT_EQ(morvik_test::instanceTexts(recurrence, 2),
              (std::vector<std::string>{"19970902T090000", "19980902T090000"}));
}

// Long lists: each distinct value counts once, so reading and expanding stay cheap.
TEST(RecurrenceReading, LongListsReadAndExpand) {
    std::string text = "FREQ=YEARLY;BYDAY=";
    for (int i = 0; i < 100000; ++i)
        text += (i ? "," : "") + std::to_string(i % 53 + 1) + (i % 2 ? "MO" : "FR");
    text += ";BYSETPOS=";
    for (int i = 0; i < 100000; ++i)
        text += (i ? "," : "") + std::to_string(i % 366 + 1);
    const auto rule = LXICalendarRecurrenceRule::ruleWithString(text);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->byDay.size(), 100000u);
    LXICalendarRecurrence recurrence(*rule, localTime("19970101T090000"));
    const auto instances = morvik_test::instanceTexts(recurrence, 1000);
    EXPECT_EQ(instances.size(), 1000u);
    EXPECT_EQ(instances[1], "19970103T090000"); // the first Friday of 1997
}

TEST(RecurrenceUntil, VTimeZoneObservanceComparesWithItsOffsetFrom) {
    // A daylight-saving end rule of America/New_York (TZOFFSETFROM -0400): its last instance,
    // 2006-10-29 02:00 local, is 06:00Z, which is the UNTIL.
    auto rule = LXICalendarRecurrenceRule::ruleWithString(
        "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z");
    ASSERT_TRUE(rule);
    LXICalendarRecurrence observance(*rule, localTime("19671029T020000"));
    observance.setUntilOffset(-4h);
    std::optional<local_seconds> last;
    std::size_t count = 0;
    while (const auto instance = observance.next()) {
        last = instance;
        ++count;
    }
    EXPECT_EQ(localText(*last), "20061029T020000");
    EXPECT_EQ(count, 2006u - 1967u + 1u);
    observance.setUntilOffset(-5h); // one hour later in UTC: the last instance no longer fits
    observance.reset();
    while (const auto instance = observance.next())
        last = instance;
    EXPECT_EQ(localText(*last), "20051030T020000");
}

// Checks that firstAtOrAfter and lastAtOrBefore at `target` give what walking from DTSTART gave
// (`walked`, in order), and that next() continues after what they found.
void expectJumpAgrees(LXICalendarRecurrence& jumper, const std::vector<local_seconds>& walked,
                      local_seconds time, const std::string& what) {
    const std::string where = what + " at " + localText(time);
    auto expectNextAfter = [&](std::vector<local_seconds>::const_iterator at) {
        if (at + 1 == walked.end()) return;
        const auto after = jumper.next();
        ASSERT_TRUE(after) << where;
        EXPECT_EQ(localText(*after), localText(*(at + 1))) << where;
    };
    const auto first = std::lower_bound(walked.cbegin(), walked.cend(), time);
    const auto found = jumper.firstAtOrAfter(time);
    if (first == walked.end()) {
        EXPECT_FALSE(found) << where;
    } else {
        ASSERT_TRUE(found) << where;
        EXPECT_EQ(localText(*found), localText(*first)) << where;
        expectNextAfter(first);
    }
    const auto last = std::upper_bound(walked.cbegin(), walked.cend(), time);
    const auto before = jumper.lastAtOrBefore(time);
    if (last == walked.begin()) {
        EXPECT_FALSE(before) << where;
    } else {
        ASSERT_TRUE(before) << where;
        EXPECT_EQ(localText(*before), localText(*(last - 1))) << where;
        expectNextAfter(last - 1);
    }
}

// firstAtOrAfter and lastAtOrBefore give what walking from DTSTART gives, and next() continues
// after what they found.
TEST(RecurrenceJump, JumpsAgreeWithWalking) {
    const Case rules[] = {
        {"19900101T090000", "FREQ=DAILY", ""},
        {"19900101T090000", "FREQ=DAILY;INTERVAL=3;BYMONTH=2,7", ""},
        {"19900101T090000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=SU", ""},
        {"19900131T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", ""},
        {"19900131T090000", "FREQ=MONTHLY;INTERVAL=5", ""},
        {"19901122T090000", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", ""},
        {"19920229T090000", "FREQ=YEARLY;INTERVAL=3", ""},
        {"19900101T090000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", ""},
        {"19900101T090000", "FREQ=YEARLY;BYWEEKNO=1,53;BYDAY=MO,SU", ""},
        {"19900101T090000", "FREQ=HOURLY;INTERVAL=7;BYHOUR=9,17", ""},
        {"19900101T090000", "FREQ=HOURLY;INTERVAL=5;BYMINUTE=0,20,40;BYSETPOS=-1,1", ""},
        {"19900101T093000", "FREQ=MINUTELY;INTERVAL=47;BYHOUR=3;BYDAY=TU", ""},
        {"19900101T093000", "FREQ=SECONDLY;INTERVAL=3607;BYMINUTE=5,6;BYMONTH=3", ""},
        {"19900101T090000", "FREQ=DAILY;UNTIL=19950101T000000", ""},
        {"19900101T090000", "FREQ=WEEKLY;UNTIL=19940301T140000Z", ""},
        {"19900101T090000", "FREQ=MONTHLY;COUNT=40;BYMONTHDAY=-1,1", ""},
        {"19900101T090000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", ""},
        {"19900131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=FORWARD", ""},
        {"19900131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=-31,1;SKIP=BACKWARD", ""},
        {"19900131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31,1;SKIP=FORWARD", ""},
        {"19920229T090000", "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=BACKWARD", ""},
        {"19900101T090000", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD", ""},
        {"19900101T090000", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=30;SKIP=BACKWARD", ""},
        {"19900101T090000", "RSCALE=ISLAMIC-CIVIL;FREQ=DAILY;BYMONTHDAY=1,-1;BYHOUR=8,20", ""},
        {"19900101T090000", "RSCALE=ETHIOPIC;FREQ=WEEKLY;BYMONTH=13", ""},
    };
    const char* targets[] = {"19891231T000000", "19900101T090000", "19900101T090001",
                             "19910615T120000", "19940301T090000", "19960229T170000"};
    for (const auto& c : rules) {
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        LXICalendarRecurrence walker(*rule, localTime(c.start));
        walker.setUntilOffset(-5h);
        std::vector<local_seconds> walked;
        while (const auto instance = walker.next()) {
            if (*instance > localTime("20110101")) break;
            walked.push_back(*instance);
        }
        LXICalendarRecurrence jumper(*rule, localTime(c.start));
        jumper.setUntilOffset(-5h);
        for (const auto* target : targets)
            expectJumpAgrees(jumper, walked, localTime(target), c.rule);
    }
}

// With COUNT the jump counts the instances it passes: in closed form (DAILY, WEEKLY with weekdays,
// finer rules without limits), by 400-year cycles (series longer than one cycle), or period by
// period; the instance it reaches is the one walking reaches, near every instance of the series
// and past its end. DTSTART out of step with the rule still counts as one.
TEST(RecurrenceJump, CountedJumpsAgreeWithWalking) {
    const Case rules[] = {
        {"19900101T090000", "FREQ=DAILY;COUNT=500", ""},
        {"19900101T090000", "FREQ=DAILY;INTERVAL=3;BYHOUR=9,17;BYSETPOS=2;COUNT=300", ""},
        {"19900103T090000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;WKST=SU;COUNT=400", ""},
        {"19900102T100000", "FREQ=WEEKLY;BYDAY=MO,TH;BYHOUR=9,10;COUNT=300", ""},
        {"19900131T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=6000", ""},
        {"19900131T090000", "FREQ=MONTHLY;INTERVAL=7;BYMONTHDAY=31;COUNT=900", ""},
        {"19000101T090000", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=150", ""},
        {"19901122T090000", "FREQ=YEARLY;INTERVAL=3;BYMONTH=11;BYDAY=4TH;COUNT=200", ""},
        {"19900101T090000", "FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO;COUNT=100", ""},
        {"19900101T090000", "FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR;COUNT=800", ""},
        {"19900103T090000", "FREQ=DAILY;INTERVAL=4;BYDAY=MO,TU,WE,TH,FR;COUNT=300", ""},
        {"19900101T093000", "FREQ=MINUTELY;INTERVAL=7;BYDAY=SU;BYSETPOS=1;COUNT=3000", ""},
        {"19900101T093000", "FREQ=MINUTELY;INTERVAL=30;BYMONTHDAY=1,-1;COUNT=3000", ""},
        {"19000301T000010",
         "FREQ=SECONDLY;INTERVAL=5;BYMONTH=2;BYMONTHDAY=29;BYHOUR=0;BYMINUTE=0;COUNT=1800", ""},
        {"19900101T093000", "FREQ=SECONDLY;INTERVAL=7;BYMONTH=3;BYHOUR=1;BYMINUTE=1;COUNT=2000",
         ""},
        {"19900101T093000", "FREQ=HOURLY;INTERVAL=7;BYHOUR=9,17;COUNT=400", ""},
        {"19900101T093000", "FREQ=HOURLY;BYDAY=SA;BYMONTH=1;COUNT=400", ""},
        {"19900101T093000", "FREQ=MINUTELY;INTERVAL=13;COUNT=1000", ""},
        {"19900101T093000", "FREQ=SECONDLY;INTERVAL=86401;BYSECOND=0,1,2;COUNT=300", ""},
        {"19900101T090000", "FREQ=DAILY;COUNT=1", ""},
        {"19900131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;SKIP=BACKWARD;COUNT=500", ""},
        {"19900131T090000", "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31,1;SKIP=FORWARD;COUNT=500",
         ""},
        {"19900131T090000",
         "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=-31,-1;BYHOUR=9,12;SKIP=BACKWARD;COUNT=500", ""},
        {"19000101T090000", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L;SKIP=FORWARD;COUNT=150", ""},
        {"19900127T090000", "RSCALE=CHINESE;FREQ=YEARLY;COUNT=30", ""},
        {"19900101T090000", "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD;COUNT=300", ""},
        {"19900101T090000", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=31;COUNT=200", ""},
    };
    for (const auto& c : rules) {
        const auto rule = LXICalendarRecurrenceRule::ruleWithString(c.rule);
        ASSERT_TRUE(rule) << c.rule;
        LXICalendarRecurrence walker(*rule, localTime(c.start));
        std::vector<local_seconds> walked;
        while (const auto instance = walker.next())
            walked.push_back(*instance);
        ASSERT_EQ(walked.size(), *rule->count) << c.rule;
        LXICalendarRecurrence jumper(*rule, localTime(c.start));
        const std::size_t step = std::max<std::size_t>(walked.size() / 40, 1);
        for (std::size_t i = 0; i < walked.size(); i += step)
            for (const auto time : {walked[i] - 1s, walked[i], walked[i] + 1s})
                expectJumpAgrees(jumper, walked, time, c.rule);
        for (const auto* target : {"20300107T120000", "99991231T235959"})
            expectJumpAgrees(jumper, walked, localTime(target), c.rule);
    }
}

// Rules of many shapes that move days (SKIP, months and years of other calendars, days counted
// from a period's end, COUNT and UNTIL) and DTSTARTs off the rule's first day, made from a fixed
// seed: their instances walked and sought agree (the checks of the recurrence fuzz target).
int pick(std::mt19937_64& random, unsigned n) {
    return static_cast<int>(random() % n);
}

std::string generatedRule(std::mt19937_64& random, const char* scale) {
    const auto pick = [&](unsigned n) { return ::pick(random, n); };
    const auto signedNumber = [&](int largest) {
        const int sign = pick(3) == 0 ? -1 : 1;
        return std::to_string(sign * (1 + pick(largest)));
    };
    const char* frequencies[] = {"MONTHLY", "YEARLY", "DAILY", "WEEKLY", "HOURLY"};
    std::string rule = std::string("RSCALE=") + scale + ";FREQ=" + frequencies[pick(5)];
    if (pick(3) == 0) rule += ";INTERVAL=" + std::to_string(1 + pick(3));
    if (pick(2)) {
        rule += ";BYMONTHDAY=";
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            rule += (i ? "," : "") + (pick(2) ? std::to_string(28 + pick(4)) : signedNumber(31));
    }
    if (pick(3) == 0) {
        rule += ";BYMONTH=" + std::to_string(1 + pick(13));
        if (pick(3) == 0) rule += "L";
    }
    if (pick(4) == 0) rule += ";BYYEARDAY=" + signedNumber(366);
    if (pick(5) == 0) rule += pick(2) ? ";BYDAY=MO,-1SU" : ";BYDAY=20WE";
    if (pick(5) == 0) rule += ";BYSETPOS=" + signedNumber(2);
    const char* skips[] = {"BACKWARD", "FORWARD", "OMIT"};
    rule += std::string(";SKIP=") + skips[pick(3)];
    if (const int end = pick(3); end == 0)
        rule += ";COUNT=" + std::to_string(1 + pick(12));
    else if (end == 1)
        rule += ";UNTIL=20" + std::to_string(10 + pick(30)) + "0101T000000";
    return rule;
}

TEST(RecurrenceJump, GeneratedRulesThatMoveDaysAgreeWithWalking) {
    std::mt19937_64 random(20151);
    // The Chinese calendar is left to the tables: ICU computes its years from the sun and moon,
    // which would make this test slow.
    const std::pair<const char*, int> scales[] = {
        {"GREGORIAN", 1500}, {"HEBREW", 40}, {"ISLAMIC-CIVIL", 10}, {"ETHIOPIC", 10}};
    for (const auto& [scale, cases] : scales)
        for (int i = 0; i < cases; ++i) {
            const int year = 1990 + pick(random, 40), month = 1 + pick(random, 12),
                      day = 1 + pick(random, 28), hour = pick(random, 24);
            const auto start =
                localText(local_days{std::chrono::year{year} / month / day} + hours{hour});
            const std::string input = start + "\n" + generatedRule(random, scale);
            EXPECT_EQ(morvik_test::recurrenceFault(input), "") << input;
        }
}

TEST(RecurrenceJump, LateWindowsAndTheEndOfTime) {
    const auto daily = LXICalendarRecurrenceRule::ruleWithString("FREQ=DAILY");
    LXICalendarRecurrence recurrence(*daily, localTime("19900101T090000"));
    EXPECT_EQ(localText(*recurrence.firstAtOrAfter(localTime("20300107T000000"))),
              "20300107T090000");
    EXPECT_EQ(localText(*recurrence.firstAtOrAfter(localTime("26000101T100000"))),
              "26000102T090000");
    EXPECT_EQ(localText(*recurrence.firstAtOrAfter(localTime("99991231T000000"))),
              "99991231T090000");
    EXPECT_FALSE(recurrence.next());
    EXPECT_FALSE(recurrence.firstAtOrAfter(localTime("99991231T100000")));
    // With COUNT the instances are counted from DTSTART.
    const auto counted = LXICalendarRecurrenceRule::ruleWithString("FREQ=DAILY;COUNT=10");
    LXICalendarRecurrence limited(*counted, localTime("19900101T090000"));
    EXPECT_EQ(localText(*limited.firstAtOrAfter(localTime("19900110T000000"))), "19900110T090000");
    EXPECT_FALSE(limited.firstAtOrAfter(localTime("19900110T090001")));
    // Before DTSTART: DTSTART.
    EXPECT_EQ(localText(*limited.firstAtOrAfter(localTime("19800101T000000"))), "19900101T090000");
    // A hundred billion seconds from 1990 are bySeconds, not walked: the last is DTSTART + 10^11 -
    // 1 s.
    const auto secondly =
        LXICalendarRecurrenceRule::ruleWithString("FREQ=SECONDLY;COUNT=100000000000");
    LXICalendarRecurrence bySeconds(*secondly, localTime("19900101T000000"));
    EXPECT_EQ(localText(*bySeconds.firstAtOrAfter(localTime("20300101T000000"))),
              "20300101T000000");
    const auto end = localTime("19900101T000000") + std::chrono::seconds{99'999'999'999};
    EXPECT_EQ(*bySeconds.lastAtOrBefore(localTime("90000101T000000")), end);
    EXPECT_FALSE(bySeconds.next());
    EXPECT_FALSE(bySeconds.firstAtOrAfter(end + 1s));
    EXPECT_EQ(*bySeconds.firstAtOrAfter(end), end);
}

} // namespace
