// One rule for handing nullptr to an addition, the same for every container: on an absent list
// it does nothing, on a present list it throws std::invalid_argument and leaves the list as it
// was.
#include <morvik/morvik.hpp>

#include <functional>
#include <gtest/gtest.h>

namespace {

struct Container {
    const char* name;
    // Makes the container with a present or an absent list, hands nullptr to its addition, and
    // gives that list's size afterwards (-1 for absent).
    std::function<long(bool present, bool& threw)> addNullptr;
};

template <class Owner, class Item>
Container container(const char* name, void (Owner::*set)(LXList<Item>),
                    const LXList<Item>& (Owner::*get)() const,
                    void (Owner::*add)(const std::shared_ptr<Item>&)) {
    return {name, [=](bool present, bool& threw) {
                Owner owner;
                (owner.*set)(present ? std::make_shared<std::vector<std::shared_ptr<Item>>>()
                                     : nullptr);
                try {
                    (owner.*add)(nullptr);
                } catch (const std::invalid_argument&) {
                    threw = true;
                }
                const auto& list = (owner.*get)();
                return list ? static_cast<long>(list->size()) : -1L;
            }};
}

} // namespace

TEST(ListAdditions, NullptrIsRefusedByAPresentListAndIgnoredWithoutOne) {
    const Container containers[] = {
        container("document objects", &LXICalendar::setObjects, &LXICalendar::objects,
                  &LXICalendar::addObject),
        container("document parser stack", &LXICalendar::setParserStack, &LXICalendar::parserStack,
                  &LXICalendar::pushParserObject),
        container("component subcomponents", &LXICalendarComponent::setComponents,
                  &LXICalendarComponent::components, &LXICalendarComponent::addComponent),
        container("component properties", &LXICalendarComponent::setProperties,
                  &LXICalendarComponent::properties, &LXICalendarComponent::addProperty),
        container("property parameters", &LXICalendarProperty::setParameters,
                  &LXICalendarProperty::parameters, &LXICalendarProperty::addParameter),
    };
    for (const auto& c : containers) {
        SCOPED_TRACE(c.name);
        bool threw = false;
        EXPECT_EQ(c.addNullptr(true, threw), 0);
        EXPECT_TRUE(threw);
        threw = false;
        EXPECT_EQ(c.addNullptr(false, threw), -1);
        EXPECT_FALSE(threw);
    }
}
