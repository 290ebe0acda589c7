// The block writer: BEGIN line, property lines, subcomponent blocks, END line; types written
// unfolded and without line breaks; cyclic and very deep trees.
#include <morvik/morvik.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace {

using Component = std::shared_ptr<LXICalendarComponent>;

Component make(const LXText& type) {
    return LXICalendarComponent::componentWithType(type);
}

std::string lines(std::initializer_list<std::string> each) {
    std::string out;
    for (const auto& line : each)
        out += line + "\r\n";
    return out;
}

std::size_t countLines(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++count;
    return count;
}

// A chain of components, each the only subcomponent of the one before, `depth` levels below
// the root; returns the root and the node at `keepDepth` (or nullptr).
std::pair<Component, Component> chain(std::size_t depth, std::size_t keepDepth = 0) {
    auto root = make(std::string("L"));
    Component kept;
    auto current = root;
    for (std::size_t level = 1; level <= depth; ++level) {
        auto child = make(std::string("L"));
        current->addComponent(child);
        if (level == keepDepth) kept = child;
        current = std::move(child);
    }
    return {root, kept};
}

} // namespace

TEST(ComponentWriter, WorkedExampleOfATree) {
    auto c = make(std::string("VCALENDAR"));
    c->setPropertyValue(std::string("2.0"), std::string("VERSION"));
    auto e = make(std::string("VEVENT"));
    c->addComponent(e);
    auto a = make(std::string("VALARM"));
    e->addComponent(a);
    a->setPropertyValue(std::string("DISPLAY"), std::string("ACTION"));
    e->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"), {"en"}, {"LANGUAGE"});
    e->setPropertyValue(std::string("20240105T120000Z"), std::string("DTSTART"));
    e->setPropertyValue(std::string("Team lunch"), std::string("SUMMARY"));

    EXPECT_EQ(c->description(),
              lines({"BEGIN:VCALENDAR", "VERSION:2.0", "BEGIN:VEVENT",
                     "SUMMARY;LANGUAGE=en:Team lunch", "DTSTART:20240105T120000Z", "BEGIN:VALARM",
                     "ACTION:DISPLAY", "END:VALARM", "END:VEVENT", "END:VCALENDAR"}));
}

