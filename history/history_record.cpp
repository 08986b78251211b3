/*
 * Turns history records into single JSON lines and back, spells the command and outcome enums,
 * formats UTC times and makes SHA-256 digests. toJsonLine writes each field under the shared key
 * names and leaves optional fields out while they hold their empty value. fromJsonLine reverses
 * this: it refuses a line whose time, command, outcome or device number is missing or malformed,
 * and fills any other missing field with its default. The name functions serve both directions,
 * because byName finds an enum value by searching these tables for the name they give.
 */
#include "history_record.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdio>

namespace quorlane {

using namespace std::chrono;

namespace {

// These tables must list every enum value, because the reader finds values only here; a value
// missing from them could be written out but never read back.
constexpr RecordOutcome kOutcomes[] = {RecordOutcome::Acknowledged, RecordOutcome::Sent, RecordOutcome::Cancelled,
                                       RecordOutcome::Failed, RecordOutcome::Started};
constexpr RecordCommand kCommands[] = {RecordCommand::Send, RecordCommand::Sync, RecordCommand::Format,
                                       RecordCommand::Upkeep};

// The value of `all` whose name is `text`, or nothing.
template <class Enum, std::size_t N>
std::optional<Enum> byName(const std::string& text, const Enum (&all)[N], const char* (*name)(Enum)) {
    // This is a linear search, and the first value whose name matches wins, so each name must be
    // distinct.
    for (Enum value : all)
        if (text == name(value)) return value;
    return std::nullopt;
}

// The keys of a record's JSON line, for the writer and the reader alike.
namespace field {
constexpr QLatin1StringView kTime("time");
constexpr QLatin1StringView kSettings("settings");
constexpr QLatin1StringView kPort("port");
constexpr QLatin1StringView kDevice("device");
constexpr QLatin1StringView kCommand("command");
constexpr QLatin1StringView kOrigin("origin");
constexpr QLatin1StringView kOutcome("outcome");
constexpr QLatin1StringView kWhy("why");
constexpr QLatin1StringView kAcknowledged("acknowledged");
constexpr QLatin1StringView kMessages("messages");
constexpr QLatin1StringView kDigest("digest");
constexpr QLatin1StringView kFirstYear("firstYear");
constexpr QLatin1StringView kSlots("slots");
constexpr QLatin1StringView kTimeSet("timeSet");
constexpr QLatin1StringView kRealTime("realTime");
constexpr QLatin1StringView kMemoryLocked("memoryLocked");
constexpr QLatin1StringView kRealTimeWhy("realTimeWhy");
constexpr QLatin1StringView kHostClock("hostClock");
constexpr QLatin1StringView kHostClockMaxError("hostClockMaxErrorUs");
constexpr QLatin1StringView kTzdata("tzdata");
constexpr QLatin1StringView kNothingSent("nothingSent");
}  // namespace field

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// "YYYY-MM-DDTHH:MM:SS.mmmZ", or the same without the milliseconds.
std::optional<SysMillis> parseUtc(const std::string& s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0, used = 0;
    // Only two lengths pass: 24 characters with milliseconds ("2026-12-13T20:04:30.125Z") and 20
    // without ("2026-12-13T20:04:30Z").
    const bool withMillis = s.size() == 24;
    if (!withMillis && s.size() != 20) return std::nullopt;
    const int fields = withMillis ? std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &y, &mo, &d, &h, &mi, &sec, &ms, &used)
                                  : std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &sec, &used);
    // The field count refuses partial matches. %n stores the number of characters consumed and is
    // not counted among the fields, so requiring it to equal the length refuses trailing text.
    if (fields != (withMillis ? 7 : 6) || used != int(s.size())) return std::nullopt;
    const year_month_day date{year{y}, month(unsigned(mo)), day(unsigned(d))};
    // date.ok() refuses dates such as 30 February. A second of 60 is allowed, and it is added like
    // any other, so "23:59:60" becomes 00:00:00 of the next day.
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60 || ms < 0) return std::nullopt;
    // The result is the day's midnight plus each part, kept in milliseconds.
    return SysMillis{sys_days{date}} + hours{h} + minutes{mi} + seconds{sec} + milliseconds{ms};
}

