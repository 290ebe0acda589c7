// Writes a generated calendar to a file.
//
//   morvik_generate MIB FILE             a realistic calendar of at least MIB mebibytes
//   morvik_generate --nested DEPTH FILE  DEPTH nested components inside one VCALENDAR
#include "generate_calendar.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
    const bool nested = argc == 4 && std::strcmp(argv[1], "--nested") == 0;
    if (argc != 3 && !nested) {
        std::fprintf(stderr, "usage: morvik_generate MIB FILE | morvik_generate --nested DEPTH "
                             "FILE\n");
        return 2;
    }
    const char* amount = argv[nested ? 2 : 1];
    const char* path = argv[nested ? 3 : 2];
    const auto count = std::strtoull(amount, nullptr, 10);
    if (count == 0) {
        std::fprintf(stderr, "morvik_generate: not a positive number: %s\n", amount);
        return 2;
    }
    const std::string text = nested ? morvik_bench::generateNestedCalendar(count)
                                    : morvik_bench::generateCalendar(count << 20);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "morvik_generate: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
