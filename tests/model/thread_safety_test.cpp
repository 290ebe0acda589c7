// Threads: the participation-status table and the table of well-known names reached first from
// many threads at once, and one tree read and written by many threads at once beside threads that
// build and parse documents of their own. Run under ThreadSanitizer, a data race fails the run;
// run plainly, every thread still checks what it reads.
#include <morvik/morvik.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <latch>
#include <thread>
#include <unistd.h>
#include <vector>

// glibc guards the time zone state that tzset() and localtime_r() share with a lock of its own,
// which ThreadSanitizer does not see; its reports from inside that code say nothing about ours.
extern "C" const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

namespace {

// Starts every body at once and waits for them all.
void runTogether(std::vector<std::function<void()>> bodies) {
    std::latch start(static_cast<std::ptrdiff_t>(bodies.size()));
    std::vector<std::thread> threads;
    for (auto& body : bodies)
        threads.emplace_back([&start, &body] {
            start.arrive_and_wait();
            body();
        });
    for (auto& thread : threads)
        thread.join();
}

const std::string sharedText =
    "BEGIN:VCALENDAR\r\n"
    "PRODID:-//Example//Threads//EN\r\n"
    "VERSION:2.0\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:first\r\n"
    "SUMMARY:Planning\r\n"
    "DTSTART:19970714T173000Z\r\n"
    "SEQUENCE:3\r\n"
    "PRIORITY:1\r\n"
    "PARTSTAT:ACCEPTED\r\n"
    "ATTENDEE;PARTSTAT=TENTATIVE;CN=\"Doe; Jane\":mailto:jane@example.com\r\n"
    "ATTENDEE;PARTSTAT=DECLINED:mailto:joe@example.com\r\n"
    "DESCRIPTION:A description long enough to be folded when it is "
    "written back\\, with an escape near the fold\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VTODO\r\n"
    "UID:second\r\n"
    "DUE:20240229T235959Z\r\n"
    "PARTSTAT:IN-PROCESS\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::filesystem::path scratchFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("morvik-threads-" + std::to_string(::getpid()) + "-" + name + ".ics");
}

} // namespace

// First in this file, so that it is the first use of the table in its process.
TEST(ThreadSafety, StatusTableReachedFirstFromManyThreadsIsMadeOnce) {
    constexpr int threads = 16;
    std::vector<const std::vector<std::string>*> tables(threads);
    std::vector<LXICalendarParticipationStatus> statuses(threads);
    std::vector<std::function<void()>> bodies;
    for (int index = 0; index < threads; ++index)
        bodies.emplace_back([&, index] {
            // Half reach the table directly, half through a component's status.
            if (index % 2 == 0) {
                tables[index] = &LXICalendarProperty::participationStatusStrings();
                statuses[index] = LXICalendarParticipationStatusDelegated;
            } else {
                auto component = LXICalendarComponent::componentWithType(std::string("VEVENT"));
                component->setParticipationStatus(LXICalendarParticipationStatusDelegated);
                statuses[index] = component->participationStatus();
                tables[index] = &LXICalendarProperty::participationStatusStrings();
            }
        });
    runTogether(std::move(bodies));

    const std::vector<std::string> expected{"",          "NEEDS-ACTION", "ACCEPTED",  "DECLINED",
                                            "TENTATIVE", "DELEGATED",    "COMPLETED", "IN-PROCESS"};
    for (int index = 0; index < threads; ++index) {
        EXPECT_EQ(tables[index], tables[0]) << "thread " << index;
        EXPECT_EQ(statuses[index], LXICalendarParticipationStatusDelegated) << "thread " << index;
    }
    EXPECT_EQ(*tables[0], expected);
}

// Before any other test here parses, so that these threads are the first to reach the table of
// well-known names: every thread's values share the one text of each name.
TEST(ThreadSafety, NameTableReachedFirstFromManyThreadsIsMadeOnce) {
    constexpr int threads = 16;
    std::vector<const LXText*> summaries(threads), partstats(threads);
    std::vector<std::function<void()>> bodies;
    for (int index = 0; index < threads; ++index)
        bodies.emplace_back([&, index] {
            const auto document = LXICalendar::initWithString(sharedText);
            const auto event = document->objectAtIndex(0)->events().front();
            summaries[index] = &event->propertyForName(std::string("SUMMARY"))->name();
            const auto attendee = event->propertyForName(std::string("ATTENDEE"));
            partstats[index] = &attendee->parameterAtIndex(0)->name();
        });
    runTogether(std::move(bodies));
    for (int index = 0; index < threads; ++index) {
        EXPECT_EQ(summaries[index], summaries[0]) << "thread " << index;
        EXPECT_EQ(partstats[index], partstats[0]) << "thread " << index;
    }
    EXPECT_EQ(*summaries[0], "SUMMARY");
    EXPECT_EQ(*partstats[0], "PARTSTAT");
}

