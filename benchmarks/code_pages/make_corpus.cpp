// Writes the corpus the code page benchmark reads: real place names in the
// languages of each Windows code page, one a line as
//   CODE-PAGE <tab> LANGUAGE <tab> SOURCE <tab> NAME
// Sources: "tz", the exemplar cities ICU gives for time zones in that
// language; "iso", subdivision names (provinces, districts, many of them
// towns) from the ISO 3166-2 list of Debian's iso-codes package, for
// countries whose languages are written in Latin letters. Only names that
// hold a letter beyond ASCII (ASCII names read the same in every code page)
// and that the code page can hold are kept; a name holding "," (no city name
// may) or "/" (two names) is dropped.
// "gweather", place names (cities, regions) as translated into that language
// for Debian's libgweather-4-common (its libgweather-4.0-locations.mo), where
// the translation differs from the English name.
// At most 500 names a code page are kept, drawn alike from all sources.
//
//   make_corpus [ISO-3166-2-JSON [LOCALE-FOLDER]] > corpus.tsv

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "code_page_guess.h"
#include "message_catalogue.h"
#include "text_codec.h"

namespace {

using quorlane::TextCodec;
using quorlane::code_pages::gettextLanguage;
using quorlane::code_pages::translations;

// The countries whose subdivision names are written in each code page.
const std::map<int, std::map<std::string, std::string>>& subdivisionCountries() {
    static const std::map<int, std::map<std::string, std::string>> countries = {
        {1250, {{"CZ", "cs"}, {"SK", "sk"}, {"PL", "pl"}, {"HU", "hu"}, {"SI", "sl"}, {"HR", "hr"}, {"RO", "ro"},
                {"AL", "sq"}, {"BA", "bs"}}},
        {1252, {{"DE", "de"}, {"AT", "de"}, {"FR", "fr"}, {"ES", "es"}, {"PT", "pt"}, {"IT", "it"}, {"SE", "sv"},
                {"DK", "da"}, {"NO", "nb"}, {"FI", "fi"}, {"IS", "is"}}},
        {1254, {{"TR", "tr"}}},
        {1257, {{"LT", "lt"}, {"LV", "lv"}, {"EE", "et"}}},
        {1258, {{"VN", "vi"}}},
    };
    return countries;
}

bool keep(const std::string& name, int codePage) {
    if (name.empty() || quorlane::isAscii(name) || name.find_first_of(",/\r\n") != std::string::npos) return false;
    if (name.front() == ' ' || name.back() == ' ' || name.find(']') != std::string::npos) return false;
    const auto codec = TextCodec::forCodePage(codePage);
    const std::optional<std::string> bytes = codec->encode(name);
    return bytes && codec->decode(*bytes) == name;
}

}  // namespace

int main(int argc, char** argv) {
    const char* isoPath = argc > 1 ? argv[1] : "/usr/share/iso-codes/json/iso_3166-2.json";
    const std::string localeFolder = argc > 2 ? argv[2] : "/usr/share/locale";
    std::vector<std::tuple<int, std::string, std::string, std::string>> lines;
    std::set<std::pair<int, std::string>> seen;  // a name once per code page
    const auto add = [&](int page, const std::string& language, const char* source, const std::string& name) {
        if (keep(name, page) && seen.emplace(page, name).second) lines.emplace_back(page, language, source, name);
    };

    for (const quorlane::CodePageLanguages& page : quorlane::codePageLanguages()) {
        for (const auto& [language, weight] : page.languages) {
            UErrorCode error = U_ZERO_ERROR;
            std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icu::Locale(language.c_str()), error));
            std::unique_ptr<icu::StringEnumeration> zones(
                icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, error));
            if (U_FAILURE(error)) continue;
            while (const icu::UnicodeString* zone = zones->snext(error)) {
                icu::UnicodeString city;
                names->getExemplarLocationName(*zone, city);
                std::string text;
                city.toUTF8String(text);
                add(page.codePage, language, "tz", text);
            }
            const std::string catalogue =
                localeFolder + "/" + gettextLanguage(language) + "/LC_MESSAGES/libgweather-4.0-locations.mo";
            for (const auto& [english, translated] : translations(catalogue))
                if (!english.empty() && translated != english) add(page.codePage, language, "gweather", translated);
        }
    }

    QFile iso(QString::fromLocal8Bit(isoPath));
    if (!iso.open(QIODevice::ReadOnly)) {
        std::cerr << "make_corpus: cannot read " << isoPath << "\n";
        return 1;
    }
    const QJsonArray subdivisions = QJsonDocument::fromJson(iso.readAll()).object().value("3166-2").toArray();
    for (const auto& [page, countries] : subdivisionCountries()) {
        for (const QJsonValue& entry : subdivisions) {
            const QString code = entry.toObject().value("code").toString();
            const auto country = countries.find(code.left(2).toStdString());
            if (country == countries.end()) continue;
            add(page, country->second, "iso", entry.toObject().value("name").toString().toStdString());
        }
    }

    // At most 500 a code page, drawn alike from all.
    std::map<int, std::vector<std::tuple<int, std::string, std::string, std::string>>> byPage;
    for (auto& line : lines) byPage[std::get<0>(line)].push_back(std::move(line));
    std::set<std::tuple<int, std::string, std::string, std::string>> kept;
    for (auto& [page, pageLines] : byPage) {
        std::mt19937 random{unsigned(page)};
        std::shuffle(pageLines.begin(), pageLines.end(), random);
        if (pageLines.size() > 500) pageLines.resize(500);
        kept.insert(pageLines.begin(), pageLines.end());
    }
    for (const auto& [page, language, source, name] : kept)
        std::cout << page << '\t' << language << '\t' << source << '\t' << name << '\n';
    return 0;
}
