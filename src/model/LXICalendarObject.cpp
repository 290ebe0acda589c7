/*
 * Builds the root VCALENDAR component and gives access to its main parts. The static factories end
 * in a constructor, which sets the type, VERSION and PRODID. The version and prodid accessors read
 * and write the properties of those names, so they share state with the by-name property calls.
 * The typed lists such as events() are filters over the component list, built anew on each call.
 */
#include <morvik/LXICalendarObject.hpp>

namespace {
const LXText nameVersion{"VERSION"}, nameProdid{"PRODID"};
}

LXICalendarObject::LXICalendarObject() : LXICalendarObject(DefaultProdid, DefaultVersion) {}

LXICalendarObject::LXICalendarObject(const LXText& prodid, const LXText& version) {
    setType(std::string("VCALENDAR"));
    setVersion(version);
    setProdid(prodid);
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::object() {
    return std::make_shared<LXICalendarObject>();
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::objectWithProdid(const LXText& prodid) {
    return initWithProdid(prodid);
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::objectWithProdid(const LXText& prodid,
                                                                       const LXText& version) {
    return initWithProdid(prodid, version);
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::initWithProdid(const LXText& prodid) {
    return std::make_shared<LXICalendarObject>(prodid, DefaultVersion);
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::initWithProdid(const LXText& prodid,
                                                                     const LXText& version) {
    return std::make_shared<LXICalendarObject>(prodid, version);
}

std::shared_ptr<LXICalendarObject> LXICalendarObject::initWithType(const LXText& type) {
    // The default constructor has already set VCALENDAR and the default PRODID and VERSION; only
    // the type is set again, so both properties stay for any type passed.
    auto object = std::make_shared<LXICalendarObject>();
    object->setType(type);
    return object;
}

LXText LXICalendarObject::version() const {
    return propertyValueForName(nameVersion);
}
void LXICalendarObject::setVersion(const LXText& version) {
    setPropertyValue(version, nameVersion);
}
LXText LXICalendarObject::prodid() const {
    return propertyValueForName(nameProdid);
}
void LXICalendarObject::setProdid(const LXText& prodid) {
    setPropertyValue(prodid, nameProdid);
}

// Keeps the order of the component list and does not descend into nested components. The result
// shares its components with the calendar: editing one edits the calendar, while adding to or
// erasing from the returned vector does not.
std::vector<std::shared_ptr<LXICalendarComponent>>
LXICalendarObject::componentsWithType(const LXText& type) const {
    std::vector<std::shared_ptr<LXICalendarComponent>> found;
    // The list itself can be absent, which gives the same empty result as no match.
    if (!components()) return found;
    for (const auto& component : *components())
        if (component && component->isType(type)) found.push_back(component);
    return found;
}

std::vector<std::shared_ptr<LXICalendarComponent>> LXICalendarObject::events() const {
    return componentsWithType(std::string("VEVENT"));
}
std::vector<std::shared_ptr<LXICalendarComponent>> LXICalendarObject::todos() const {
    return componentsWithType(std::string("VTODO"));
}
std::vector<std::shared_ptr<LXICalendarComponent>> LXICalendarObject::journals() const {
    return componentsWithType(std::string("VJOURNAL"));
}
std::vector<std::shared_ptr<LXICalendarComponent>> LXICalendarObject::freebusies() const {
    return componentsWithType(std::string("VFREEBUSY"));
}
std::vector<std::shared_ptr<LXICalendarComponent>> LXICalendarObject::timezones() const {
    return componentsWithType(std::string("VTIMEZONE"));
}
