// Morvik: iCalendar (RFC 5545) data as a tree of objects.
#pragma once

#include "LXICalendar.hpp"
#include "LXICalendarComponent.hpp"
#include "LXICalendarContentLine.hpp"
#include "LXICalendarDate.hpp"
#include "LXICalendarObject.hpp"
#include "LXICalendarParameter.hpp"
#include "LXICalendarProperty.hpp"
#include "LXICalendarRecurrence.hpp"
#include "LXICalendarRecurrenceRule.hpp"
#include "LXICalendarTypes.hpp"
#include "LXICalendarValue.hpp"
