#pragma once
// What a port name names: a device of this computer (a path, or COMn on
// Windows) or a serial port on a network serial server, written as a URL:
//   rfc2217://HOST:PORT  Telnet with COM-PORT-OPTION (RFC 2217): we set the line
//   tcp://HOST:PORT      raw TCP: the line is set up on the server
// HOST is a name, an IPv4 address or an IPv6 address in brackets ([::1]).

#include <cstdint>
#include <string>
#include <string_view>

namespace quorlane {

enum class NetworkProtocol { Rfc2217, RawTcp };

struct NetworkAddress {
    NetworkProtocol protocol = NetworkProtocol::Rfc2217;
    std::string host;  // without brackets
    std::uint16_t port = 0;

    // "HOST:PORT", an IPv6 address in brackets, as the operator writes it.
    std::string hostPort() const;
};

// Whether `name` is written as a URL ("scheme://..."), so it names no local
// device, whether or not it is a URL this program can use.
bool isNetworkPortName(std::string_view name);

// The address a URL names, or why it names none.
struct ParsedPortName {
    NetworkAddress address;
    std::string problem;  // empty when the URL is usable
};
ParsedPortName parseNetworkPortName(std::string_view name);

// `name` fit to be shown: a password written into an address ("user:pw@")
// is replaced by "***". Other names are shown as they are.
std::string shownPortName(std::string_view name);

// The same text for every name of one port, to tell which clocks share a
// line: a device with its links followed (a /dev/serial/by-id name is the
// device it points at), an address as its host in lower case and its port
// (whichever protocol names it). A name that is neither stays as it is.
std::string portIdentity(std::string_view name);

}  // namespace quorlane
