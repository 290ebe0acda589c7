// Components: creation, the subcomponent list, properties by name, the find-or-create setter,
// absent lists and the type test.
#include <morvik/morvik.hpp>

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Component = std::shared_ptr<LXICalendarComponent>;
using Property = std::shared_ptr<LXICalendarProperty>;

Component make(const char* type) {
    return LXICalendarComponent::componentWithType(std::string(type));
}

// Takes the name first, the reverse of setPropertyValue, which takes the value first. Either may
// be absent, which lets the tests build properties that the lookup has to pass over.
Property namedProperty(const LXText& name, const LXText& value) {
    auto property = std::make_shared<LXICalendarProperty>();
    property->setName(name);
    property->setValue(value);
    return property;
}

// The subcomponents by identity, in list order.
std::vector<LXICalendarComponent*> children(const LXICalendarComponent& component) {
    // Dereferences the list, so it must not be called on a component whose subcomponent list was
    // set to null.
    std::vector<LXICalendarComponent*> out;
    for (const auto& child : *component.components())
        out.push_back(child.get());
    return out;
}

// Like children, but for properties, and with the same need for a list that is present.
std::vector<LXICalendarProperty*> propertyObjects(const LXICalendarComponent& component) {
    std::vector<LXICalendarProperty*> out;
    for (const auto& property : *component.properties())
        out.push_back(property.get());
    return out;
}

// "NAME=value" for each parameter of the property, in list order.
std::vector<std::string> parameterTexts(const LXICalendarProperty& property) {
    // An absent value looks the same as an empty one here: both give "X=".
    std::vector<std::string> out;
    for (const auto& parameter : *property.parameters())
        out.push_back(parameter->name().value_or("") + "=" + parameter->value().value_or(""));
    return out;
}

} // namespace

// ----- creation -----

TEST(ComponentCreation, DefaultHasNoTypeAndTwoEmptyLists) {
    LXICalendarComponent component;
    EXPECT_FALSE(component.type().has_value());
    // The pointers are asserted first because the next checks dereference them.
    ASSERT_NE(component.components(), nullptr);
    ASSERT_NE(component.properties(), nullptr);
    EXPECT_TRUE(component.components()->empty());
    EXPECT_TRUE(component.properties()->empty());
}

TEST(ComponentCreation, FactoriesSetTheTypeAndGiveSeparateLists) {
    const auto a = LXICalendarComponent::componentWithType(std::string("VEVENT"));
    const auto b = LXICalendarComponent::initWithType(std::string("VEVENT"));
    EXPECT_EQ(a->type(), "VEVENT");
    EXPECT_EQ(b->type(), "VEVENT");
    // Compares the list pointers, not their contents: two equal but separate empty lists pass, one
    // list shared between both components fails.
    EXPECT_NE(a->components(), b->components());
    EXPECT_NE(a->properties(), b->properties());
    EXPECT_TRUE(a->properties()->empty());
    // An absent type and an empty type are different states, and neither is turned into the other.
    EXPECT_FALSE(LXICalendarComponent::initWithType(std::nullopt)->type().has_value());
    EXPECT_EQ(LXICalendarComponent::componentWithType(std::string(""))->type(), "");
}

TEST(ComponentCreation, ListsAreSharedNotCopied) {
    auto component = make("VEVENT");
    // components() hands out the component's own list, so a push through the pointer is seen by
    // componentAtIndex.
    component->components()->push_back(make("VALARM"));
    EXPECT_EQ(component->componentAtIndex(0)->type(), "VALARM");

    auto list = std::make_shared<std::vector<Property>>();
    component->setProperties(list);
    // Filled only after it was handed over. The component finds the new property because it holds
    // the same vector as the caller, so later changes by the caller reach it too.
    list->push_back(namedProperty(std::string("UID"), std::string("1")));
    EXPECT_EQ(component->propertyValueForName(std::string("UID")), "1");
}

// ----- subcomponents -----

