// Calendar objects: the factories and initialisers with VERSION then PRODID, the version and
// product identifier accessors, and the lists of direct subcomponents by type.
#include <morvik/morvik.hpp>

#include <functional>
#include <gtest/gtest.h>

namespace {

using Object = std::shared_ptr<LXICalendarObject>;
using Component = std::shared_ptr<LXICalendarComponent>;

Component make(const char* type) {
    return LXICalendarComponent::componentWithType(std::string(type));
}

// Raw pointers let one EXPECT_EQ check identity, order and count together. They own nothing, so
// the components must stay alive elsewhere while the result is compared; a null entry would come
// through as a null pointer and show as a mismatch.
std::vector<LXICalendarComponent*> identities(const std::vector<Component>& components) {
    std::vector<LXICalendarComponent*> out;
    for (const auto& component : components)
        out.push_back(component.get());
    return out;
}

// Starts with "//" and not with "-//" as the test identifier further down does; the tests compare
// the whole text, so the exact start matters.
const std::string defaultProdid = "//Lexavo//Morvik//EN";

} // namespace

TEST(CalendarObjectCreation, FactoriesAndInitialisersMakeVersionThenProdid) {
    struct Case {
        const char* what;
        // A std::function and not a plain function pointer, because some rows capture p and v by
        // reference. Both locals outlive the loop that calls them.
        std::function<Object()> make;
        LXText version;
        LXText prodid;
    };
    // Both values differ from the defaults, so a factory that ignored its arguments would fail its
    // row.
    const LXText p = std::string("-//Example//Test//EN");
    const LXText v = std::string("3.0");
    const std::vector<Case> cases = {
        {"object", [] { return LXICalendarObject::object(); }, "2.0", defaultProdid},
        {"init", [] { return std::make_shared<LXICalendarObject>(); }, "2.0", defaultProdid},
        {"objectWithProdid", [&] { return LXICalendarObject::objectWithProdid(p); }, "2.0", p},
        {"initWithProdid", [&] { return LXICalendarObject::initWithProdid(p); }, "2.0", p},
        {"objectWithProdid:version:", [&] { return LXICalendarObject::objectWithProdid(p, v); }, v,
         p},
        {"initWithProdid:version:", [&] { return LXICalendarObject::initWithProdid(p, v); }, v, p},
        {"both absent",
         [] { return LXICalendarObject::objectWithProdid(std::nullopt, std::nullopt); },
         std::nullopt, std::nullopt},
        {"absent prodid", [] { return LXICalendarObject::initWithProdid(std::nullopt); }, "2.0",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto object = c.make();
        EXPECT_EQ(object->type(), "VCALENDAR");
        // Holds for the rows with absent values too: an absent argument leaves the property in the
        // list without a value, it does not leave the property out.
        EXPECT_EQ(object->allPropertyKeys(), (std::vector<std::string>{"VERSION", "PRODID"}));
        EXPECT_EQ(object->version(), c.version);
        EXPECT_EQ(object->prodid(), c.prodid);
        // Reading by position as well as through the accessors shows that version() and prodid()
        // reflect the listed properties, with VERSION at 0 and PRODID at 1.
        EXPECT_EQ(object->propertyAtIndex(0)->value(), c.version);
        EXPECT_EQ(object->propertyAtIndex(1)->value(), c.prodid);
        EXPECT_TRUE(object->components()->empty());
        // An absent value is written as nothing after the colon, so the row with both absent
        // expects the lines "VERSION:" and "PRODID:" between BEGIN and END.
        EXPECT_EQ(object->description(), "BEGIN:VCALENDAR\r\nVERSION:" + c.version.value_or("") +
                                             "\r\nPRODID:" + c.prodid.value_or("") +
                                             "\r\nEND:VCALENDAR\r\n");
    }
}

TEST(CalendarObjectCreation, ComponentWithTypeThroughTheObjectGivesAPlainComponent) {
    const auto component = LXICalendarObject::componentWithType(std::string("VEVENT"));
    EXPECT_EQ(std::dynamic_pointer_cast<LXICalendarObject>(component), nullptr);
    EXPECT_EQ(component->type(), "VEVENT");
    // No VERSION or PRODID here: those defaults belong to calendar objects, and this factory does
    // not make one even when it is named through the derived class.
    EXPECT_TRUE(component->properties()->empty());
}

// Unlike componentWithType, this initialiser does give a calendar object, so the two default
// properties are present whatever the type says.
TEST(CalendarObjectCreation, InitWithTypeKeepsTheDefaultsAndTakesTheType) {
    const auto object = LXICalendarObject::initWithType(std::string("VEVENT"));
    EXPECT_EQ(object->type(), "VEVENT");
    EXPECT_EQ(object->allPropertyKeys(), (std::vector<std::string>{"VERSION", "PRODID"}));
    EXPECT_EQ(object->version(), "2.0");
    EXPECT_EQ(object->prodid(), defaultProdid);
    // An absent type stays absent and does not fall back to VCALENDAR.
    EXPECT_FALSE(LXICalendarObject::initWithType(std::nullopt)->type().has_value());
}

TEST(CalendarObjectAccessors, SettersOverwriteInPlaceAndKeepParameters) {
    auto object = LXICalendarObject::object();
    // A third property makes the size check meaningful: a setter that appended would give four or
    // five entries instead of three.
    object->addProperty(std::make_shared<LXICalendarProperty>());
    const auto version = object->propertyForName(std::string("VERSION"));
    version->setParameterValue(std::string("x"), std::string("X-A"));

    object->setVersion(std::string("3.0"));
    object->setProdid(std::string("-//P//EN"));
    ASSERT_EQ(object->properties()->size(), 3u);
    // The same property object is still at index 0, so the setter changed its value and did not
    // swap in a new property. That is why the parameter X-A survives below.
    EXPECT_EQ(object->propertyAtIndex(0), version);
    EXPECT_EQ(object->version(), "3.0");
    EXPECT_EQ(object->prodid(), "-//P//EN");
    EXPECT_EQ(version->parameterValueForName(std::string("X-A")), "x");

    // An absent argument keeps the property with an absent value.
    object->setProdid(std::nullopt);
    EXPECT_EQ(object->properties()->size(), 3u);
    EXPECT_FALSE(object->prodid().has_value());
}

TEST(CalendarObjectAccessors, RemovedPropertiesAreNotRestoredAndComeBackAtTheEnd) {
    auto object = LXICalendarObject::object();
    // The value comes first and the name second. CALSCALE stands behind PRODID so that the later
    // position of VERSION can be told from its old one.
    object->setPropertyValue(std::string("GREGORIAN"), std::string("CALSCALE"));
    object->removePropertyForName(std::string("VERSION"));
    EXPECT_FALSE(object->version().has_value());
    EXPECT_EQ(object->description(), "BEGIN:VCALENDAR\r\nPRODID:" + defaultProdid +
                                         "\r\nCALSCALE:GREGORIAN\r\nEND:VCALENDAR\r\n");

    // With no VERSION left to overwrite, the setter appends one, which puts it behind CALSCALE and
    // not back at the front.
    object->setVersion(std::string("2.0"));
    EXPECT_EQ(object->allPropertyKeys(),
              (std::vector<std::string>{"PRODID", "CALSCALE", "VERSION"}));
    EXPECT_EQ(object->version(), "2.0");

    object->removePropertyForName(std::string("PRODID"));
    EXPECT_FALSE(object->prodid().has_value());
}

TEST(CalendarObjectLists, ListsHoldDirectSubcomponentsOfTheExactType) {
    auto object = LXICalendarObject::object();
    auto first = make("VEVENT"), todo = make("VTODO"), third = make("VEVENT");
    auto lower = make("vevent"), alarm = make("VALARM"), journal = make("VJOURNAL"),
         freebusy = make("VFREEBUSY"), timezone = make("VTIMEZONE");
    // The nested VEVENT and the nested VALARM must not show up in the lists below, which look at
    // one level only.
    todo->addComponent(make("VEVENT"));
    first->addComponent(make("VALARM"));
    for (const auto& component : {first, todo, third, lower, alarm, journal, freebusy, timezone})
        object->addComponent(component);
    // Pushed straight into the vector because addComponent throws on null.
    object->components()->push_back(nullptr); // an empty entry is no component of any type

    using Ids = std::vector<LXICalendarComponent*>;
    EXPECT_EQ(identities(object->events()), (Ids{first.get(), third.get()}));
    EXPECT_EQ(identities(object->todos()), (Ids{todo.get()}));
    EXPECT_EQ(identities(object->journals()), (Ids{journal.get()}));
    EXPECT_EQ(identities(object->freebusies()), (Ids{freebusy.get()}));
    EXPECT_EQ(identities(object->timezones()), (Ids{timezone.get()}));
    // Only the alarm added to the object itself is listed, not the one inside the first event.
    EXPECT_EQ(identities(object->componentsWithType(std::string("VALARM"))), (Ids{alarm.get()}));
    EXPECT_EQ(identities(object->componentsWithType(std::string("vevent"))), (Ids{lower.get()}));
    // An absent type matches nothing, not even the null entry, and the object does not count
    // itself when asked for its own type.
    EXPECT_TRUE(object->componentsWithType(std::nullopt).empty());
    EXPECT_TRUE(object->componentsWithType(std::string("VCALENDAR")).empty());
}

TEST(CalendarObjectLists, ListIsNewAndLeavesTheObjectAlone) {
    auto object = LXICalendarObject::object();
    object->addComponent(make("VEVENT"));
    auto events = object->events();
    events.clear();
    events.push_back(make("VEVENT"));
    EXPECT_EQ(object->components()->size(), 1u);
    // Clearing and refilling the returned vector did not reach the object: its own event is still
    // there, and a fresh call gives that one.
    EXPECT_NE(object->events().front(), events.front());

    // An absent subcomponent list gives an empty result, not an exception.
    object->setComponents(nullptr);
    EXPECT_TRUE(object->events().empty());
}