TEST(ComponentWriter, WorkedExampleOfANewCalendarObject) {
    EXPECT_EQ(
        LXICalendarObject::object()->description(),
        lines({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID://Lexavo//Morvik//EN", "END:VCALENDAR"}));
}

TEST(ComponentWriter, PropertiesComeBeforeSubcomponentsWhateverTheOrderOfAdding) {
    auto event = make(std::string("VEVENT"));
    event->addComponent(make(std::string("VALARM")));
    auto uid = std::make_shared<LXICalendarProperty>();
    uid->setName(std::string("UID"));
    uid->setValue(std::string("1"));
    event->addProperty(uid);
    event->addComponent(make(std::string("X-LATER")));
    event->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"));

    EXPECT_EQ(event->description(),
              lines({"BEGIN:VEVENT", "UID:1", "SUMMARY:Lunch", "BEGIN:VALARM", "END:VALARM",
                     "BEGIN:X-LATER", "END:X-LATER", "END:VEVENT"}));
}

TEST(ComponentWriter, EachEntryUsesItsOwnWriter) {
    auto calendar = make(std::string("X-WRAPPER"));
    calendar->addComponent(LXICalendarObject::objectWithProdid(std::string("P")));
    auto event = make(std::string("VEVENT"));
    event->addProperty(LXICalendarContentLine::contentLineWithString(std::string("X-A:a;b")));
    calendar->addComponent(event);

    auto expected = lines({"BEGIN:X-WRAPPER", "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:P",
                           "END:VCALENDAR", "BEGIN:VEVENT"});
    expected += event->propertyAtIndex(0)->description();
    expected += lines({"END:VEVENT", "END:X-WRAPPER"});
    EXPECT_EQ(calendar->description(), expected);
    EXPECT_EQ(event->propertyAtIndex(0)->description(), "X-A:a\\;b\r\n");
}

TEST(ComponentWriter, TypeIsWrittenUnchangedExceptForLineBreaks) {
    struct Case {
        LXText type;
        std::string written;
    };
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {"", ""},
        {"vEvent", "vEvent"},
        {"X-A;B:C,D\\E", "X-A;B:C,D\\E"},
        {"VEV\r\nENT", "VEVENT"},
        {"VEV\nENT", "VEVENT"},
        {"VEV\rENT", "VEVENT"},
        {"\r\n\r\nVEVENT\n\r", "VEVENT"},
        {"a\r\nEND:VEVENT", "aEND:VEVENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(make(c.type)->description(),
                  "BEGIN:" + c.written + "\r\nEND:" + c.written + "\r\n");
    }
}

TEST(ComponentWriter, BeginAndEndLinesAreNeverFolded) {
    const std::string type(100, 'X');
    auto component = make(type);
    component->setPropertyValue(std::string(100, 'v'), std::string("X-P"));
    const std::string text = component->description();

    const std::string begin = "BEGIN:" + type + "\r\n";
    ASSERT_EQ(text.substr(0, begin.size()), begin);
    const std::string end = "END:" + type + "\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The property line of similar length between them is folded.
    const std::string property = text.substr(begin.size(), text.size() - begin.size() - end.size());
    EXPECT_EQ(property, "X-P:" + std::string(71, 'v') + "\r\n " + std::string(29, 'v') + "\r\n");
}

TEST(ComponentWriter, CyclesEndWhereTheComponentIsAlreadyOnThePath) {
    auto self = make(std::string("SELF"));
    self->setPropertyValue(std::string("1"), std::string("UID"));
    self->addComponent(self);
    EXPECT_EQ(self->description(), lines({"BEGIN:SELF", "UID:1", "END:SELF"}));
    self->removeComponent(self);

    // A -> B -> A, and B also holds C after the way back to A.
    auto a = make(std::string("A")), b = make(std::string("B")), c = make(std::string("C"));
    a->addComponent(b);
    b->addComponent(a);
    b->addComponent(c);
    EXPECT_EQ(a->description(),
              lines({"BEGIN:A", "BEGIN:B", "BEGIN:C", "END:C", "END:B", "END:A"}));
    EXPECT_EQ(b->description(),
              lines({"BEGIN:B", "BEGIN:A", "END:A", "BEGIN:C", "END:C", "END:B"}));
    b->removeComponent(a); // let the tree be freed
}

TEST(ComponentWriter, ARepeatedComponentIsWrittenOncePerPath) {
    auto shared = make(std::string("S"));
    shared->setPropertyValue(std::string("1"), std::string("UID"));
    auto left = make(std::string("L")), root = make(std::string("R"));
    left->addComponent(shared);
    root->addComponent(left);
    root->addComponent(shared);
    root->addComponent(shared);
    EXPECT_EQ(root->description(),
              lines({"BEGIN:R", "BEGIN:L", "BEGIN:S", "UID:1", "END:S", "END:L", "BEGIN:S", "UID:1",
                     "END:S", "BEGIN:S", "UID:1", "END:S", "END:R"}));
}

TEST(ComponentWriter, CyclesEndBelowLongPaths) {
    // Two branches of 100 levels; the bottom of the second leads back to the top. The first
    // branch is written completely before the second one is entered.
    auto top = make(std::string("TOP"));
    auto [first, firstBottom] = chain(99, 99);
    auto [second, secondBottom] = chain(99, 99);
    top->addComponent(first);
    top->addComponent(second);
    secondBottom->addComponent(top);
    secondBottom->addComponent(first);
    const std::string text = top->description();
    // Every level of both branches, the top, and the first branch once more inside the second.
    EXPECT_EQ(countLines(text), 2u * (1 + 100 + 100 + 100));
    EXPECT_EQ(std::count(text.begin(), text.end(), 'T'), 2); // BEGIN:TOP and END:TOP only
    secondBottom->removeComponent(top);
}

// The blocks a document's stack holds are held once more than their places in the tree: the
// writer counts on that only for a stack that is no component's list. Forty open blocks, deeper
// than a path the writer scans whole, the deepest leading back to one above it, or holding the
// stack itself as its list: every cycle ends, in the text and in the file, as if it were not
// there.
TEST(ComponentWriter, CyclesThroughADocumentsOpenBlocksEnd) {
    std::string text;
    for (int level = 0; level < 40; ++level)
        text += "BEGIN:L" + std::to_string(level) + "\r\n";
    const auto file = std::filesystem::temp_directory_path() /
                      ("morvik-open-cycles-" + std::to_string(::getpid()) + ".ics");
    const std::function<void(LXICalendar&)> cycles[] = {
        [](LXICalendar& document) {
            document.parserStack()->back()->addComponent(document.objectAtIndex(0));
        },
        [](LXICalendar& document) {
            document.parserStack()->back()->addComponent(document.parserStack()->at(35));
        },
        [](LXICalendar& document) {
            document.parserStack()->back()->setComponents(document.parserStack());
        },
    };
    for (std::size_t index = 0; index < std::size(cycles); ++index) {
        SCOPED_TRACE(index);
        auto document = std::make_shared<LXICalendar>();
        document->parseWithString(text);
        const std::string acyclic = document->description();
        ASSERT_EQ(countLines(acyclic), 80u);
        cycles[index](*document);
        EXPECT_EQ(document->description(), acyclic);
        ASSERT_TRUE(document->writeToFile(file.string()));
        std::ifstream written(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), acyclic);
        // Let the tree be freed.
        document->parserStack()->back()->setComponents(
            std::make_shared<LXList<LXICalendarComponent>::element_type>());
    }
    std::filesystem::remove(file);
}

TEST(ComponentWriter, ManyChildrenOfAnySizeAreWrittenWholeAfterTextAlreadyThere) {
    // A root with many children has its room worked out from the children written so far: the
    // text must come out the same whether the later children are larger, smaller or absent, and
    // behind what the string already holds.
    struct Case {
        const char* shape;
        std::size_t children;
        std::function<std::size_t(std::size_t)> valueLength; // by child index
    };
    const std::vector<Case> cases = {
        {"all alike", 300, [](std::size_t) { return std::size_t{40}; }},
        {"small then very large", 300,
         [](std::size_t i) { return i < 250 ? std::size_t{1} : std::size_t{20'000}; }},
        {"large then small", 300,
         [](std::size_t i) { return i < 10 ? std::size_t{50'000} : std::size_t{0}; }},
        {"growing", 2000, [](std::size_t i) { return i * 3; }},
        {"large enough for its pages to be asked for ahead", 700,
         [](std::size_t) { return std::size_t{20'000}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        auto root = make(std::string("R"));
        root->setPropertyValue(std::string("r"), std::string("UID"));
        std::string expected = "before" + lines({"BEGIN:R", "UID:r"});
        for (std::size_t i = 0; i < c.children; ++i) {
            if (i % 7 == 3) {
                root->addComponent(root); // a way back to the root, which is not entered again
                continue;
            }
            auto child = make(std::string("C"));
            child->setPropertyValue(std::string(c.valueLength(i), 'v'), std::string("X-V"));
            root->addComponent(child);
            expected += child->description();
        }
        expected += lines({"END:R"});

        std::string out = "before";
        root->appendDescription(out);
        EXPECT_EQ(out, expected);
        root->removeComponent(root); // let the tree be freed
    }
}

TEST(ComponentWriter, AMillionLevelsAreWrittenAndFreedWithoutRecursion) {
    constexpr std::size_t depth = 1'000'000;
    auto [root, middle] = chain(depth, depth / 2);
    const std::string text = root->description();
    EXPECT_EQ(countLines(text), 2 * (depth + 1));
    EXPECT_EQ(text.substr(0, 16), "BEGIN:L\r\nBEGIN:L");
    EXPECT_EQ(text.substr(text.size() - 14), "END:L\r\nEND:L\r\n");

    // Freeing the root leaves the subtree that a caller still holds intact.
    root.reset();
    EXPECT_EQ(countLines(middle->description()), 2 * (depth / 2 + 1));
    middle.reset();
}
