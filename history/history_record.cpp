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

constexpr RecordOutcome kOutcomes[] = {RecordOutcome::Acknowledged, RecordOutcome::Sent, RecordOutcome::Cancelled,
                                       RecordOutcome::Failed, RecordOutcome::Started};

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// "YYYY-MM-DDTHH:MM:SS.mmmZ", or the same without the milliseconds.
std::optional<SysMillis> parseUtc(const std::string& s) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0, used = 0;
    const bool withMillis = s.size() == 24;
    if (!withMillis && s.size() != 20) return std::nullopt;
    const int fields = withMillis ? std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &y, &mo, &d, &h, &mi, &sec, &ms, &used)
                                  : std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &sec, &used);
    if (fields != (withMillis ? 7 : 6) || used != int(s.size())) return std::nullopt;
    const year_month_day date{year{y}, month(unsigned(mo)), day(unsigned(d))};
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60 || ms < 0) return std::nullopt;
    return SysMillis{sys_days{date}} + hours{h} + minutes{mi} + seconds{sec} + milliseconds{ms};
}

std::string formatUtcSeconds(sys_seconds time) {
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{time - day};
    char out[32];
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
    return "failed";
}

std::string formatUtcMillis(SysMillis time) {
    const sys_seconds whole = floor<seconds>(time);
    std::string out = formatUtcSeconds(whole);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", int((time - whole).count()));
    return out.insert(out.size() - 1, fraction);
}

std::string bytesDigest(std::string_view bytes) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256);
    return "sha256:" + hash.toHex().toStdString();
}

std::string slotDigest(std::string_view bytes) { return bytesDigest(bytes).substr(7, 16); }

std::string toJsonLine(const HistoryRecord& r) {
    QJsonObject o;
    o["time"] = text(formatUtcMillis(r.time));
    o["settings"] = text(r.clock.settings);
    o["port"] = text(r.clock.port);
    o["device"] = r.clock.device;
    o["command"] = text(r.command);
    o["origin"] = text(r.origin);
    o["outcome"] = recordOutcomeName(r.outcome);
    o["why"] = text(r.why);
    o["acknowledged"] = r.acknowledged;
    o["messages"] = r.messages;
    o["digest"] = text(r.digest);
    if (r.firstYear != 0) o["firstYear"] = r.firstYear;
    if (!r.slotDigests.empty()) {
        QJsonArray list;
        for (const std::string& slot : r.slotDigests) list.append(text(slot));
        o["slots"] = list;
    }
    if (r.timeSet) o["timeSet"] = text(formatUtcSeconds(*r.timeSet));
    if (r.realTime) o["realTime"] = *r.realTime;
    if (r.memoryLocked) o["memoryLocked"] = *r.memoryLocked;
    if (!r.realTimeWhy.empty()) o["realTimeWhy"] = text(r.realTimeWhy);
    o["hostClock"] = text(r.hostClock);
    if (r.hostClockMaxError) o["hostClockMaxErrorUs"] = qint64(r.hostClockMaxError->count());
    o["tzdata"] = text(r.tzdata);
    if (r.nothingSent) o["nothingSent"] = true;
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<HistoryRecord> fromJsonLine(std::string_view line) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    HistoryRecord r;
    const std::optional<SysMillis> time = parseUtc(utf8(o["time"].toString()));
    if (!time) return std::nullopt;
    r.time = *time;
    r.command = utf8(o["command"].toString());
    if (r.command.empty() || !o["device"].isDouble()) return std::nullopt;
    const std::string outcome = utf8(o["outcome"].toString());
    bool known = false;
    for (RecordOutcome candidate : kOutcomes)
        if (outcome == recordOutcomeName(candidate)) r.outcome = candidate, known = true;
    if (!known) return std::nullopt;
    r.clock = {utf8(o["settings"].toString()), utf8(o["port"].toString()), o["device"].toInt()};
    r.origin = utf8(o["origin"].toString());
    r.why = utf8(o["why"].toString());
    r.acknowledged = o["acknowledged"].toInt();
    r.messages = o["messages"].toInt();
    r.digest = utf8(o["digest"].toString());
    r.firstYear = o["firstYear"].toInt();
    for (const QJsonValue& slot : o["slots"].toArray()) r.slotDigests.push_back(utf8(slot.toString()));
    if (o.contains("timeSet")) {
        const std::optional<SysMillis> set = parseUtc(utf8(o["timeSet"].toString()));
        if (!set) return std::nullopt;
        r.timeSet = floor<seconds>(*set);
    }
    if (o["realTime"].isBool()) r.realTime = o["realTime"].toBool();
    if (o["memoryLocked"].isBool()) r.memoryLocked = o["memoryLocked"].toBool();
    r.realTimeWhy = utf8(o["realTimeWhy"].toString());
    r.hostClock = utf8(o["hostClock"].toString("unknown"));
    if (o["hostClockMaxErrorUs"].isDouble()) r.hostClockMaxError = microseconds{qint64(o["hostClockMaxErrorUs"].toDouble())};
    r.tzdata = utf8(o["tzdata"].toString("unknown"));
    r.nothingSent = o["nothingSent"].toBool(false);
    return r;
}

}  // namespace quorlane
