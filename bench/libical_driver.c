/* libical's side of bench/compare: the same protocol as morvik_driver, with
 * icalparser_parse_string, icalcomponent_as_ical_string_r and icalcomponent_free; with
 * --occurrences, the occurrences of a month and of a year of the parsed calendar instead.
 *
 *   libical_driver FILE [REPEATS]
 *   libical_driver --occurrences FILE [REPEATS]
 */
#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static long peakResidentKiB(void) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

static int compareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, compareDoubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* The median of all timings but the first (which is reported on its own); the first when it is
 * alone. */
static double medianOfOthers(double* values, int count) {
    return count > 1 ? median(values + 1, count - 1) : values[0];
}

static char* readFile(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    fseek(file, 0, SEEK_END);
    const long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* text = malloc((size_t)length + 1);
    if (!text || fread(text, 1, (size_t)length, file) != (size_t)length) {
        free(text);
        fclose(file);
        return NULL;
    }
    fclose(file);
    text[length] = '\0';
    *size = (size_t)length;
    return text;
}

/* The occurrences of a window: every VEVENT and VTODO of the calendar expanded by
 * icalcomponent_foreach_recurrence (RRULE, RDATE and EXDATE from DTSTART, in the zones of the
 * calendar's VTIMEZONEs), each instance's span kept in a list, as a caller that shows them would.
 */
struct Spans {
    struct icaltime_span* spans;
    size_t count, room;
};

static void keepSpan(icalcomponent* component, struct icaltime_span* span, void* data) {
    (void)component;
    struct Spans* list = data;
    if (list->count == list->room) {
        const size_t room = list->room ? 2 * list->room : 256;
        struct icaltime_span* grown = realloc(list->spans, room * sizeof *grown);
        if (!grown) return;
        list->spans = grown;
        list->room = room;
    }
    list->spans[list->count++] = *span;
}

/* The calendar's events and to-dos, listed before any is expanded: the expansion looks up zones
 * in the calendar, which must not move an iteration over its children. */
static icalcomponent** recurringKinds(icalcomponent* calendar, size_t* count) {
    size_t room = 0;
    *count = 0;
    for (icalcomponent* child = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        ++room;
    icalcomponent** kinds = calloc(room ? room : 1, sizeof *kinds);
    if (!kinds) return NULL;
    for (icalcomponent* child = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(child);
        if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
            kinds[(*count)++] = child;
    }
    return kinds;
}

/* The median and first seconds of expanding the calendar over [from, to) REPEATS times, and the
 * occurrences found. */
static void timeWindow(icalcomponent** kinds, size_t count, time_t from, time_t to, int repeats,
                       double* times, double* first, double* median, size_t* found) {
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    const icaltimetype start = icaltime_from_timet_with_zone(from, 0, utc);
    const icaltimetype end = icaltime_from_timet_with_zone(to, 0, utc);
    for (int round = 0; round < repeats; ++round) {
        struct Spans list = {NULL, 0, 0};
        const double begun = now();
        for (size_t index = 0; index < count; ++index)
            icalcomponent_foreach_recurrence(kinds[index], start, end, keepSpan, &list);
        times[round] = now() - begun;
        *found = list.count;
        free(list.spans);
    }
    *first = times[0];
    *median = medianOfOthers(times, repeats);
}

/* 2024-03-01, 2024-04-01 and 2025-01-01, 00:00 UTC. */
enum {
    march2024 = 1709251200,
    april2024 = 1711929600,
    year2024 = 1704067200,
    year2025 = 1735689600
};

static int occurrences(const char* path, int repeats) {
    size_t inputBytes = 0;
    char* text = readFile(path, &inputBytes);
    if (!text) {
        fprintf(stderr, "libical_driver: cannot read %s\n", path);
        return 1;
    }
    icalcomponent* calendar = icalparser_parse_string(text);
    free(text);
    size_t count = 0;
    icalcomponent** kinds = calendar ? recurringKinds(calendar, &count) : NULL;
    double* times = calloc((size_t)repeats, sizeof(double));
    if (!kinds || !times) {
        fprintf(stderr, "libical_driver: nothing parsed\n");
        return 1;
    }
    double monthFirst, month, yearFirst, year;
    size_t monthFound = 0, yearFound = 0;
    timeWindow(kinds, count, march2024, april2024, repeats, times, &monthFirst, &month,
               &monthFound);
    timeWindow(kinds, count, year2024, year2025, repeats, times, &yearFirst, &year, &yearFound);
    printf("month_seconds=%.6f first_month_seconds=%.6f month_occurrences=%zu "
           "year_seconds=%.6f first_year_seconds=%.6f year_occurrences=%zu components=%zu\n",
           month, monthFirst, monthFound, year, yearFirst, yearFound, count);
    free(times);
    free(kinds);
    icalcomponent_free(calendar);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && strcmp(argv[1], "--occurrences") == 0) {
        const int repeats = argc > 3 ? atoi(argv[3]) : 1;
        return occurrences(argv[2], repeats < 1 ? 1 : repeats);
    }
    if (argc < 2) {
        fprintf(stderr, "usage: libical_driver [--occurrences] FILE [REPEATS]\n");
        return 2;
    }
    size_t inputBytes = 0;
    char* text = readFile(argv[1], &inputBytes);
    if (!text) {
        fprintf(stderr, "libical_driver: cannot read %s\n", argv[1]);
        return 1;
    }
    int repeats = argc > 2 ? atoi(argv[2]) : 1;
    if (repeats < 1) repeats = 1;
    double* parseTimes = calloc((size_t)repeats, sizeof(double));
    double* writeTimes = calloc((size_t)repeats, sizeof(double));
    double* freeTimes = calloc((size_t)repeats, sizeof(double));
    size_t outputBytes = 0;
    long parsePeak = 0;
    for (int round = 0; round < repeats; ++round) {
        double start = now();
        icalcomponent* calendar = icalparser_parse_string(text);
        parseTimes[round] = now() - start;
        if (round == 0) parsePeak = peakResidentKiB();
        if (!calendar) {
            fprintf(stderr, "libical_driver: nothing parsed\n");
            return 1;
        }
        start = now();
        char* written = icalcomponent_as_ical_string_r(calendar);
        writeTimes[round] = now() - start;
        outputBytes = written ? strlen(written) : 0;
        free(written);
        start = now();
        icalcomponent_free(calendar);
        freeTimes[round] = now() - start;
    }
    const double firstParse = parseTimes[0], firstWrite = writeTimes[0], firstFree = freeTimes[0];
    printf("parse_seconds=%.6f write_seconds=%.6f first_parse_seconds=%.6f "
           "first_write_seconds=%.6f input_bytes=%zu output_bytes=%zu parse_peak_kib=%ld "
           "peak_kib=%ld free_seconds=%.6f first_free_seconds=%.6f\n",
           medianOfOthers(parseTimes, repeats), medianOfOthers(writeTimes, repeats), firstParse,
           firstWrite, inputBytes, outputBytes, parsePeak, peakResidentKiB(),
           medianOfOthers(freeTimes, repeats), firstFree);
    free(parseTimes);
    free(writeTimes);
    free(freeTimes);
    free(text);
    return 0;
}
