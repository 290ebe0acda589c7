// The participation status: the table of texts, the status of a property's own value and the
// status held in a component's PARTSTAT property.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

using Status = LXICalendarParticipationStatus;

// Both texts may be absent, so a test can tell a property without a value from one whose value is
// empty.
std::shared_ptr<LXICalendarProperty> namedProperty(const LXText& name, const LXText& value) {
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    property->setValue(value);
    return property;
}

// The cast lets tests pass numbers outside the table, such as -1 or 9, which the named statuses
// used here do not cover.
Status status(std::int32_t number) {
    return static_cast<Status>(number);
}

// The position of a text is its status number: ACCEPTED is at 2 and IN-PROCESS at 7. Position 0
// holds the empty text for the unknown status, so changing the order would change what each number
// means.
const std::vector<std::string> expectedTable{"",          "NEEDS-ACTION", "ACCEPTED",
                                             "DECLINED",  "TENTATIVE",    "DELEGATED",
                                             "COMPLETED", "IN-PROCESS"};

} // namespace

// Kept first: in a run of this program it is the table's first use. Many threads reach it at the
// same moment; each must see the one complete table.
TEST(ParticipationStatusTable, IsMadeOnceWhenManyThreadsReachItFirstTogether) {
    constexpr int threadCount = 16;
    // The count must equal the number of threads started: each one arrives once and waits until
    // all 16 have, so a smaller number of threads would wait forever.
    std::latch start(threadCount);
    // The result lists have their full size before any thread starts, and thread k writes just
    // element k. That is why no lock is needed.
    std::vector<const std::vector<std::string>*> seen(threadCount);
    std::vector<std::vector<std::string>> contents(threadCount);
    std::vector<Status> read(threadCount);
    {
        // Each jthread joins when it is destroyed, so the end of this block waits for all of them.
        // The checks after it then read finished results.
        std::vector<std::jthread> threads;
        for (int k = 0; k < threadCount; ++k)
            threads.emplace_back([&, k] {
                // Each thread has a property of its own, which leaves the table as the one thing
                // of the library they share.
                LXICalendarProperty property;
                start.arrive_and_wait();
                // Half of the threads reach the table through the setter, half directly.
                if (k % 2) property.setParticipationStatus(LXICalendarParticipationStatusDelegated);
                seen[k] = &LXICalendarProperty::participationStatusStrings();
                // The contents are copied inside the thread, at once, so a table still being
                // filled would show up here. Comparing after the join could miss that.
                contents[k] = *seen[k];
                // Even threads set the status after reaching the table directly. Every thread has
                // thus set it once before the reading below.
                if (k % 2 == 0)
                    property.setParticipationStatus(LXICalendarParticipationStatusDelegated);
                read[k] = property.participationStatus();
            });
    }
    for (int k = 0; k < threadCount; ++k) {
        // Equal addresses mean that no thread was given a table of its own.
        EXPECT_EQ(seen[k], seen[0]);
        EXPECT_EQ(contents[k], expectedTable);
        EXPECT_EQ(read[k], LXICalendarParticipationStatusDelegated);
    }
}

TEST(ParticipationStatusTable, HoldsTheEightTextsAndIsTheSameListAtEveryCall) {
    EXPECT_EQ(LXICalendarProperty::participationStatusStrings(), expectedTable);
    // The addresses are compared, not the texts: two equal copies would fail here.
    EXPECT_EQ(&LXICalendarProperty::participationStatusStrings(),
              &LXICalendarProperty::participationStatusStrings());
}

// ----- on a property -----

TEST(PropertyParticipationStatus, SetsTheTableTextAndReadsItsIndex) {
    // The loop covers 1 to 7. Status 0 stores empty text and has its own test below. For example,
    // 4 stores TENTATIVE, and reading finds that text at index 4 again.
    for (std::int32_t number = 1; number < 8; ++number) {
        LXICalendarProperty property;
        property.setParticipationStatus(status(number));
        EXPECT_EQ(property.value(), expectedTable[static_cast<std::size_t>(number)]);
        EXPECT_EQ(property.participationStatus(), number);
    }
}

TEST(PropertyParticipationStatus, UnknownMakesTheValueEmptyAndPresent) {
    // Starting from ACCEPTED shows that the unknown status overwrites an earlier value instead of
    // leaving it.
    auto property = namedProperty(std::string("PARTSTAT"), std::string("ACCEPTED"));
    property->setParticipationStatus(LXICalendarParticipationStatusUnknown);
    EXPECT_EQ(property->value(), "");
    // The value is present but empty, and hasValue() counts empty text as not set.
    EXPECT_FALSE(property->hasValue());
    EXPECT_EQ(property->description(), "PARTSTAT:\r\n");
    EXPECT_EQ(property->participationStatus(), LXICalendarParticipationStatusUnknown);
}

TEST(PropertyParticipationStatus, StatusesOutsideTheTableChangeNothing) {
    // 8 is the first number past the last index, 7, and -1 the first below the table. The two
    // extremes check that the range test holds for the whole 32-bit range.
    for (const std::int32_t number : {-1, 8, 9, INT32_MIN, INT32_MAX}) {
        auto absent = namedProperty(std::string("PARTSTAT"), std::nullopt);
        absent->setParticipationStatus(status(number));
        // The value stays absent here, unlike after the unknown status, which makes it empty and
        // present.
        EXPECT_FALSE(absent->value()) << number;
        auto accepted = namedProperty(std::string("PARTSTAT"), std::string("ACCEPTED"));
        accepted->setParticipationStatus(status(number));
        EXPECT_EQ(accepted->value(), "ACCEPTED") << number;
    }
}

