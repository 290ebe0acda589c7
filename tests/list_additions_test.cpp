// One rule for handing nullptr to an addition, the same for every container: on an absent list
// it does nothing, on a present list it throws std::invalid_argument and leaves the list as it
// was.
#include <functional>
#include <gtest/gtest.h>
#include <morvik/morvik.hpp>

namespace {

// One row of the test's table: a label for failure messages and a callable that hides the concrete
// owner and item types, so containers of unrelated types can go through the same loop.
struct Container {
    const char* name;
    // Makes the container with a present or an absent list, and reports that list's size
    // (-1 for absent) after the addition of nullptr.
    std::function<long(bool present, bool& threw)> addNullptr;
};

// Owner and Item are deduced from the owner and the three member pointers, so a setter, getter and
// adder that disagree on the item type do not compile. The list is set explicitly in both cases,
// so the result does not rest on what a new owner starts with.
template <class Owner, class Item>
long sizeAfterAddingNullptr(Owner& owner, bool present, bool& threw,
                            void (Owner::*set)(LXList<Item>),
                            const LXList<Item>& (Owner::*get)() const,
                            void (Owner::*add)(const std::shared_ptr<Item>&)) {
    (owner.*set)(present ? std::make_shared<std::vector<std::shared_ptr<Item>>>() : nullptr);
    // Only std::invalid_argument counts as the refusal; another exception leaves the helper and
    // fails the test.
    try {
        (owner.*add)(nullptr);
    } catch (const std::invalid_argument&) {
        // Set here but never cleared, so the caller must pass in false.
        threw = true;
    }
    // Read after the attempt, whether or not it threw: a present list that took the nullptr would
    // give 1 instead of 0, and an absent list that the addition created would give 0 or more
    // instead of -1.
    const auto& list = (owner.*get)();
    return list ? static_cast<long>(list->size()) : -1;
}

} // namespace

TEST(ListAdditions, NullptrIsRefusedByAPresentListAndIgnoredWithoutOne) {
    const Container containers[] = {
        {"document objects",
         [](bool present, bool& threw) {
             // A new owner for each call, so the present and absent runs share no state.
             LXICalendar document;
             return sizeAfterAddingNullptr(document, present, threw, &LXICalendar::setObjects,
                                           &LXICalendar::objects, &LXICalendar::addObject);
         }},
        {"component subcomponents",
         [](bool present, bool& threw) {
             LXICalendarComponent component;
             return sizeAfterAddingNullptr(
                 component, present, threw, &LXICalendarComponent::setComponents,
                 &LXICalendarComponent::components, &LXICalendarComponent::addComponent);
         }},
        {"component properties",
         [](bool present, bool& threw) {
             LXICalendarComponent component;
             return sizeAfterAddingNullptr(
                 component, present, threw, &LXICalendarComponent::setProperties,
                 &LXICalendarComponent::properties, &LXICalendarComponent::addProperty);
         }},
        {"property parameters",
         [](bool present, bool& threw) {
             LXICalendarProperty property;
             return sizeAfterAddingNullptr(
                 property, present, threw, &LXICalendarProperty::setParameters,
                 &LXICalendarProperty::parameters, &LXICalendarProperty::addParameter);
         }},
        {"document parser stack",
         [](bool present, bool& threw) {
             LXICalendar document;
             return sizeAfterAddingNullptr(document, present, threw, &LXICalendar::setParserStack,
                                           &LXICalendar::parserStack,
                                           &LXICalendar::pushParserObject);
         }},
    };
    for (const auto& container : containers) {
        // Names the container in a failure, since the same expectations run for every row.
        SCOPED_TRACE(container.name);
        bool threw = false;
        EXPECT_EQ(container.addNullptr(true, threw), 0);
        EXPECT_TRUE(threw);
        // Without this reset the true left by the first call would fail the last expectation.
        threw = false;
        EXPECT_EQ(container.addNullptr(false, threw), -1);
        EXPECT_FALSE(threw);
    }
}
