/* libical's side of bench/compare: the same protocol as morvik_driver, with
 * icalparser_parse_string, icalcomponent_as_ical_string_r and icalcomponent_free.
 *
 *   libical_driver FILE [REPEATS]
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

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: libical_driver FILE [REPEATS]\n");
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
