// What a network serial server sends is not ours to trust: the Telnet reader
// on arbitrary streams cut at arbitrary points, option negotiation on
// arbitrary requests, and port names as typed.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com_port_option.h"
#include "port_name.h"
#include "telnet.h"

using namespace quorlane;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_telnet: %s\n", what);
    std::abort();
}

bool sameEvents(const std::vector<telnet::Event>& a, const std::vector<telnet::Event>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].verb != b[i].verb || a[i].option != b[i].option || a[i].bytes != b[i].bytes)
            return false;
    return true;
}

// Data events that follow each other, as a reader fed in pieces gives them, joined.
std::vector<telnet::Event> joined(const std::vector<telnet::Event>& events) {
    std::vector<telnet::Event> out;
    for (const telnet::Event& event : events) {
        if (event.kind == telnet::Event::Kind::Data && !out.empty() && out.back().kind == telnet::Event::Kind::Data)
            out.back().bytes += event.bytes;
        else out.push_back(event);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(80);
    const std::size_t cut = input.ConsumeIntegralInRange<std::size_t>(1, 16);
    const std::string stream = input.ConsumeRemainingBytesAsString();

    // A name is a network address or not; a usable one reads back the same.
    const ParsedPortName parsed = parseNetworkPortName(name);
    if (!isNetworkPortName(name) && parsed.problem.empty()) fail("a local name parsed as an address");
    if (parsed.problem.empty()) {
        const std::string scheme = parsed.address.protocol == NetworkProtocol::Rfc2217 ? "rfc2217://" : "tcp://";
        const ParsedPortName again = parseNetworkPortName(scheme + parsed.address.hostPort());
        if (!again.problem.empty() || again.address.host != parsed.address.host || again.address.port != parsed.address.port)
            fail("an address does not read back");
    }

    // The stream read whole and in pieces gives the same events.
    telnet::StreamReader whole;
    std::vector<telnet::Event> once;
    whole.feed(stream, once);
    telnet::StreamReader pieces;
    std::vector<telnet::Event> cutUp;
    for (std::size_t at = 0; at < stream.size(); at += cut) pieces.feed(std::string_view(stream).substr(at, cut), cutUp);
    if (!sameEvents(joined(once), joined(cutUp)) || whole.broken() != pieces.broken())
        fail("reading in pieces changed the events");

    // Data escaped and read back is the same data. Every answer is at most
    // one command, and a request agreed to is not answered again when repeated.
    telnet::StreamReader echo;
    std::vector<telnet::Event> back;
    echo.feed(telnet::escapeData(stream), back);
    if (back.size() > 1 || (back.empty() ? !stream.empty() : back.front().bytes != stream)) fail("escaped data changed");

    telnet::OptionAgreement agreement;
    agreement.opening();
    for (const telnet::Event& event : once) {
        if (event.kind == telnet::Event::Kind::Subnegotiation) {
            if (const auto answer = comport::parseAnswer(event.bytes))
                for (const comport::Request& request : comport::lineRequests(LineSettings{}))
                    (void)comport::refusal(request, *answer);
            continue;
        }
        if (event.kind != telnet::Event::Kind::Negotiation) continue;
        const std::string first = agreement.answer(event.verb, event.option);
        const std::string second = agreement.answer(event.verb, event.option);
        const bool agreed = first.size() == 3 && (static_cast<unsigned char>(first[1]) == telnet::kWill ||
                                                  static_cast<unsigned char>(first[1]) == telnet::kDo);
        if ((!first.empty() && first.size() != 3) || second.size() > 3 || (agreed && !second.empty()))
            fail("negotiation answered out of turn");
    }
    return 0;
}
