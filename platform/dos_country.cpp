// DOS country data (function 38h) from the host's locale: the locale's
// territory picks the country's DOS settings from a table.
#include <cstdlib>

#include "platform/cpu.h"
#include "platform/dos.h"

namespace pc::dos {
namespace {

// Turns a locale name into a filled CountryInfo. GetCountryInfo picks the locale from the
// environment and passes it to CountryInfoFor, which cuts out language and territory, finds a
// CountryRow by territory and has FromRow copy it. The rows are constants and nothing is cached,
// so a changed environment variable shows in the next call.
struct CountryRow {
  const char* territories;  // ISO 3166 codes, blank separated
  uint16_t code;
  uint16_t date_format;     // 0 M D Y, 1 D M Y, 2 Y M D
  const char* currency;     // code page 437
  char thousands, decimal, date_sep, time_sep;
  uint8_t currency_format;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t currency_digits;
  bool clock24;
};

// The United States must stay first: CountryInfoFor falls back to row 0. The search stops at the
// first row that lists a territory, so each code belongs in one row only.
constexpr CountryRow kCountries[] = {
    {"US", 1, 0, "$", ',', '.', '-', ':', 0, 2, false},
    {"MX AR CL CO PE VE EC UY PY BO CR GT HN NI PA SV DO CU", 3, 1, "$", ',', '.', '/', ':', 0, 2, false},
    {"NL", 31, 1, "EUR", '.', ',', '-', ':', 2, 2, true},
    {"BE", 32, 1, "EUR", '.', ',', '/', ':', 2, 2, true},
    {"FR LU MC", 33, 1, "EUR", ' ', ',', '/', ':', 3, 2, true},
    {"ES", 34, 1, "EUR", '.', ',', '/', ':', 3, 2, true},
    {"IT SM", 39, 1, "EUR", '.', ',', '/', '.', 2, 2, true},
    {"CH LI", 41, 1, "Fr.", '\'', '.', '.', ':', 2, 2, true},
    {"AT", 43, 1, "EUR", '.', ',', '.', ':', 2, 2, true},
    {"GB", 44, 1, "\x9C", ',', '.', '/', ':', 0, 2, true},
    {"DK", 45, 1, "kr", '.', ',', '-', '.', 2, 2, true},
    {"SE", 46, 2, "kr", ' ', ',', '-', '.', 3, 2, true},
    {"NO", 47, 1, "kr", '.', ',', '.', '.', 2, 2, true},
    {"PL", 48, 2, "zl", '.', ',', '-', ':', 3, 2, true},
    {"DE", 49, 1, "EUR", '.', ',', '.', ':', 3, 2, true},
    {"BR", 55, 1, "R$", '.', ',', '/', ':', 2, 2, true},
    {"AU", 61, 1, "$", ',', '.', '/', ':', 0, 2, false},
    {"NZ", 64, 1, "$", ',', '.', '/', ':', 0, 2, false},
    {"JP", 81, 2, "\x9D", ',', '.', '-', ':', 0, 0, true},
    {"PT", 351, 1, "EUR", '.', ',', '-', ':', 3, 2, true},
    {"IE", 353, 1, "EUR", ',', '.', '/', ':', 0, 2, true},
    {"FI", 358, 1, "EUR", ' ', ',', '.', '.', 3, 2, true},
};
// Picked by language and territory together, which the table cannot express. No row lists CA, so
// "en_CA" gets the United States settings.
constexpr CountryRow kCanadaFrench = {"", 2, 2, "$", ' ', ',', '-', ':', 3, 2, true};

// Compares whole words, so a part of a code does not match. For "LU" in "FR LU MC" the first pass
// compares "FR", drops three characters and then finds "LU". The last word has no blank after it,
// and substr with npos takes all that is left.
bool ListHas(const char* list, std::string_view code) {
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    if (rest.substr(0, blank) == code) return true;
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return false;
}

CountryInfo FromRow(const CountryRow& row) {
  CountryInfo info;
  info.code = row.code;
  info.date_format = row.date_format;
  info.currency = row.currency;
  info.thousands = row.thousands;
  info.decimal = row.decimal;
  info.date_sep = row.date_sep;
  info.time_sep = row.time_sep;
  info.currency_format = row.currency_format;
  info.currency_digits = row.currency_digits;
  info.time_format = row.clock24 ? 1 : 0;
  return info;
}

}  // namespace

CountryInfo CountryInfoFor(std::string_view locale) {
  // language[_TERRITORY][.codeset][@modifier]
  const size_t cut = locale.find_first_of(".@");
  // "de_DE@euro" is cut at 5 to "de_DE"; the underscore at 2 then gives language "de" and
  // territory "DE", code 49. Without "." or "@" the cut is npos and the whole name stays.
  const std::string_view name = locale.substr(0, cut);
  const size_t underscore = name.find('_');
  const std::string_view language = name.substr(0, underscore);
  const std::string_view territory =
      underscore == std::string_view::npos ? std::string_view{} : name.substr(underscore + 1);
  if (territory == "CA" && language == "fr") return FromRow(kCanadaFrench);
  for (const auto& row : kCountries) {
    if (!territory.empty() && ListHas(row.territories, territory)) return FromRow(row);
  }
  return FromRow(kCountries[0]);
}

void GetCountryInfo(CountryInfo& info) {
  InterruptWindow();
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    // A variable that is set but empty counts as unset, so the next one is tried.
    if (value != nullptr && *value != '\0') {
      info = CountryInfoFor(value);
      return;
    }
  }
  info = CountryInfoFor("");
}

}  // namespace pc::dos