TEST(ComponentList, InsertShiftsAndAcceptsTheCount) {
    auto parent = make("VCALENDAR");
    auto a = make("A"), b = make("B"), c = make("C");
    // The list goes from a to b, a and then to b, a, c.
    parent->addComponent(a);
    parent->insertComponent(b, 0);
    parent->insertComponent(c, 2); // equal to the count: appends
    EXPECT_EQ(children(*parent), (std::vector<LXICalendarComponent*>{b.get(), a.get(), c.get()}));
    EXPECT_EQ(parent->componentAtIndex(1), a);
    EXPECT_EQ(parent->indexOfComponent(c), 2u);
}

TEST(ComponentList, RangeAndMissingObjectErrorsLeaveTheListUnchanged) {
    auto parent = make("VCALENDAR");
    auto a = make("A"), b = make("B");
    parent->addComponent(a);
    parent->addComponent(b);
    // Taken as raw pointers to compare against after the failed calls; a and b stay alive in the
    // locals.
    const auto before = children(*parent);

    // With two entries, index 2 would still be accepted as an append, so 3 is the first insert
    // position out of range. Reading and removing already stop at 2.
    EXPECT_THROW(parent->insertComponent(make("X"), 3), std::out_of_range);
    EXPECT_THROW(parent->componentAtIndex(2), std::out_of_range);
    EXPECT_THROW(parent->removeComponentAtIndex(2), std::out_of_range);
    // The marker for "not found" is no usable index: passing the result of a failed search
    // straight to the removal throws and removes nothing.
    EXPECT_THROW(parent->removeComponentAtIndex(LXNotFound), std::out_of_range);
    // A null object is a different error from a bad index, also where the index 0 is valid.
    EXPECT_THROW(parent->addComponent(nullptr), std::invalid_argument);
    EXPECT_THROW(parent->insertComponent(nullptr, 0), std::invalid_argument);
    EXPECT_EQ(children(*parent), before);

    const auto propertiesBefore = propertyObjects(*parent);
    EXPECT_THROW(parent->addProperty(nullptr), std::invalid_argument);
    // The property list is empty, so even index 0 is out of range.
    EXPECT_THROW(parent->propertyAtIndex(0), std::out_of_range);
    EXPECT_EQ(propertyObjects(*parent), propertiesBefore);
}

TEST(ComponentList, IndexOfComparesIdentityAndGivesTheMarker) {
    // The marker is the largest signed 64-bit number, not the largest unsigned one, so it must not
    // be compared with std::string::npos or size_t(-1).
    EXPECT_EQ(LXNotFound, 9223372036854775807ull);
    auto parent = make("VCALENDAR");
    auto event = make("VEVENT");
    event->setPropertyValue(std::string("1"), std::string("UID"));
    // Same type and same UID as the event but a separate object, so a search by content would
    // wrongly find it at index 1.
    auto twin = make("VEVENT");
    twin->setPropertyValue(std::string("1"), std::string("UID"));
    parent->addComponent(make("VTODO"));
    parent->addComponent(event);

    EXPECT_EQ(parent->indexOfComponent(event), 1u);
    EXPECT_EQ(parent->indexOfComponent(twin), LXNotFound);
    EXPECT_EQ(parent->indexOfComponent(make("VEVENT")), LXNotFound);
    // Searching for null is no error, unlike adding it.
    EXPECT_EQ(parent->indexOfComponent(nullptr), LXNotFound);
}

