// Helpers shared by the date, number and component tests: UTC dates made from their fields, and
// locales with a decimal comma, to show that no text of the library depends on the locale.
#pragma once

#include <morvik/morvik.hpp>

#include <chrono>
#include <clocale>
#include <gtest/gtest.h>
#include <locale>
#include <string>

namespace morvik_test {

inline LXDate utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, double s = 0) {
    using namespace std::chrono;
    return LXDate{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{min} +
           duration<double>{s};
}

// A numeric punctuation with a decimal comma and a dot grouping by threes. Made with one
// reference of its own, so that no locale that holds it ever deletes it.
struct CommaPunctuation : std::numpunct<char> {
    CommaPunctuation() : std::numpunct<char>(1) {}
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Makes the C++ global locale one with a decimal comma.
inline void useCommaCppLocale() {
    static CommaPunctuation punctuation;
    std::locale::global(std::locale(std::locale::classic(), &punctuation));
}

// Makes the C locale and the C++ global locale an installed locale with a decimal comma; its
// name, or nullptr when none is installed.
inline const char* useCommaCLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            std::locale::global(std::locale(name));
            return name;
        }
    return nullptr;
}

// Restores the C and C++ locales after each test.
class LocaleGuard {
public:
    LocaleGuard() : savedC_(std::setlocale(LC_ALL, nullptr)) {}
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    ~LocaleGuard() {
        std::locale::global(savedCpp_);
        std::setlocale(LC_ALL, savedC_.c_str());
    }

private:
    std::locale savedCpp_;
    std::string savedC_;
};

} // namespace morvik_test
