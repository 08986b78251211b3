// The city-record readers, rule evaluation and the message builders on
// arbitrary stored texts and numbers: nothing crashes or reads out of range,
// every evaluated year entry is 16 digits, and every message has its fixed
// length, is printable ASCII and ends in CR LF.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "city_record.h"
#include "comma_list.h"
#include "dst_rule.h"
#include "messages.h"

using namespace quorlane;

namespace {

// Prints the offending text and aborts, so the fuzzer keeps the input that caused it as a crash.
void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "fuzz_record: %s: \"%s\"\n", what, text.c_str());
    std::abort();
}

// Length is checked first, so the CR LF test and the printable scan that stops before the last two
// bytes only run on a message of exactly `length` bytes; for a length of 10 the scan covers bytes
// 0 to 7.
void checkMessage(const std::string& message, std::size_t length, const char* name) {
    if (message.size() != length) fail(name, message);
    if (message.compare(length - 2, 2, "\r\n") != 0) fail("no CR LF at the end", message);
    for (std::size_t i = 0; i + 2 < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(message[i]);
        if (c < 0x20 || c > 0x7e) fail("not printable ASCII", message);
    }
}

// An empty text counts as all digits, so callers also check the size.
bool allDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Results are discarded: the readers must only survive any text. The one value checked is a
// 17-digit rule, which the editor reader must format back unchanged.
void fuzzRecordReaders(const std::string& attr, const std::string& rule, const std::string& entry) {
    const Attr a = Attr::parse(attr);
    (void)a.format();
    const Rule r = Rule::parse(rule);
    const Rule editor = Rule::parseForEditor(rule);
    (void)r.format();
    (void)editor.format();
    // A rule read field by field writes back to itself when it is a well-formed Rule.
    if (rule.size() == 17 && allDigits(rule) && Rule::parseForEditor(rule).format() != rule)
        fail("a well-formed Rule does not write back unchanged", rule);
    (void)YearEntry::parse(entry).format();
    (void)cityNameProblem(attr);
}

// The year is any int, negatives and extremes included. The 16-digit entry is parsed back, and
// each month must be 1 to 12 and each day 1 to 31.
void fuzzRule(const std::string& rule, int year) {
    const std::string entry = evaluateRule(rule, year);
    if (entry.size() != 16 || !allDigits(entry)) fail("an evaluated year entry is not 16 digits", entry);
    const YearEntry e = YearEntry::parse(entry);
    if (e.startMonth < 1 || e.startMonth > 12 || e.startDay < 1 || e.startDay > 31 || e.endMonth < 1 ||
        e.endMonth > 12 || e.endDay < 1 || e.endDay > 31)
        fail("an evaluated date is impossible", entry);
}

// These three numbers come after the strings and the year, so the order of Consume calls decides
// which input bytes feed which argument.
void fuzzMessages(FuzzedDataProvider& provider, const std::string& attr, const std::string& entry,
                  const std::string& current, int year) {
    const int deviceId = provider.ConsumeIntegral<int>();
    const int slot = provider.ConsumeIntegral<int>();
    const int format = provider.ConsumeIntegral<int>();
    checkMessage(clearMemoryMessage(deviceId), kClearMemoryLength, "clear-memory length");
    checkMessage(cityYearMessage(deviceId, slot, year, attr, entry, current), kCityYearLength, "city-year length");
    checkMessage(formatSetMessage(deviceId, format), kFormatSetLength, "format-set length");
    // The DST end must be eight digits, whatever the year, entry and attribute text.
    const std::string end = dstEndInStandardTime(year, entry, attr);
    if (end.size() != 8 || !allDigits(end)) fail("DST end is not MMDDHHMM", end);

    // The clock gives times of years 1 to 9999; any second of them.
    using namespace std::chrono;
    constexpr long long first = -62135596800LL, last = 253402300799LL;  // 0001-01-01 .. 9999-12-31
    // The range is inclusive at both ends, so the first and the last second can both be drawn.
    const sys_seconds utc{seconds{provider.ConsumeIntegralInRange<long long>(first, last)}};
    checkMessage(timeSetMessage(utc), kTimeSetLength, "time-set length");
}

// Each entry read must be non-empty and hold no comma, and joining the entries then reading them
// again must give the same list.
void fuzzCommaList(const std::string& value, const std::string& entry) {
    const std::vector<std::string> entries = readCommaList(value);
    for (const std::string& e : entries)
        if (e.empty() || e.find(',') != std::string::npos) fail("a comma-list entry is empty or holds a comma", e);
    if (readCommaList(joinCommaList(entries)) != entries) fail("a comma list does not read back", value);
    (void)appendCommaList(value, entry);
}

}  // namespace

// Strings are taken first, each up to its maximum length. The provider yields empty strings and
// range minimums once the bytes run out, so short inputs still reach every check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string attr = provider.ConsumeRandomLengthString(24);
    const std::string rule = provider.ConsumeRandomLengthString(32);
    const std::string entry = provider.ConsumeRandomLengthString(32);
    const std::string current = provider.ConsumeRandomLengthString(32);
    const int year = provider.ConsumeIntegral<int>();

    fuzzRecordReaders(attr, rule, entry);
    fuzzRule(rule, year);
    fuzzMessages(provider, attr, entry, current, year);
    // The rule text is reused as the comma-list value and the attribute text as the entry to
    // append.
    fuzzCommaList(rule, attr);
    return 0;
}
