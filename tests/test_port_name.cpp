// Port names: which name a network address, what each address names, and
// why a badly written one is refused, before anything connects.

#include <gtest/gtest.h>

#include <filesystem>

#include "ms_comm.h"
#include "port_list.h"
#include "port_name.h"
#include "profile.h"
#include "temp_settings.h"

namespace quorlane {
namespace {

TEST(PortName, UrlsAreNetworkNamesAndPathsAreNot) {
    struct Case {
        const char* name;
        bool network;
    };
    for (const Case& c : {Case{"rfc2217://host:2001", true}, Case{"TCP://host:2001", true}, Case{"ftp://x", true},
                          Case{"rfc2217://", true}, Case{"/dev/ttyUSB0", false}, Case{"COM3", false},
                          Case{"/dev/serial/by-id/usb-FTDI-if00-port0", false}, Case{"://host:1", false},
                          Case{"1tcp://host:1", false}, Case{"./tcp://x", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isNetworkPortName(c.name), c.network);
    }
}

// Two clocks share a line when their names of it come to the same port.
TEST(PortName, NamesOfOnePortShareTheirIdentity) {
    test::TempSettings dir;
    const std::filesystem::path device = dir.dir() / "ttyUSB0", link = dir.dir() / "usb-FTDI-if00-port0";
    std::filesystem::create_directories(device);  // stands for the device node
    std::filesystem::create_symlink(device, link);
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {device.string(), link.string(), true},
        {device.string(), (dir.dir() / "." / "ttyUSB0").string(), true},
        {device.string(), (dir.dir() / "ttyUSB1").string(), false},
        {"rfc2217://Box.local:2001", "rfc2217://box.LOCAL:2001", true},
        {"rfc2217://box:2001", "tcp://box:2001", true},
        {"rfc2217://box:2001", "rfc2217://box:2002", false},
        {"rfc2217://[::1]:2001", "tcp://[::1]:2001", true},
        {"rfc2217://box:2001", "/dev/ttyS0", false},
        {"ftp://box", "ftp://box", true},
        // A scheme no port speaks is no line of a known server.
        {"udp://box:2001", "tcp://box:2001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " " + c.b);
        EXPECT_EQ(portIdentity(c.a) == portIdentity(c.b), c.same);
    }
    EXPECT_EQ(portIdentity("rfc2217://Box:2001"), "//box:2001");
    EXPECT_EQ(portIdentity(""), "");
}

TEST(PortName, AddressesAreParsed) {
    struct Case {
        const char* name;
        NetworkProtocol protocol;
        const char* host;
        int port;
        const char* hostPort;
    };
    for (const Case& c : {
             Case{"rfc2217://192.168.1.20:2001", NetworkProtocol::Rfc2217, "192.168.1.20", 2001, "192.168.1.20:2001"},
             Case{"tcp://clock-box.example.org:4001", NetworkProtocol::RawTcp, "clock-box.example.org", 4001,
                  "clock-box.example.org:4001"},
             Case{"RFC2217://studio_clock:1", NetworkProtocol::Rfc2217, "studio_clock", 1, "studio_clock:1"},
             Case{"rfc2217://[::1]:2001", NetworkProtocol::Rfc2217, "::1", 2001, "[::1]:2001"},
             Case{"tcp://[fe80::1%eth0]:65535", NetworkProtocol::RawTcp, "fe80::1%eth0", 65535, "[fe80::1%eth0]:65535"},
             Case{"tcp://localhost:02001", NetworkProtocol::RawTcp, "localhost", 2001, "localhost:2001"},
         }) {
        SCOPED_TRACE(c.name);
        const ParsedPortName parsed = parseNetworkPortName(c.name);
        ASSERT_EQ(parsed.problem, "");
        EXPECT_EQ(parsed.address.protocol, c.protocol);
        EXPECT_EQ(parsed.address.host, c.host);
        EXPECT_EQ(parsed.address.port, c.port);
        EXPECT_EQ(parsed.address.hostPort(), c.hostPort);
    }
}

TEST(PortName, BadAddressesAreRefusedSayingWhy) {
    const char* kNoLogin = "a user name or password is not taken in a network port's address "
                           "(write rfc2217://HOST:PORT; a server that wants a login is not supported)";
    struct Case {
        const char* name;
        const char* problem;
    };
    for (const Case& c : {
             Case{"telnet://host:23", "unknown kind of network port \"telnet\" (use rfc2217://HOST:PORT or tcp://HOST:PORT)"},
             Case{"rfc2217://", "the host is missing (e.g. rfc2217://192.168.1.20:2001)"},
             Case{"rfc2217://:2001", "the host is missing (e.g. rfc2217://192.168.1.20:2001)"},
             Case{"rfc2217://host", "the port number is missing (e.g. rfc2217://192.168.1.20:2001)"},
             Case{"rfc2217://host:", "the port number is missing (e.g. rfc2217://192.168.1.20:2001)"},
             Case{"tcp://host:0", "the port number must be 1 to 65535, not \"0\""},
             Case{"tcp://host:65536", "the port number must be 1 to 65535, not \"65536\""},
             Case{"tcp://host:99999999999", "the port number must be 1 to 65535, not \"99999999999\""},
             Case{"tcp://host:20x1", "the port number must be 1 to 65535, not \"20x1\""},
             Case{"tcp://host:-1", "the port number must be 1 to 65535, not \"-1\""},
             Case{"rfc2217://host:2001/ttyS0", "nothing may follow the port number, found \"/ttyS0\""},
             Case{"rfc2217://host:2001?timeout=3", "nothing may follow the port number, found \"?timeout=3\""},
             Case{"rfc2217://::1:2001", "an IPv6 address goes in brackets, e.g. rfc2217://[::1]:2001"},
             Case{"rfc2217://[::1:2001", "the IPv6 address has no closing bracket"},
             Case{"rfc2217://[::1]", "the port number is missing (e.g. rfc2217://192.168.1.20:2001)"},
             Case{"rfc2217://[::1]2001", "a colon and the port number must follow the IPv6 address"},
             Case{"rfc2217://[1.2.3.4]:2001", "\"[1.2.3.4]\" is not an IPv6 address"},
             Case{"rfc2217://[]:2001", "\"[]\" is not an IPv6 address"},
             Case{"rfc2217://user@host:2001", kNoLogin},
             Case{"rfc2217://user:secret@host:2001", kNoLogin},
             Case{"tcp://user:secret@[::1]:2001", "a user name or password is not taken in a network port's address "
                                                   "(write tcp://HOST:PORT; a server that wants a login is not supported)"},
             Case{"rfc2217://clock box:2001", "\"clock box\" is not a host name or address"},
             Case{"rfc2217://-host:2001", "\"-host\" is not a host name or address"},
             Case{"rfc2217://a..b:2001", "\"a..b\" is not a host name or address"},
             Case{"rfc2217://300.1.1.1:2001", "\"300.1.1.1\" is not an IPv4 address"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseNetworkPortName(c.name).problem, c.problem);
    }
}

TEST(PortName, APasswordInAnAddressIsNeverShown) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : {Case{"rfc2217://user:pw@host:1", "rfc2217://user:***@host:1"},
                          Case{"tcp://:pw@[::1]:1", "tcp://:***@[::1]:1"},
                          Case{"rfc2217://a:b:c@host:1/x@y", "rfc2217://a:***@host:1/x@y"},
                          Case{"rfc2217://user@host:1", "rfc2217://user@host:1"},
                          Case{"rfc2217://host:1", "rfc2217://host:1"},
                          Case{"/dev/ttyS0", "/dev/ttyS0"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownPortName(c.name), c.shown);
    }
    const PortError error("rfc2217://user:pw@host:1", parseNetworkPortName("rfc2217://user:pw@host:1").problem);
    EXPECT_EQ(std::string(error.what()).find("pw"), std::string::npos) << error.what();
    EXPECT_EQ(error.device(), "rfc2217://user:***@host:1");
}

TEST(PortName, AccessProblemOfAnAddressIsHowItIsWritten) {
    // An address is no file: it is never "missing", only badly written.
    EXPECT_EQ(deviceAccessProblem("rfc2217://clock-box:2001"), "");
    EXPECT_EQ(deviceAccessProblem("tcp://[::1]:2001"), "");
    EXPECT_EQ(deviceAccessProblem("tcp://clock-box"), "the port number is missing (e.g. rfc2217://192.168.1.20:2001)");
    EXPECT_EQ(deviceAccessProblem("/dev/quorlane-no-such-port"), "the device does not exist (is it plugged in?)");
}

TEST(PortName, PortsSectionNamesAnAddressAsWrittenAndTheListStaysLocal) {
    test::TempSettings settings("[Ports]\nCOM2=rfc2217://[::1]:2001\n");
    Profile profile(settings.path());
    EXPECT_EQ(portDeviceName(profile, 2), "rfc2217://[::1]:2001");
    // A local port is never taken for the address.
    const SerialPortDescription local{"/dev/ttyS1", "/dev/ttyS1", "", "", "", ""};
    EXPECT_EQ(comNumbersNaming(profile, local), std::vector<int>{});
}

}  // namespace
}  // namespace quorlane