std::string formatUtcSeconds(sys_seconds time) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    // floor rounds down even before 1970, so time - day always lies within 0 to 86399 seconds.
    const hh_mm_ss<seconds> clock{time - day};
    char out[32];
    // The fixed widths give the 20-character form that parseUtc accepts without milliseconds, as
    // long as the year has four digits.
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return out;
}

}  // namespace

const char* recordOutcomeName(RecordOutcome outcome) {
    switch (outcome) {
    case RecordOutcome::Acknowledged: return "acknowledged";
    case RecordOutcome::Sent: return "sent";
    case RecordOutcome::Cancelled: return "cancelled";
    case RecordOutcome::Failed: return "failed";
    case RecordOutcome::Started: return "started";
    }
    // Reached only for a value outside the named ones, such as one cast from an integer; such a
    // value is spelled as a failure.
    return "failed";
}

const char* recordCommandName(RecordCommand command) {
    switch (command) {
    case RecordCommand::Send: return "send";
    case RecordCommand::Sync: return "sync";
    case RecordCommand::Format: return "format";
    case RecordCommand::Upkeep: return "upkeep";
    }
    // Reached only for a value outside the named ones; such a value is spelled as a Send.
    return "send";
}

std::string formatUtcMillis(SysMillis time) {
    // floor, not truncation, keeps the fraction within 0 to 999 ms for times before 1970 as well.
    const sys_seconds whole = floor<seconds>(time);
    std::string out = formatUtcSeconds(whole);
    char fraction[8];
    // For example, 125 ms gives ".125" and 7 ms gives ".007".
    std::snprintf(fraction, sizeof fraction, ".%03d", int((time - whole).count()));
    // Inserting before the final 'Z' turns "...:30Z" into "...:30.125Z", which is 24 characters.
    return out.insert(out.size() - 1, fraction);
}

std::string bytesDigest(std::string_view bytes) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
    // toHex gives 64 lowercase digits, so the whole digest is 71 characters.
    return "sha256:" + hash.toHex().toStdString();
}

// Offset 7 skips "sha256:", and the 16 characters kept are the first 8 bytes of the hash.
std::string slotDigest(std::string_view bytes) { return bytesDigest(bytes).substr(7, 16); }

// Format and Upkeep leave nothing to copy. Every summary field outside the chosen ones keeps its
// earlier value.
void keepOutcomeOf(HistoryRecord& summary, const HistoryRecord& command) {
    switch (command.command) {
        case RecordCommand::Send:
            summary.acknowledged = command.acknowledged;
            summary.messages = command.messages;
            summary.digest = command.digest;
            summary.firstYear = command.firstYear;
            break;
        case RecordCommand::Sync: summary.timeSet = command.timeSet; break;
        case RecordCommand::Format:
        case RecordCommand::Upkeep: break;
    }
}

