// Morvik: iCalendar (RFC 5545) data as a tree of objects.
#pragma once

#include <morvik/LXICalendar.hpp>
#include <morvik/LXICalendarAlarms.hpp>
#include <morvik/LXICalendarComponent.hpp>
#include <morvik/LXICalendarContentLine.hpp>
#include <morvik/LXICalendarDate.hpp>
#include <morvik/LXICalendarDateTime.hpp>
#include <morvik/LXICalendarDuration.hpp>
#include <morvik/LXICalendarFault.hpp>
#include <morvik/LXICalendarFindings.hpp>
#include <morvik/LXICalendarFreeBusy.hpp>
#include <morvik/LXICalendarObject.hpp>
#include <morvik/LXICalendarOccurrences.hpp>
#include <morvik/LXICalendarParameter.hpp>
#include <morvik/LXICalendarPeriod.hpp>
#include <morvik/LXICalendarProperty.hpp>
#include <morvik/LXICalendarRecurrence.hpp>
#include <morvik/LXICalendarRecurrenceRule.hpp>
#include <morvik/LXICalendarTextValue.hpp>
#include <morvik/LXICalendarTimeZone.hpp>
#include <morvik/LXICalendarTimeZoneResolver.hpp>
#include <morvik/LXICalendarTypes.hpp>
#include <morvik/LXICalendarUTCOffset.hpp>
#include <morvik/LXICalendarValue.hpp>
#include <morvik/LXICalendarValueChecks.hpp>
#include <morvik/LXICalendarVersion.hpp>