TEST(ThreadSafety, SharedTreeReadAndWrittenWhileOthersBuildAndParse) {
    const auto shared = LXICalendar::initWithString(sharedText);
    const auto& object = *shared->objects()->front();
    const auto event = object.events().front();
    const auto todo = object.todos().front();
    const std::string expectedText = shared->description();
    const auto expectedStart = event->dateTimeStart();
    const auto expectedDue = todo->due();
    ASSERT_TRUE(expectedStart && expectedDue);

    constexpr int readers = 6, builders = 4, rounds = 60;
    std::atomic<int> faults{0};
    auto expect = [&faults](bool holds) {
        if (!holds) ++faults;
    };
    std::vector<std::function<void()>> bodies;
    for (int reader = 0; reader < readers; ++reader)
        bodies.emplace_back([&, reader] {
            const auto path = scratchFile("reader" + std::to_string(reader));
            for (int round = 0; round < rounds; ++round) {
                expect(shared->description() == expectedText);
                expect(shared->objectAtIndex(0)->prodid() == "-//Example//Threads//EN");
                const auto events = shared->objectAtIndex(0)->events();
                expect(events.size() == 1 && events.front() == event);
                expect(event->summary() == "Planning" && event->UID() == "first");
                expect(event->dateTimeStart() == expectedStart && todo->due() == expectedDue);
                expect(event->sequenceNumber() == 3 && event->priority() == 1);
                expect(event->participationStatus() == LXICalendarParticipationStatusAccepted);
                expect(todo->participationStatus() == LXICalendarParticipationStatusInProcess);
                const auto attendee = event->propertyForName(std::string("ATTENDEE"));
                expect(attendee &&
                       attendee->parameterValueForName(std::string("CN")) == "\"Doe; Jane\"");
                expect(event->allPropertyKeys().size() == 9);
                expect(event->componentAtIndex(0)->isAlarm());
                expect(object.indexOfComponent(todo) == 1);
                expect(descriptionICalendar(*expectedStart) == "19970714T173000Z");
                if (round % 10 == 0) {
                    expect(shared->writeToFile(path.string()));
                    expect(bytesOf(path) == expectedText);
                }
            }
            std::filesystem::remove(path);
        });
    for (int builder = 0; builder < builders; ++builder)
        bodies.emplace_back([&, builder] {
            const auto path = scratchFile("builder" + std::to_string(builder));
            for (int round = 0; round < rounds; ++round) {
                auto calendar = LXICalendarObject::objectWithProdid(std::string("-//Builder//EN"));
                auto made = LXICalendarComponent::event();
                made->setSummary("built " + std::to_string(round));
                made->setDateTimeStart(*expectedStart + std::chrono::hours(round));
                made->setPriority(static_cast<std::uint64_t>(builder));
                made->setParticipationStatus(LXICalendarParticipationStatusTentative);
                made->incrementSequenceNumber();
                calendar->addComponent(made);
                LXICalendar document;
                document.addObject(calendar);
                const auto reread = LXICalendar::initWithString(document.description());
                expect(reread->description() == document.description());
                const auto back = reread->objectAtIndex(0)->events().front();
                expect(back->UID() == made->UID() && back->sequenceNumber() == 1);
                expect(back->dateTimeStart() == *expectedStart + std::chrono::hours(round));
                expect(back->participationStatus() == LXICalendarParticipationStatusTentative);
                const std::string local = descriptionISO8601(*expectedStart);
                expect(dateWithICalendarISO8601(local) == expectedStart);
                const auto parsed = LXICalendar::initWithString(sharedText);
                expect(parsed->description() == expectedText);
                if (round % 10 == 0) {
                    expect(document.writeToFile(path.string()));
                    expect(LXICalendar::initWithPath(path.string())->description() ==
                           document.description());
                }
            }
            std::filesystem::remove(path);
        });
    runTogether(std::move(bodies));
    EXPECT_EQ(faults.load(), 0);
}