TEST(ComponentList, OneObjectTwiceRemovedWholeByObjectOnceByIndex) {
    auto parent = make("VCALENDAR");
    auto twice = make("VEVENT"), other = make("VTODO");
    parent->addComponent(other);
    parent->addComponent(twice);
    parent->addComponent(twice);
    // With the object at 1 and 2, the search gives the first place.
    EXPECT_EQ(parent->indexOfComponent(twice), 1u);

    // Removal by index takes out a single entry, so the object's second entry moves up and stays.
    parent->removeComponentAtIndex(1);
    EXPECT_EQ(children(*parent), (std::vector<LXICalendarComponent*>{other.get(), twice.get()}));

    parent->addComponent(twice);
    // Removal by object takes out all entries that point to it, here both of them.
    parent->removeComponent(twice);
    EXPECT_EQ(children(*parent), (std::vector<LXICalendarComponent*>{other.get()}));

    parent->removeComponent(make("VTODO")); // not in the list: nothing changes
    parent->removeComponent(nullptr);
    EXPECT_EQ(children(*parent), (std::vector<LXICalendarComponent*>{other.get()}));
}

// ----- properties by name -----

TEST(ComponentProperties, LookupTakesTheFirstExactMatch) {
    auto component = make("VEVENT");
    // The first SUMMARY has no value on purpose: a lookup that skipped properties without a value
    // would return the second one.
    auto first = namedProperty(std::string("SUMMARY"), std::nullopt);
    auto second = namedProperty(std::string("SUMMARY"), std::string("later"));
    component->addProperty(namedProperty(std::string("UID"), std::string("1")));
    component->addProperty(first);
    component->addProperty(second);

    EXPECT_EQ(component->propertyForName(std::string("SUMMARY")), first);
    // The first match's absent value wins over a later property's value.
    EXPECT_FALSE(component->propertyValueForName(std::string("SUMMARY")).has_value());
    EXPECT_EQ(component->propertyForName(std::string("summary")), nullptr);
    EXPECT_EQ(component->propertyForName(std::string("SUMMARY ")), nullptr);
    EXPECT_FALSE(component->propertyValueForName(std::string("DTSTART")).has_value());

    // Only the first SUMMARY goes, because the second is another object; it then becomes the one
    // that lookups find.
    component->removePropertyForName(std::string("SUMMARY"));
    EXPECT_EQ(component->propertyForName(std::string("SUMMARY")), second);
    EXPECT_EQ(component->propertyValueForName(std::string("SUMMARY")), "later");
}

TEST(ComponentProperties, HasPropertyIsAPureTest) {
    auto component = make("VEVENT");
    component->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"));
    EXPECT_TRUE(component->hasPropertyForName(std::string("SUMMARY")));
    // Asked twice, so that a test which changed the list on its first call would be noticed.
    EXPECT_TRUE(component->hasPropertyForName(std::string("SUMMARY")));
    EXPECT_FALSE(component->hasPropertyForName(std::string("DTSTART")));
    // Still one property: asking for the missing DTSTART did not create it.
    EXPECT_EQ(component->properties()->size(), 1u);
    EXPECT_NE(component->description().find("SUMMARY:Lunch\r\n"), std::string::npos);
}

TEST(ComponentProperties, OnePropertyTwiceIsWrittenTwiceAndRemovedWhole) {
    auto component = make("VEVENT");
    auto summary = namedProperty(std::string("SUMMARY"), std::string("Lunch"));
    auto uid = namedProperty(std::string("UID"), std::string("1"));
    component->addProperty(summary);
    component->addProperty(uid);
    component->addProperty(summary);
    EXPECT_EQ(component->description(),
              "BEGIN:VEVENT\r\nSUMMARY:Lunch\r\nUID:1\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\n");

    // The name picks the first match, and then all entries of that same object go, here positions
    // 0 and 2. A different property with the same name would have stayed.
    component->removePropertyForName(std::string("SUMMARY"));
    EXPECT_EQ(propertyObjects(*component), (std::vector<LXICalendarProperty*>{uid.get()}));
}

