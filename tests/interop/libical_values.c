/* Reads typed value texts with libical and prints what it makes of each, in the shape of
 * icalendar_values.py (see there):
 *
 *   libical_values FILE
 *
 * Each line of FILE is a type, a TAB and the value text in hexadecimal UTF-8; each output line
 * is "refused", "skipped" (a type libical has no reader of its own for), or "ok", a TAB and the
 * value in hexadecimal UTF-8.
 */
#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void printHex(const char* text) {
    fputs("ok\t", stdout);
    /* Bytes are read as unsigned char so that a UTF-8 byte such as 0xC3 prints as "c3" and is not
       widened with its sign where char is signed. */
    for (const unsigned char* at = (const unsigned char*)text; *at; ++at)
        printf("%02x", *at);
    putchar('\n');
}

/* Decodes two digits at a time, so "4849" becomes "HI". Returns 0 when the text and its
   terminating NUL do not fit in capacity, or when sscanf finds no hex digit at a pair. */
static int fromHex(const char* hex, char* out, size_t capacity) {
    size_t length = strlen(hex) / 2;
    if (length + 1 > capacity) return 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned byte;
        if (sscanf(hex + 2 * i, "%2x", &byte) != 1) return 0;
        out[i] = (char)byte;
    }
    out[length] = '\0';
    return 1;
}

static void timeText(struct icaltimetype time, char* out, size_t size) {
    if (time.is_date) {
        snprintf(out, size, "%04d%02d%02d", time.year, time.month, time.day);
        return;
    }
    snprintf(out, size, "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day, time.hour,
             time.minute, time.second, icaltime_is_utc(time) ? "Z" : "");
}

/* Folds the parts into seconds and applies the sign last, since libical keeps it apart in is_neg:
   -P1DT2H is (1 * 24 + 2) * 3600 = 93600, returned as -93600. */
static long durationSeconds(struct icaldurationtype duration) {
    long length = (((long)duration.weeks * 7 + duration.days) * 24 + duration.hours) * 3600 +
                  (long)duration.minutes * 60 + duration.seconds;
    return duration.is_neg ? -length : length;
}

static void readOne(const char* type, const char* text) {
    char shape[512];
    /* Drops the error state an earlier line may have left in libical. */
    icalerror_clear_errno();
    if (strcmp(type, "DATE") == 0 || strcmp(type, "DATE-TIME") == 0) {
        struct icaltimetype time = icaltime_from_string(text);
        /* The form must match the stated type too: 20240101 read as DATE-TIME is refused, as it
           yields a time with is_date set. */
        if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time) ||
            time.is_date != (strcmp(type, "DATE") == 0))
            goto refused;
        timeText(time, shape, sizeof shape);
    } else if (strcmp(type, "DURATION") == 0) {
        struct icaldurationtype duration = icaldurationtype_from_string(text);
        if (icaldurationtype_is_bad_duration(duration)) goto refused;
        snprintf(shape, sizeof shape, "%ld", durationSeconds(duration));
    } else if (strcmp(type, "PERIOD") == 0) {
        struct icalperiodtype period = icalperiodtype_from_string(text);
        if (icalperiodtype_is_null_period(period)) goto refused;
        char start[64], end[64];
        timeText(period.start, start, sizeof start);
        /* A period given by its duration has a null end, and the duration is then printed in
           seconds: 20240101T000000Z/PT1H becomes 20240101T000000Z/3600. */
        if (!icaltime_is_null_time(period.end))
            timeText(period.end, end, sizeof end);
        else
            snprintf(end, sizeof end, "%ld", durationSeconds(period.duration));
        snprintf(shape, sizeof shape, "%s/%s", start, end);
    } else if (strcmp(type, "UTC-OFFSET") == 0) {
        icalvalue* value = icalvalue_new_from_string(ICAL_UTCOFFSET_VALUE, text);
        if (!value) goto refused;
        snprintf(shape, sizeof shape, "%d", icalvalue_get_utcoffset(value));
        icalvalue_free(value);
    } else if (strcmp(type, "TEXT") == 0) {
        icalvalue* value = icalvalue_new_from_string(ICAL_TEXT_VALUE, text);
        if (!value) goto refused;
        /* Printed straight from the value, as decoded text can be longer than shape, and before
           the free, because the value owns the string. */
        printHex(icalvalue_get_text(value));
        icalvalue_free(value);
        return;
    } else {
        puts("skipped");
        return;
    }
    printHex(shape);
    return;
refused:
    puts("refused");
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* cases = fopen(argv[1], "r");
    if (!cases) return 1;
    /* Makes libical report malformed input through its return values instead of aborting, which
       the refused branches rely on. */
    icalerror_set_errors_are_fatal(0);
    char line[8192], text[4096];
    while (fgets(line, sizeof line, cases)) {
        line[strcspn(line, "\n")] = '\0';
        char* tab = strchr(line, '\t');
        /* A malformed line ends the run with status 1 instead of being passed over, so output
           lines keep matching input lines one to one. */
        if (!tab || !fromHex(tab + 1, text, sizeof text)) return 1;
        *tab = '\0';
        readOne(line, text);
    }
    fclose(cases);
    return 0;
}
