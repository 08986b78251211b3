#pragma once
// The Telnet framing a network serial server speaks (RFC 854, RFC 855): data
// with the byte 0xFF doubled, option negotiation (WILL, WONT, DO, DONT) and
// subnegotiation (IAC SB option ... IAC SE). Pure code: no sockets.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorlane::telnet {

inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;

inline constexpr unsigned char kBinary = 0;
inline constexpr unsigned char kEcho = 1;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kComPortOption = 44;

// A subnegotiation longer than this is not one we know: the stream is taken as broken.
inline constexpr std::size_t kMaxSubnegotiationBytes = 256;

// `data` with every 0xFF doubled, so the server takes it as data.
std::string escapeData(std::string_view data);
// IAC `verb` `option`.
std::string negotiation(unsigned char verb, unsigned char option);
// IAC SB `option` `payload` IAC SE, with 0xFF in the payload doubled.
std::string subnegotiation(unsigned char option, std::string_view payload);

// One piece of what the server sent, in the order it came.
struct Event {
    enum class Kind { Data, Negotiation, Subnegotiation };
    Kind kind = Kind::Data;
    unsigned char verb = 0;    // Negotiation: kWill, kWont, kDo or kDont
    unsigned char option = 0;  // Negotiation and Subnegotiation
    std::string bytes;         // Data, or the subnegotiation's payload (0xFF undoubled)
};

// Splits the server's stream into events; a command split over two reads is
// finished by the next. Other commands (NOP, GA, data mark...) are dropped.
class StreamReader {
public:
    void feed(std::string_view bytes, std::vector<Event>& events);
    // Whether a subnegotiation ran past kMaxSubnegotiationBytes.
    bool broken() const { return m_broken; }

private:
    enum class State { Data, Iac, Verb, SubOption, Sub, SubIac };
    State m_state = State::Data;
    unsigned char m_verb = 0;
    Event m_sub;
    bool m_broken = false;
};

// Which options each side runs with, negotiated without loops (each side
// answers only a request that changes the option's state). We offer and
// accept binary transmission and suppressed go-ahead both ways, and offer the
// COM-PORT-OPTION; everything else (echo included) is declined.
class OptionAgreement {
public:
    // The requests that open the negotiation.
    std::string opening();
    // The answer owed to the server's `verb` for `option` (empty for none).
    std::string answer(unsigned char verb, unsigned char option);

    bool weDo(unsigned char option) const { return m_local[option] == State::Yes; }
    // Whether the server turned down an option we offered.
    bool refusedByServer(unsigned char option) const { return m_refused[option]; }

private:
    enum class State { No, WantYes, Yes };
    std::array<State, 256> m_local{};   // options we perform (WILL)
    std::array<State, 256> m_remote{};  // options the server performs (DO)
    std::array<bool, 256> m_refused{};
};

}  // namespace quorlane::telnet
