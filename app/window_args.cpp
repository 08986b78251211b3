/*
 * Parses the window program's arguments into a WindowArgs and builds its help text. Both
 * parseWindowArgs overloads turn their arguments into byte strings and pass them to parseBytes.
 * parseBytes matches option names on a decoded copy but takes the settings path from the raw
 * bytes. printWindowHelp parses the running application's arguments, so the help names the
 * settings file and code page those arguments would select.
 */
#include "window_args.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <ostream>
#include <vector>

#include "settings_location.h"
#include "text_codec.h"

namespace quorlane {

namespace {

// Only the first error is kept, and parsing goes on after it, so a later --help or option still
// takes effect.
WindowArgs parseBytes(const std::vector<std::string>& bytes) {
    QStringList args;
    for (const std::string& arg : bytes) args << QFile::decodeName(QByteArray::fromStdString(arg));
    WindowArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            parsed.help = true;
        } else if (a == QLatin1String("--settings") && i + 1 < args.size()) {
            // Both lists have one element per argument, so the indexes agree. Taking the path from
            // the undecoded bytes finds a file whose name does not decode in the locale's
            // encoding.
            parsed.settings = std::filesystem::path(bytes[std::size_t(++i)]);
        } else if (a == QLatin1String("--codepage") && i + 1 < args.size()) {
            const std::string text = args[++i].toStdString();
            parsed.codePage = codePageArgument(text);
            // A code page of 0 marks a rejected number. Its problem is recorded only when no
            // earlier error exists.
            if (parsed.codePage == 0 && parsed.error.empty()) parsed.error = codePageArgumentProblem(text);
        } else if (parsed.error.empty()) {
            // A trailing --settings or --codepage with no value lands here, because the i + 1
            // check failed.
            parsed.error = a == QLatin1String("--settings")   ? "--settings needs a FILE"
                           : a == QLatin1String("--codepage") ? "--codepage needs a number"
                                                              : "unknown argument '" + a.toStdString() + "'";
        }
    }
    return parsed;
}

}  // namespace

WindowArgs parseWindowArgs(const QStringList& args) {
    std::vector<std::string> bytes;
    // The strings are converted to filesystem-encoded bytes, so both overloads share one parser.
    for (const QString& arg : args) bytes.push_back(toFilesystemPath(arg).string());
    return parseBytes(bytes);
}

// argv[0], the program name, is skipped.
WindowArgs parseWindowArgs(int argc, char** argv) { return parseBytes(std::vector<std::string>(argv + 1, argv + argc)); }

// Uses plain strcmp on argv and needs no Qt object.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

std::string windowHelp(const SettingsLocation& inUse, int codePage) {
    return "Usage: quorlane [--settings FILE] [--codepage N]\n"
           "\n"
           "Opens the Quorlane window: keep the list of cities with their time adjustment and\n"
           "daylight-saving rules, choose which of them the multi-city clock shows, and send\n"
           "the clock their daylight-saving dates, the time and the 12/24-hour format over a\n"
           "serial port. quorlane-cli does the same work without a window.\n"
           "\n"
           "Options:\n"
           "  --settings FILE  use FILE as the settings file; when it does not exist yet, it is\n"
           "                   created on the first change (its folder must exist)\n"
           "  --codepage N     read the settings file in Windows code page N (874, 1250 to\n"
           "                   1258, 932, 936, 949, 950, or 65001 for UTF-8), whatever the\n"
           "                   file names or its bytes suggest; the window's Encoding button\n"
           "                   stores such a choice in the file instead\n"
           "  -h, --help       show this help and exit\n"
           "Qt's own options, such as -platform offscreen, are accepted too.\n"
           "\n" +
           settingsHelpText(inUse, codePage);
}

int printWindowHelp(std::ostream& out) {
    // mid(1) drops the program name, as parseWindowArgs expects.
    const WindowArgs args = parseWindowArgs(QCoreApplication::arguments().mid(1));
    out << windowHelp(chooseSettingsFile(args.settings, SettingsPlaces::ofThisProgram()), args.codePage);
    return 0;
}

}  // namespace quorlane