// Matching neither trims nor ignores case, so even a stray carriage return gives 0. Status 0 alone
// therefore does not tell an unlisted text from an empty or absent value.
TEST(PropertyParticipationStatus, ReadsOnlyExactTableTexts) {
    const struct {
        LXText value;
        std::int32_t status;
    } cases[] = {
        {std::string("ACCEPTED"), 2},   {std::string("IN-PROCESS"), 7},
        {std::string("accepted"), 0},   {std::string("Accepted"), 0},
        {std::string(" ACCEPTED"), 0},  {std::string("ACCEPTED "), 0},
        {std::string("ACCEPTED\r"), 0}, {std::string("X-ON-HOLD"), 0},
        {std::string(""), 0},           {std::nullopt, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namedProperty(std::string("PARTSTAT"), c.value)->participationStatus(), c.status)
            << c.value.value_or("<absent>");
}

TEST(PropertyParticipationStatus, LooksAtNeitherTheNameNorTheParameters) {
    auto property = namedProperty(std::string("SUMMARY"), std::string("Lunch"));
    // The value comes first and the parameter's name second, so this writes PARTSTAT=ACCEPTED.
    property->setParameterValue(std::string("ACCEPTED"), std::string("PARTSTAT"));
    EXPECT_EQ(property->participationStatus(), LXICalendarParticipationStatusUnknown);
    // The status replaces the property's value, Lunch, whatever the property is called. The
    // parameter keeps ACCEPTED, and the two then differ in the text below.
    property->setParticipationStatus(LXICalendarParticipationStatusDelegated);
    EXPECT_EQ(property->description(), "SUMMARY;PARTSTAT=ACCEPTED:DELEGATED\r\n");
}

// ----- on a component -----

TEST(ComponentParticipationStatus, AppendsOnePartstatPropertyAndThenChangesIt) {
    LXICalendarComponent component;
    // With SUMMARY already in the list, the new PARTSTAT property lands at index 1, which shows
    // that it is appended.
    component.setSummary(std::string("Review"));
    EXPECT_EQ(component.participationStatus(), LXICalendarParticipationStatusUnknown);
    component.setParticipationStatus(LXICalendarParticipationStatusTentative);
    EXPECT_EQ(component.allPropertyKeys(), (std::vector<std::string>{"SUMMARY", "PARTSTAT"}));
    EXPECT_EQ(component.propertyValueForName(std::string("PARTSTAT")), "TENTATIVE");
    EXPECT_EQ(component.participationStatus(), LXICalendarParticipationStatusTentative);
    // Keeping this pointer lets the checks below show that the second call changes the same
    // property instead of replacing it or adding another.
    const auto first = component.propertyAtIndex(1);
    component.setParticipationStatus(LXICalendarParticipationStatusCompleted);
    ASSERT_EQ(component.properties()->size(), 2u);
    EXPECT_EQ(component.propertyAtIndex(1), first);
    EXPECT_EQ(first->value(), "COMPLETED");
}

TEST(ComponentParticipationStatus, AStatusOutsideTheTableStillLeavesAnEmptyProperty) {
    LXICalendarComponent component;
    // The component gains its PARTSTAT property even though the property's own setter ignores 9,
    // so the value stays absent.
    component.setParticipationStatus(status(9));
    ASSERT_EQ(component.properties()->size(), 1u);
    EXPECT_FALSE(component.propertyAtIndex(0)->value());
    // An absent value is written like an empty one, with nothing after the colon. BEGIN and END
    // are bare as well, because this component has no type.
    EXPECT_EQ(component.description(), "BEGIN:\r\nPARTSTAT:\r\nEND:\r\n");
}

TEST(ComponentParticipationStatus, UsesOnlyTheFirstPartstatProperty) {
    LXICalendarComponent component;
    component.addProperty(namedProperty(std::string("PARTSTAT"), std::string("DECLINED")));
    component.addProperty(namedProperty(std::string("PARTSTAT"), std::string("ACCEPTED")));
    EXPECT_EQ(component.participationStatus(), LXICalendarParticipationStatusDeclined);
    // Reading and setting choose the same property, the first in list order, so the later ACCEPTED
    // neither affects the status nor is changed.
    component.setParticipationStatus(LXICalendarParticipationStatusNeedsAction);
    EXPECT_EQ(component.propertyAtIndex(0)->value(), "NEEDS-ACTION");
    EXPECT_EQ(component.propertyAtIndex(1)->value(), "ACCEPTED");
}

// The first event has PARTSTAT as a line of its own, the second just as a parameter of ATTENDEE.
TEST(ComponentParticipationStatus, ReadsAPartstatLineButNoPartstatParameter) {
    const auto document = LXICalendar::initWithString(std::string(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nPARTSTAT:ACCEPTED\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nATTENDEE;PARTSTAT=DECLINED:mailto:a@example.com\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n"));
    const auto object = document->objectAtIndex(0);
    EXPECT_EQ(object->componentAtIndex(0)->participationStatus(),
              LXICalendarParticipationStatusAccepted);
    // The DECLINED in the parameter is not consulted, so this event reads the same as one with no
    // status at all.
    EXPECT_EQ(object->componentAtIndex(1)->participationStatus(),
              LXICalendarParticipationStatusUnknown);
}
