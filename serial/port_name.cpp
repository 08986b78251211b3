#include "port_name.h"

#include <QHostAddress>
#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace quorlane {

namespace {

constexpr std::string_view kSeparator = "://";
constexpr std::string_view kExample = " (e.g. rfc2217://192.168.1.20:2001)";

// ASCII-only tests, unlike std::isalpha, do not depend on the locale or need an unsigned char.
bool isAsciiAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A host name as DNS writes it (letters, digits, hyphens, dots; underscores
// occur in local names), or an IPv4 address in dotted decimal.
std::string hostProblem(std::string_view host) {
    if (host.empty()) return "the host is missing" + std::string(kExample);
    const bool nameCharacters = std::all_of(host.begin(), host.end(), [](char c) {
        return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_';
    });
    // 253 is the longest DNS name. A leading hyphen or dot and an empty label such as "a..b" are
    // rejected, while "my_host" passes.
    if (!nameCharacters || host.size() > 253 || host.front() == '-' || host.front() == '.' ||
        host.find("..") != std::string_view::npos)
        return quoted(host) + " is not a host name or address";
    const bool dotted = std::all_of(host.begin(), host.end(), [](char c) { return isAsciiDigit(c) || c == '.'; });
    if (dotted && QHostAddress(QString::fromLatin1(host.data(), static_cast<int>(host.size()))).protocol() !=
                      QAbstractSocket::IPv4Protocol)
        return quoted(host) + " is not an IPv4 address";
    return {};
}

std::string portProblem(std::string_view digits, std::uint16_t& port) {
    if (digits.empty()) return "the port number is missing" + std::string(kExample);
    long value = 0;
    // At most five digits are summed, so the value cannot overflow. "0" and "65536" fall outside
    // the range, while "020" is accepted as 20.
    const bool number = digits.size() <= 5 && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
    for (char c : number ? digits : std::string_view{}) value = value * 10 + (c - '0');
    if (!number || value < 1 || value > 65535) return "the port number must be 1 to 65535, not " + quoted(digits);
    port = static_cast<std::uint16_t>(value);
    return {};
}

}  // namespace

std::string NetworkAddress::hostPort() const {
    // A host holding a colon is IPv6 and gets brackets: "::1" with port 2001 gives "[::1]:2001".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool isNetworkPortName(std::string_view name) {
    const auto separator = name.find(kSeparator);
    // The scheme must be non-empty, start with a letter and hold only letters, digits, '+', '-' or
    // '.', so a path such as /dev/ttyS0 is never taken for an address.
    if (separator == std::string_view::npos || separator == 0 || !isAsciiAlpha(name.front())) return false;
    return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(separator), [](char c) {
        return isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

ParsedPortName parseNetworkPortName(std::string_view name) {
    ParsedPortName parsed;
    if (!isNetworkPortName(name)) {
        parsed.problem = "not a network address" + std::string(kExample);
        return parsed;
    }
    const auto separator = name.find(kSeparator);
    const std::string scheme = lowered(name.substr(0, separator));
    if (scheme == "rfc2217") parsed.address.protocol = NetworkProtocol::Rfc2217;
    else if (scheme == "tcp") parsed.address.protocol = NetworkProtocol::RawTcp;
    else {
        parsed.problem = "unknown kind of network port " + quoted(name.substr(0, separator)) +
                         " (use rfc2217://HOST:PORT or tcp://HOST:PORT)";
        return parsed;
    }

    std::string_view rest = name.substr(separator + kSeparator.size());
    // A user and password would be taken for a host with colons; neither is
    // sent anywhere, and the password is not repeated back.
    if (const auto at = rest.find('@'); at != std::string_view::npos && at < rest.find_first_of("/?#")) {
        parsed.problem = "a user name or password is not taken in a network port's address (write " + scheme +
                         "://HOST:PORT; a server that wants a login is not supported)";
        return parsed;
    }
    if (const auto end = rest.find_first_of("/?#"); end != std::string_view::npos) {
        parsed.problem = "nothing may follow the port number, found " + quoted(rest.substr(end));
        return parsed;
    }
    std::string_view host, port;
    // Inside brackets only a Qt-parsable IPv6 address is taken. After the ']' comes either ":PORT"
    // or nothing, and nothing leaves the port missing.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            parsed.problem = "the IPv6 address has no closing bracket";
            return parsed;
        }
        host = rest.substr(1, close - 1);
        const QHostAddress address(QString::fromLatin1(host.data(), static_cast<int>(host.size())));
        if (host.empty() || address.protocol() != QAbstractSocket::IPv6Protocol) {
            parsed.problem = quoted(rest.substr(0, close + 1)) + " is not an IPv6 address";
            return parsed;
        }
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            parsed.problem = "a colon and the port number must follow the IPv6 address";
            return parsed;
        }
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        const auto colon = rest.rfind(':');
        // Two or more colons without brackets mean a bare IPv6 address. With no colon at all, the
        // whole rest is the host and the port is reported missing.
        if (colon != std::string_view::npos && rest.find(':') != colon) {
            parsed.problem = "an IPv6 address goes in brackets, e.g. rfc2217://[::1]:2001";
            return parsed;
        }
        host = rest.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        parsed.problem = hostProblem(host);
        if (!parsed.problem.empty()) return parsed;
    }
    // The host is stored only when the port is valid too, so a failed parse leaves the address's
    // host unset.
    parsed.problem = portProblem(port, parsed.address.port);
    if (parsed.problem.empty()) parsed.address.host = std::string(host);
    return parsed;
}

std::string shownPortName(std::string_view name) {
    if (!isNetworkPortName(name)) return std::string(name);
    const auto start = name.find(kSeparator) + kSeparator.size();
    const auto end = std::min(name.find_first_of("/?#", start), name.size());
    const auto at = name.rfind('@', end - 1);
    if (at == std::string_view::npos || at < start) return std::string(name);
    const auto colon = name.find(':', start);
    if (colon == std::string_view::npos || colon > at) return std::string(name);
    return std::string(name.substr(0, colon + 1)) + "***" + std::string(name.substr(at));
}

std::string portIdentity(std::string_view name) {
    if (isNetworkPortName(name)) {
        const ParsedPortName parsed = parseNetworkPortName(name);
        if (!parsed.problem.empty()) return std::string(name);
        NetworkAddress address = parsed.address;
        address.host = lowered(address.host);
        return "//" + address.hostPort();
    }
    if (name.empty()) return {};
    std::error_code ec;
    const std::filesystem::path device = std::filesystem::weakly_canonical(std::filesystem::path(name), ec);
    return ec ? std::string(name) : device.string();
}

}  // namespace quorlane
