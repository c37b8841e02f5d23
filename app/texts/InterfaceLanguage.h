#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>

// The languages the interface speaks, numbered as the store keeps them.
enum class InterfaceLanguage : qint32 { English = 0, Russian = 1 };

// Every language, in the order of their numbers: a text holds its forms in this order.
inline constexpr std::array InterfaceLanguages{InterfaceLanguage::English, InterfaceLanguage::Russian};
static_assert(
    [] {
        for (std::size_t i = 0; i < InterfaceLanguages.size(); ++i)
            if (static_cast<std::size_t>(InterfaceLanguages[i]) != i)
                return false;
        return true;
    }(),
    "the languages are listed in the order of their numbers");

constexpr std::size_t indexOf(InterfaceLanguage language)
{
    return static_cast<std::size_t>(language);
}

// The signed 32-bit number the store keeps for a language: 0 English, 1 Russian.
constexpr qint32 storedLanguageNumber(InterfaceLanguage language)
{
    return static_cast<qint32>(language);
}

// The language a stored number names; a number that names none loads as English.
constexpr InterfaceLanguage languageOfStoredNumber(qint32 number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= InterfaceLanguages.size())
        return InterfaceLanguage::English;
    return InterfaceLanguages[static_cast<std::size_t>(number)];
}

// One form of something for each language (a text, where a menu item's access letter
// stands), indexed by the language. It is built from exactly one form per language, in
// the order of InterfaceLanguages, so that a language added there fails the build of
// every table still without its form.
template <typename T> class PerLanguage {
public:
    template <typename... Forms> constexpr PerLanguage(const Forms&... forms) : forms_{forms...}
    {
        static_assert(sizeof...(Forms) == InterfaceLanguages.size(), "one form for every interface language");
    }

    constexpr const T& operator[](InterfaceLanguage language) const { return forms_[indexOf(language)]; }

private:
    std::array<T, InterfaceLanguages.size()> forms_;
};
