#pragma once
// Installs a global C++ locale that writes and reads numbers with a decimal
// comma and dot grouping, so code that forgets the classic locale shows it.

#include <locale>
#include <string>

class GlobalLocaleGuard {
public:
    GlobalLocaleGuard() : m_previous(std::locale::global(std::locale(std::locale::classic(), new Punct))) {}
    ~GlobalLocaleGuard() { std::locale::global(m_previous); }
    GlobalLocaleGuard(const GlobalLocaleGuard&) = delete;
    GlobalLocaleGuard& operator=(const GlobalLocaleGuard&) = delete;

private:
    template <class Char>
    struct PunctOf : std::numpunct<Char> {
        Char do_decimal_point() const override { return Char(','); }
        Char do_thousands_sep() const override { return Char('.'); }
        std::string do_grouping() const override { return "\3"; }
    };
    struct Punct : PunctOf<char> {};

    std::locale m_previous;
};
