// Morvik: iCalendar (RFC 5545) data as a tree of objects.
#pragma once

#include "LXICalendar.hpp"
#include "LXICalendarComponent.hpp"
#include "LXICalendarContentLine.hpp"
#include "LXICalendarDate.hpp"
#include "LXICalendarDateTime.hpp"
#include "LXICalendarDuration.hpp"
#include "LXICalendarObject.hpp"
#include "LXICalendarOccurrences.hpp"
#include "LXICalendarParameter.hpp"
#include "LXICalendarPeriod.hpp"
#include "LXICalendarProperty.hpp"
#include "LXICalendarRecurrence.hpp"
#include "LXICalendarRecurrenceRule.hpp"
#include "LXICalendarTextValue.hpp"
#include "LXICalendarTimeZone.hpp"
#include "LXICalendarTimeZoneResolver.hpp"
#include "LXICalendarTypes.hpp"
#include "LXICalendarUTCOffset.hpp"
#include "LXICalendarValue.hpp"
#include "LXICalendarValueChecks.hpp"
#include "LXICalendarValueError.hpp"

#include <morvik/LXICalendarVersion.hpp>