std::string toJsonLine(const HistoryRecord& r) {
    using namespace field;
    QJsonObject o;
    o[kTime] = text(formatUtcMillis(r.time));
    o[kSettings] = text(r.clock.settings);
    o[kPort] = text(r.clock.port);
    // The device is written as a JSON number; fromJsonLine refuses a line whose device is anything
    // else.
    o[kDevice] = r.clock.device;
    o[kCommand] = recordCommandName(r.command);
    o[kOrigin] = text(r.origin);
    o[kOutcome] = recordOutcomeName(r.outcome);
    o[kWhy] = text(r.why);
    o[kAcknowledged] = r.acknowledged;
    o[kMessages] = r.messages;
    o[kDigest] = text(r.digest);
    // Each optional field is left out while it holds its empty value (0, an empty list, unset or
    // false). The reader maps a missing key back to that same value, so a write followed by a read
    // keeps it.
    if (r.firstYear != 0) o[kFirstYear] = r.firstYear;
    if (!r.slotDigests.empty()) {
        QJsonArray list;
        for (const std::string& slot : r.slotDigests) list.append(text(slot));
        o[kSlots] = list;
    }
    if (r.timeSet) o[kTimeSet] = text(formatUtcSeconds(*r.timeSet));
    if (r.realTime) o[kRealTime] = *r.realTime;
    if (r.memoryLocked) o[kMemoryLocked] = *r.memoryLocked;
    if (!r.realTimeWhy.empty()) o[kRealTimeWhy] = text(r.realTimeWhy);
    // hostClock and tzdata are always written; the reader supplies "unknown" only when a line
    // lacks them.
    o[kHostClock] = text(r.hostClock);
    if (r.hostClockMaxError) o[kHostClockMaxError] = qint64(r.hostClockMaxError->count());
    o[kTzdata] = text(r.tzdata);
    if (r.nothingSent) o[kNothingSent] = true;
    // Compact output has no line breaks, and QJsonDocument escapes newlines inside strings, so
    // each record stays on one line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<HistoryRecord> fromJsonLine(std::string_view line) {
    using namespace field;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &error);
    // A line that does not parse, or whose top level is an array or a scalar (for instance a line
    // torn by a crash), is not a record.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    HistoryRecord r;
    // A missing or non-string time becomes an empty string, which parseUtc refuses.
    const std::optional<SysMillis> time = parseUtc(utf8(o[kTime].toString()));
    if (!time) return std::nullopt;
    r.time = *time;
    const std::optional<RecordCommand> command = byName(utf8(o[kCommand].toString()), kCommands, recordCommandName);
    if (!command || !o[kDevice].isDouble()) return std::nullopt;
    r.command = *command;
    const std::optional<RecordOutcome> outcome = byName(utf8(o[kOutcome].toString()), kOutcomes, recordOutcomeName);
    if (!outcome) return std::nullopt;
    r.outcome = *outcome;
    r.clock = {utf8(o[kSettings].toString()), utf8(o[kPort].toString()), o[kDevice].toInt()};
    r.origin = utf8(o[kOrigin].toString());
    r.why = utf8(o[kWhy].toString());
    r.acknowledged = o[kAcknowledged].toInt();
    r.messages = o[kMessages].toInt();
    r.digest = utf8(o[kDigest].toString());
    r.firstYear = o[kFirstYear].toInt();
    // A missing or non-array "slots" gives an empty list. A non-string entry becomes "", which
    // reads the same as a slot not held.
    for (const QJsonValue& slot : o[kSlots].toArray()) r.slotDigests.push_back(utf8(slot.toString()));
    // A timeSet that is present but malformed refuses the whole line rather than dropping the
    // field; floor then discards the milliseconds parseUtc allows.
    if (o.contains(kTimeSet)) {
        const std::optional<SysMillis> set = parseUtc(utf8(o[kTimeSet].toString()));
        if (!set) return std::nullopt;
        r.timeSet = floor<seconds>(*set);
    }
    // These fields count only when they are JSON booleans; otherwise they stay unset, as in older
    // records.
    if (o[kRealTime].isBool()) r.realTime = o[kRealTime].toBool();
    if (o[kMemoryLocked].isBool()) r.memoryLocked = o[kMemoryLocked].toBool();
    r.realTimeWhy = utf8(o[kRealTimeWhy].toString());
    // toString("unknown") gives the default when the key is missing or does not hold a string.
    r.hostClock = utf8(o[kHostClock].toString("unknown"));
    // The value is read as a double and cut toward zero to whole microseconds.
    if (o[kHostClockMaxError].isDouble()) r.hostClockMaxError = microseconds{qint64(o[kHostClockMaxError].toDouble())};
    r.tzdata = utf8(o[kTzdata].toString("unknown"));
    r.nothingSent = o[kNothingSent].toBool(false);
    return r;
}

}  // namespace quorlane