TEST(ComponentProperties, AbsentOrEmptyNamesFindNothing) {
    // Both forms of a missing name have to behave alike, so the whole body runs once for each.
    for (const LXText& name : {LXText(), LXText("")}) {
        SCOPED_TRACE(name ? "empty" : "absent");
        auto component = make("VEVENT");
        // One property without a name and one with an empty name are present, so a plain
        // comparison of names would find a match in either round.
        component->addProperty(namedProperty(std::nullopt, std::string("unnamed")));
        component->addProperty(namedProperty(std::string(""), std::string("empty")));

        EXPECT_EQ(component->propertyForName(name), nullptr);
        EXPECT_FALSE(component->propertyValueForName(name).has_value());
        EXPECT_FALSE(component->hasPropertyForName(name));
        component->removePropertyForName(name);
        EXPECT_EQ(component->properties()->size(), 2u);

        // Each call of the setter appends one more property.
        for (int i = 0; i < 3; ++i)
            component->setPropertyValue(std::to_string(i), name);
        // Two properties from the start and three calls. The setter relies on a lookup that finds
        // nothing for such names, so it cannot overwrite and appends instead.
        ASSERT_EQ(component->properties()->size(), 5u);
        // The new property keeps the name as it was given, absent or empty, and the last one
        // carries the value of the last round, 2.
        EXPECT_EQ(component->propertyAtIndex(4)->name(), name);
        EXPECT_EQ(component->propertyAtIndex(4)->value(), "2");
    }
}

TEST(ComponentProperties, AllPropertyKeysInListOrder) {
    auto component = make("VEVENT");
    component->setPropertyValue(std::string("1"), std::string("UID"));
    component->addProperty(namedProperty(std::nullopt, std::string("x")));
    component->addProperty(namedProperty(std::string("UID"), std::string("2")));
    component->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"));
    // One key for each entry, repeats included, so positions match the property list. An absent
    // name appears as an empty text.
    EXPECT_EQ(component->allPropertyKeys(),
              (std::vector<std::string>{"UID", "", "UID", "SUMMARY"}));
}

// ----- the find-or-create setter -----

TEST(ComponentSetter, OverwritesTheFirstInPlaceWithoutMovingIt) {
    auto component = make("VEVENT");
    component->setPropertyValue(std::string("one"), std::string("SUMMARY"));
    component->setPropertyValue(std::string("1"), std::string("UID"));
    // Held across the next call to show that the same object is overwritten and stays at index 0.
    const auto summary = component->propertyForName(std::string("SUMMARY"));
    component->setPropertyValue(std::string("two"), std::string("SUMMARY"));

    EXPECT_EQ(component->allPropertyKeys(), (std::vector<std::string>{"SUMMARY", "UID"}));
    EXPECT_EQ(component->propertyAtIndex(0), summary);
    EXPECT_EQ(summary->value(), "two");

    // An absent value clears the value; the property stays and is written empty.
    component->setPropertyValue(std::nullopt, std::string("SUMMARY"));
    // Clearing a property that does not exist creates it without a value, so this call is no way
    // to remove or avoid a line in the output.
    component->setPropertyValue(std::nullopt, std::string("DTEND"));
    EXPECT_EQ(component->allPropertyKeys(), (std::vector<std::string>{"SUMMARY", "UID", "DTEND"}));
    EXPECT_FALSE(summary->value().has_value());
    EXPECT_FALSE(component->propertyAtIndex(2)->value().has_value());
    EXPECT_EQ(component->description(),
              "BEGIN:VEVENT\r\nSUMMARY:\r\nUID:1\r\nDTEND:\r\nEND:VEVENT\r\n");
}

