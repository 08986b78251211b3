/*
 * Turns the pseudo-terminal's reads into the times their bytes would have finished crossing a real
 * serial line, and measures a time-set message's arrival against the second it names. lineSpeedOf
 * reads the port's speed and framing with tcgetattr. LineModel::take is fed each read with that
 * speed and queues it behind bytes still crossing, and endOf then gives when any byte of that same
 * read finished, so take must come before endOf for each read. timeSetSecond, arrivalOffset and
 * describeArrival parse a time-set message into a UTC second, subtract it from an Arrival and
 * phrase the result.
 */
#include "line_timing.h"

#include <termios.h>

#include <algorithm>
#include <cstdio>

#include "device_emulator.h"
#include "message_layout.h"

namespace quorlane {

using namespace std::chrono;

namespace {

// Speed codes missing from the table, B0 among them, give 0, which span treats as an unknown
// speed, meaning no crossing time.
int baudOf(speed_t speed) {
    struct Known {
        speed_t code;
        int baud;
    };
    static constexpr Known known[] = {
        {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const Known& k : known)
        if (k.code == speed) return k.baud;
    return 0;
}

}  // namespace

LineSpeed lineSpeedOf(int fd) {
    LineSpeed speed;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return speed;
    speed.baud = baudOf(::cfgetospeed(&tio));
    int dataBits = 8;
    switch (tio.c_cflag & CSIZE) {
    case CS5: dataBits = 5; break;
    case CS6: dataBits = 6; break;
    case CS7: dataBits = 7; break;
    default: break;
    }
    // Start bit, data bits, a parity bit if enabled, then 1 or 2 stop bits: 8N1 gives 1+8+0+1 =
    // 10, and 7E2 gives 1+7+1+2 = 11.
    speed.bitsPerByte = 1 + dataBits + ((tio.c_cflag & PARENB) ? 1 : 0) + ((tio.c_cflag & CSTOPB) ? 2 : 1);
    return speed;
}

void LineModel::take(std::size_t count, HostTime readAt, LineSpeed speed) {
    m_speed = speed;
    // Bytes written while the line was still busy wait their turn behind it.
    m_start = std::max(readAt, m_free);
    m_free = m_start + duration_cast<HostTime::duration>(span(count));
}

HostTime LineModel::endOf(std::size_t index) const {
    // Byte `index` ends after index+1 byte times, so byte 0 ends one byte time after m_start,
    // about 1.04 ms at 9600 baud and 10 bits.
    return m_start + duration_cast<HostTime::duration>(span(index + 1));
}

nanoseconds LineModel::span(std::size_t bytes) const {
    // With an unknown speed every byte arrives at the moment it was read.
    if (m_speed.baud <= 0) return nanoseconds(0);
    // Multiplying before dividing keeps the nanoseconds exact enough: 8 bytes * 10 bits * 1e9 /
    // 9600 gives 8,333,333 ns.
    return nanoseconds(static_cast<long long>(bytes) * m_speed.bitsPerByte * 1'000'000'000LL / m_speed.baud);
}

std::optional<sys_seconds> timeSetSecond(std::string_view m) {
    if (messageKind(m) != MessageKind::TimeSet) return std::nullopt;
    using namespace layout::time_set;
    // The two-digit year is read as 2000 to 2099; only the date and time-of-day fields are read.
    const year_month_day date{year{2000 + digitsValue(kYear.in(m))}, month(unsigned(digitsValue(kMonth.in(m)))),
                              day(unsigned(digitsValue(kDay.in(m))))};
    const int h = digitsValue(kHour.in(m)), mi = digitsValue(kMinute.in(m)), s = digitsValue(kSecond.in(m));
    // date.ok() rejects impossible dates such as month 13 or 30 February, and a second of 60 is
    // rejected too, so such a message has no offset.
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

std::optional<nanoseconds> arrivalOffset(std::string_view message, const Arrival& arrival) {
    const std::optional<sys_seconds> named = timeSetSecond(message);
    if (!named) return std::nullopt;
    // Positive means late: a message naming 14:05:10 that arrived at 14:05:10.0032 gives +3.2 ms.
    return duration_cast<nanoseconds>(arrival.at - *named);
}

std::string formatOffsetMs(nanoseconds offset) {
    char text[32];
    // "%+.1f" forces a sign and one decimal: 3,240,000 ns prints "+3.2 ms", and -400,000 ns prints
    // "-0.4 ms".
    std::snprintf(text, sizeof text, "%+.1f ms", double(offset.count()) / 1e6);
    return text;
}

std::string describeArrival(std::string_view message, const Arrival& arrival) {
    const std::optional<nanoseconds> offset = arrivalOffset(message, arrival);
    if (!offset) return {};
    // arrivalOffset produced a value, so the message parses here as well.
    const sys_seconds named = *timeSetSecond(message);
    // Subtracting the day's start leaves the time of day, so only HH:MM:SS is printed, not the
    // date.
    const hh_mm_ss time{named - floor<days>(named)};
    char second[16];
    std::snprintf(second, sizeof second, "%.2d:%.2d:%.2d", int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    const std::string line = arrival.speed.baud > 0
                                 ? "line at " + std::to_string(arrival.speed.baud) + " baud, " +
                                       std::to_string(arrival.speed.bitsPerByte) + " bits a byte"
                                 : "line speed not known: taken as the bytes were read";
    return "arrived " + formatOffsetMs(*offset) + " from " + second + " UTC, the second it names (" + line + ")";
}

}  // namespace quorlane
