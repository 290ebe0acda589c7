// A top-level calendar object: a component of type VCALENDAR with VERSION and PRODID.
#pragma once

#include <morvik/LXICalendarComponent.hpp>

class LXICalendarObject : public LXICalendarComponent {
public:
    static constexpr const char* DefaultVersion = "2.0";
    static constexpr const char* DefaultProdid = "//Lexavo//Morvik//EN";

    // Type VCALENDAR, VERSION 2.0, PRODID //Lexavo//Morvik//EN, in that order.
    LXICalendarObject();
    // Type VCALENDAR with the given version and product identifier (either may be absent).
    LXICalendarObject(const LXText& prodid, const LXText& version);

    static std::shared_ptr<LXICalendarObject> object();
    static std::shared_ptr<LXICalendarObject> objectWithProdid(const LXText& prodid);
    // The product identifier first, the version second; VERSION is still made first.
    static std::shared_ptr<LXICalendarObject> objectWithProdid(const LXText& prodid,
                                                               const LXText& version);
    static std::shared_ptr<LXICalendarObject> initWithProdid(const LXText& prodid);
    static std::shared_ptr<LXICalendarObject> initWithProdid(const LXText& prodid,
                                                             const LXText& version);
    // A calendar object with its defaults, then the given type.
    static std::shared_ptr<LXICalendarObject> initWithType(const LXText& type);

    LXText version() const;
    void setVersion(const LXText& version);
    LXText prodid() const;
    void setProdid(const LXText& prodid);

    // New lists of the direct subcomponents of a type (isType), in list order.
    std::vector<std::shared_ptr<LXICalendarComponent>> componentsWithType(const LXText& type) const;
    std::vector<std::shared_ptr<LXICalendarComponent>> events() const;
    std::vector<std::shared_ptr<LXICalendarComponent>> todos() const;
    std::vector<std::shared_ptr<LXICalendarComponent>> journals() const;
    std::vector<std::shared_ptr<LXICalendarComponent>> freebusies() const;
    std::vector<std::shared_ptr<LXICalendarComponent>> timezones() const;
};