// The zone database, each zone and one calendar object's resolver reached first from many
// threads at once: every thread gets the same shared zones and the same answers.
TEST(ThreadSafety, TimeZonesAndAResolverReachedFirstFromManyThreads) {
    const auto document = LXICalendar::initWithString(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Threads//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Custom/Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "END:VCALENDAR\r\n");
    const LXICalendarTimeZoneResolver resolver(document->objectAtIndex(0));
    const std::vector<std::string> names = {"Europe/Berlin",
                                            "America/New_York",
                                            "W. Europe Standard Time",
                                            "Custom/Zone",
                                            "/mozilla.org/20050126_1/Asia/Tokyo",
                                            "Nowhere/Else"};
    constexpr int threads = 12;
    std::vector<std::vector<std::shared_ptr<const LXICalendarTimeZone>>> seen(threads);
    std::vector<std::function<void()>> bodies;
    for (int i = 0; i < threads; ++i)
        bodies.emplace_back([&, i] {
            for (std::size_t k = 0; k < names.size(); ++k) {
                const auto& name = names[(k + static_cast<std::size_t>(i)) % names.size()];
                (void)LXICalendarTimeZone::timeZoneWithName(name);
            }
            for (const auto& name : names) {
                const auto zone = resolver.timeZoneForTZID(name);
                if (zone)
                    (void)zone->instantOfLocalTime(
                        std::chrono::local_days{std::chrono::year{2040} / 3 / 25} +
                        std::chrono::hours{2});
                seen[static_cast<std::size_t>(i)].push_back(zone);
            }
        });
    runTogether(std::move(bodies));
    for (const auto& each : seen)
        EXPECT_EQ(each, seen.front());
    EXPECT_EQ(seen.front()[0], seen.front()[2]);
    EXPECT_EQ(seen.front()[3]->offsetAt(std::chrono::sys_days{std::chrono::year{2024} / 1 / 1}),
              std::chrono::hours{3});
    EXPECT_EQ(seen.front()[5], nullptr);
}

// A parsed property makes its parameter list on first use. Threads that ask for the lists of a
// fresh tree at once, while others write it, must all get the one list of each property.
TEST(ThreadSafety, ParameterListsOfAFreshTreeAreMadeOnceForAllThreads) {
    constexpr int threads = 8, rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        const auto fresh = LXICalendar::initWithString(sharedText);
        const std::string expected = LXICalendar::initWithString(sharedText)->description();
        const auto event = fresh->objectAtIndex(0)->events().front();
        const auto& properties = *event->properties();
        std::vector<std::vector<const void*>> seen(threads);
        std::vector<std::string> written(threads);
        std::vector<std::function<void()>> bodies;
        for (int index = 0; index < threads; ++index)
            bodies.emplace_back([&, index] {
                if (index % 2 == 1) written[index] = fresh->description();
                for (const auto& property : properties)
                    seen[index].push_back(property->parameters().get());
                if (index % 2 == 0) written[index] = fresh->description();
            });
        runTogether(std::move(bodies));
        for (int index = 0; index < threads; ++index) {
            EXPECT_EQ(seen[index], seen[0]) << "thread " << index;
            EXPECT_EQ(written[index], expected) << "thread " << index;
        }
    }
}

// The nodes of a parsed tree share blocks of memory. Threads that let go of nodes of one tree at
// once, while others parse trees of their own into new blocks, must each give back their nodes
// and the last of them every block.
TEST(ThreadSafety, NodesOfOneTreeLetGoOnManyThreadsWhileOthersParse) {
    constexpr int holders = 6, parsers = 2, rounds = 20;
    const std::string expected = LXICalendar::initWithString(sharedText)->description();
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::shared_ptr<LXICalendarProperty>> kept;
        {
            const auto tree = LXICalendar::initWithString(sharedText);
            for (const auto& component : *tree->objectAtIndex(0)->components())
                for (const auto& property : *component->properties())
                    kept.push_back(property);
        }
        // Only the threads below hold the nodes now.
        std::vector<std::vector<std::shared_ptr<LXICalendarProperty>>> shares(holders, kept);
        kept.clear();
        std::atomic<int> faults{0};
        std::vector<std::function<void()>> bodies;
        for (int index = 0; index < holders; ++index)
            bodies.emplace_back([&, index] {
                for (auto& property : shares[index]) {
                    if (!property->name()) ++faults;
                    property.reset();
                }
            });
        for (int index = 0; index < parsers; ++index)
            bodies.emplace_back([&] {
                if (LXICalendar::initWithString(sharedText)->description() != expected) ++faults;
            });
        runTogether(std::move(bodies));
        EXPECT_EQ(faults.load(), 0);
    }
}
