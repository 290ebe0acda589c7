/*
 * Parses one small calendar from a string and compares the whole text written back with a literal.
 */
#include <gtest/gtest.h>
#include <morvik/morvik.hpp>

TEST(Smoke, ParsesAndWritesTheWorkedExample) {
    const std::string text = "BEGIN:VCALENDAR\r\nPRODID:-//Example//Demo//EN\r\nVERSION:2.0\r\n"
                             "BEGIN:VEVENT\r\nUID:42\r\nDESCRIPTION;LANGUAGE=en:Bring the fig\r\n"
                             " ures and the notes\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto document = LXICalendar::initWithString(text);
    // VERSION now precedes PRODID, and the fold is gone: its line break and one space are dropped,
    // joining "fig" and "ures"; at 55 characters the line needs no new fold.
    EXPECT_EQ(document->description(),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Demo//EN\r\nBEGIN:VEVENT\r\n"
              "UID:42\r\nDESCRIPTION;LANGUAGE=en:Bring the figures and the notes\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
}