TEST(ComponentSetter, ParametersOnlyWhenBothListsHaveTheSameNonZeroCount) {
    struct Case {
        const char* what;
        std::vector<LXText> values;
        std::vector<LXText> names;
        std::vector<std::string> parameters; // after the call, on a property holding X=old
    };
    // With lists of different length no pair is used at all, not even the ones that would match
    // up. With equal lengths the pairs are applied in order, so for LANGUAGE given twice en is set
    // first and then replaced by fr.
    const std::vector<Case> cases = {
        {"both empty", {}, {}, {"X=old"}},
        {"more values than names", {"en", "fr"}, {"LANGUAGE"}, {"X=old"}},
        {"more names than values", {"en"}, {"LANGUAGE", "X"}, {"X=old"}},
        {"values only", {"en"}, {}, {"X=old"}},
        {"one pair appends", {"en"}, {"LANGUAGE"}, {"X=old", "LANGUAGE=en"}},
        {"existing name overwritten in place",
         {"new", "en"},
         {"X", "LANGUAGE"},
         {"X=new", "LANGUAGE=en"}},
        {"a name twice: the later value wins",
         {"en", "fr"},
         {"LANGUAGE", "LANGUAGE"},
         {"X=old", "LANGUAGE=fr"}},
        {"an absent value", {std::nullopt}, {"X"}, {"X="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new component for each row, so the parameters of one case cannot leak into the next.
        auto component = make("VEVENT");
        component->setPropertyValue(std::string("first"), std::string("SUMMARY"));
        // The parameter X=old is there before the call, so the rows can show what is kept,
        // overwritten or appended.
        component->propertyForName(std::string("SUMMARY"))
            ->setParameterValue(std::string("old"), std::string("X"));

        component->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"), c.values,
                                    c.names);
        ASSERT_EQ(component->properties()->size(), 1u);
        const auto summary = component->propertyAtIndex(0);
        // The value is written in all rows, also where the parameter lists are ignored.
        EXPECT_EQ(summary->value(), "Lunch");
        EXPECT_EQ(parameterTexts(*summary), c.parameters);
    }
}

TEST(ComponentSetter, FourArgumentFormCreatesTheProperty) {
    auto component = make("VEVENT");
    component->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"), {"en"}, {"LANGUAGE"});
    // The parameter stands between the name and the colon.
    EXPECT_EQ(component->description(),
              "BEGIN:VEVENT\r\nSUMMARY;LANGUAGE=en:Lunch\r\nEND:VEVENT\r\n");

    // Without matching lists the property is still created, with no parameter.
    component->setPropertyValue(std::string("1"), std::string("UID"), {"a", "b"}, {"A"});
    // Fatal if the property is missing, since the last check dereferences it.
    ASSERT_NE(component->propertyForName(std::string("UID")), nullptr);
    EXPECT_EQ(component->propertyValueForName(std::string("UID")), "1");
    EXPECT_TRUE(component->propertyForName(std::string("UID"))->parameters()->empty());
}

// ----- absent lists -----

TEST(ComponentAbsentLists, AbsentSubcomponentListDoesNothing) {
    auto parent = make("VEVENT");
    parent->setPropertyValue(std::string("1"), std::string("UID"));
    // A null list is a state of its own, different from an empty one: calls that would throw on an
    // empty list do nothing here.
    parent->setComponents(nullptr);
    auto child = make("VALARM");

    EXPECT_NO_THROW(parent->addComponent(child));
    EXPECT_NO_THROW(parent->insertComponent(child, 0));
    // Index 5 would be out of range for an empty list, but without a list there is no range check.
    EXPECT_NO_THROW(parent->insertComponent(child, 5));
    // Adding null throws only when there is a list, so the absent list has to be tested before the
    // argument.
    EXPECT_NO_THROW(parent->addComponent(nullptr));
    EXPECT_NO_THROW(parent->insertComponent(nullptr, 0));
    EXPECT_NO_THROW(parent->removeComponent(child));
    EXPECT_NO_THROW(parent->removeComponentAtIndex(0));
    // Gives null where a present but too short list would throw, so callers have to check the
    // result.
    EXPECT_EQ(parent->componentAtIndex(0), nullptr);
    EXPECT_EQ(parent->indexOfComponent(child), LXNotFound);
    // The add and insert calls above did not create a list in its place.
    EXPECT_EQ(parent->components(), nullptr);
    EXPECT_EQ(parent->description(), "BEGIN:VEVENT\r\nUID:1\r\nEND:VEVENT\r\n");
}

TEST(ComponentAbsentLists, AbsentPropertyListDoesNothing) {
    auto component = make("VEVENT");
    component->addComponent(make("VALARM"));
    // Only the properties are taken away. The alarm stays, to show that the two lists are
    // independent.
    component->setProperties(nullptr);

    EXPECT_NO_THROW(component->addProperty(namedProperty(std::string("UID"), std::string("1"))));
    EXPECT_NO_THROW(component->addProperty(nullptr));
    // The setter finds no property and has no list to append to, so the value and the parameter
    // are dropped without an error.
    component->setPropertyValue(std::string("Lunch"), std::string("SUMMARY"), {"en"}, {"LANGUAGE"});
    component->removePropertyForName(std::string("SUMMARY"));

    EXPECT_EQ(component->properties(), nullptr);
    EXPECT_EQ(component->propertyForName(std::string("SUMMARY")), nullptr);
    EXPECT_FALSE(component->propertyValueForName(std::string("SUMMARY")).has_value());
    EXPECT_FALSE(component->hasPropertyForName(std::string("SUMMARY")));
    EXPECT_EQ(component->propertyAtIndex(0), nullptr);
    EXPECT_TRUE(component->allPropertyKeys().empty());
    // Subcomponents are still written when the property list is absent.
    EXPECT_EQ(component->description(),
              "BEGIN:VEVENT\r\nBEGIN:VALARM\r\nEND:VALARM\r\nEND:VEVENT\r\n");
}

TEST(ComponentAbsentLists, EmptyEntriesPutIntoTheListsAreSkipped) {
    auto component = make("VEVENT");
    auto alarm = make("VALARM");
    // Null entries can only get in through the list itself, as addComponent and addProperty refuse
    // them.
    component->components()->push_back(nullptr);
    component->components()->push_back(alarm);
    component->properties()->push_back(nullptr);
    // The search for UID has to step over the null entry before the setter appends the new
    // property.
    component->setPropertyValue(std::string("1"), std::string("UID"));

    // Skipped does not mean uncounted: the null entry keeps position 0, so the alarm is at 1.
    EXPECT_EQ(component->indexOfComponent(alarm), 1u);
    // A null argument is not found even though the list holds a null entry.
    EXPECT_EQ(component->indexOfComponent(nullptr), LXNotFound);
    EXPECT_EQ(component->propertyValueForName(std::string("UID")), "1");
    // The null property still takes a place here, as an empty key, while the text written below
    // leaves it out.
    EXPECT_EQ(component->allPropertyKeys(), (std::vector<std::string>{"", "UID"}));
    EXPECT_EQ(component->description(),
              "BEGIN:VEVENT\r\nUID:1\r\nBEGIN:VALARM\r\nEND:VALARM\r\nEND:VEVENT\r\n");
    component->removeComponent(alarm);
    // The null entry remains: removing the alarm does not tidy up the list.
    EXPECT_EQ(component->components()->size(), 1u);
}

// ----- the type test -----

TEST(ComponentType, IsTypeIsExactAndCaseSensitive) {
    struct Case {
        LXText type;
        LXText argument;
        bool expected;
    };
    // An absent type equals nothing, not even an absent argument, while an empty type does equal
    // an empty argument. Treating absent as empty would break the rows that mix the two.
    const std::vector<Case> cases = {
        {"VEVENT", "VEVENT", true},          {"VEVENT", "vevent", false},
        {"VEVENT", "VEVENT ", false},        {"VEVENT", "", false},
        {"VEVENT", std::nullopt, false},     {std::nullopt, "", false},
        {std::nullopt, std::nullopt, false}, {"", "", true},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Absent is spelled out in the trace because it would otherwise look the same as an empty
        // text when a row fails.
        SCOPED_TRACE(c.type.value_or("<absent>") + " / " + c.argument.value_or("<absent>"));
        EXPECT_EQ(LXICalendarComponent::componentWithType(c.type)->isType(c.argument), c.expected);
    }
}
