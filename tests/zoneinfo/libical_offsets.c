/* Offsets at sample instants as libical reads them from VTIMEZONE components.
 *
 *   libical_offsets VTIMEZONES.ics SAMPLES
 *
 * SAMPLES holds one line per zone, "NAME INSTANT..." (seconds since 1970 UTC). For each line it
 * prints "NAME OFFSET..." (seconds east of UTC) from the VTIMEZONE whose TZID is NAME, or
 * "NAME error MESSAGE" when the file holds none.
 */
#include "support/whole_file.h"

#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static icalcomponent* vtimezoneNamed(icalcomponent* calendar, const char* name) {
    for (icalcomponent* zone =
             icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
         zone; zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        if (tzid && strcmp(icalproperty_get_tzid(tzid), name) == 0) return zone;
    }
    return NULL;
}

static void printOffsets(icaltimezone* zone, char* instants) {
    for (char* word = strtok(instants, " \n"); word; word = strtok(NULL, " \n")) {
        struct icaltimetype time = icaltime_from_timet_with_zone((time_t)strtoll(word, NULL, 10), 0,
                                                                 icaltimezone_get_utc_timezone());
        int daylight = 0;
        printf(" %d", icaltimezone_get_utc_offset_of_utc_time(zone, &time, &daylight));
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: libical_offsets VTIMEZONES.ics SAMPLES\n");
        return 2;
    }
    char* text = readWholeFile(argv[1]);
    FILE* samples = fopen(argv[2], "r");
    if (!text || !samples) {
        fprintf(stderr, "libical_offsets: cannot read the input\n");
        return 1;
    }
    icalcomponent* calendar = icalparser_parse_string(text);
    static char line[1 << 22];
    while (fgets(line, sizeof line, samples)) {
        char* instants = strchr(line, ' ');
        if (instants) *instants++ = '\0';
        line[strcspn(line, "\n")] = '\0';
        printf("%s", line);
        icalcomponent* found = calendar ? vtimezoneNamed(calendar, line) : NULL;
        if (!found) {
            printf(" error no VTIMEZONE with this TZID\n");
            continue;
        }
        icaltimezone* zone = icaltimezone_new();
        icaltimezone_set_component(zone, icalcomponent_new_clone(found));
        if (instants) printOffsets(zone, instants);
        printf("\n");
        icaltimezone_free(zone, 1);
    }
    fclose(samples);
    if (calendar) icalcomponent_free(calendar);
    free(text);
    return 0;
}
