/*
 * Turns a text such as "9600,E,7,1" into LineSettings and works out from them how many bits a byte
 * takes and how long a run of bytes lasts on the line. It also builds PortError, whose message and
 * stored device both pass through shownPortName.
 */
#include "port.h"

#include <charconv>

#include "port_name.h"

namespace quorlane {

namespace {

// A field of only spaces and tabs becomes empty, which wholeNumber and the parity check then
// reject.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A whole field of decimal digits, nothing else.
std::optional<int> wholeNumber(std::string_view field) {
    field = trimmed(field);
    if (field.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars takes a leading minus for int, so "-0" would pass without the front check. The
    // end check turns away "9600x", and an overflowing field fails with result_out_of_range.
    if (ec != std::errc() || end != field.data() + field.size() || field.front() == '-') return std::nullopt;
    return value;
}

}  // namespace

// For 9600,E,7,1 this is 1 + 7 + 1 + 1 = 10 bits.
int bitsPerByte(const LineSettings& line) { return 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits; }

std::chrono::nanoseconds lineTime(const LineSettings& line, std::size_t bytes) {
    if (line.baud <= 0) return std::chrono::nanoseconds::zero();
    const long long bits = static_cast<long long>(bytes) * bitsPerByte(line);
    // Truncates to whole nanoseconds: 1 byte at 9600,E,8,2 is 12 bits, and 12e9 / 9600 gives
    // 1,250,000 ns.
    return std::chrono::nanoseconds(bits * 1'000'000'000LL / line.baud);
}

std::optional<LineSettings> parseLineSettings(std::string_view text) {
    std::string_view fields[4];
    for (int i = 0; i < 4; ++i) {
        const auto comma = text.find(',');
        // Exactly four fields are needed. "9600,N,8" fails at the third field, which has no comma,
        // and "9600,N,8,1,x" fails at the fourth, which has one.
        if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
        fields[i] = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }

    LineSettings settings;
    const auto baud = wholeNumber(fields[0]);
    const auto dataBits = wholeNumber(fields[2]);
    const auto stopBits = wholeNumber(fields[3]);
    const auto parity = trimmed(fields[1]);
    if (!baud || *baud <= 0 || !dataBits || *dataBits < 5 || *dataBits > 8 || !stopBits ||
        (*stopBits != 1 && *stopBits != 2) || parity.size() != 1)
        return std::nullopt;
    // Parity is taken in either case and stored upper-case; any other letter fails.
    switch (parity.front()) {
    case 'N': case 'n': settings.parity = 'N'; break;
    case 'E': case 'e': settings.parity = 'E'; break;
    case 'O': case 'o': settings.parity = 'O'; break;
    default: return std::nullopt;
    }
    settings.baud = *baud;
    settings.dataBits = *dataBits;
    settings.stopBits = *stopBits;
    return settings;
}

// The ternary copies reason into the message before m_reason moves it, which holds because the
// base and members are initialised in declaration order.
PortError::PortError(std::string device, std::string reason)
    : std::runtime_error(device.empty() ? reason : shownPortName(device) + ": " + reason),
      m_device(shownPortName(device)),
      m_reason(std::move(reason)) {}

}  // namespace quorlane
