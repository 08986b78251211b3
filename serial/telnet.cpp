/*
 * Turns the Telnet byte stream into plain data and option commands and back. escapeData,
 * negotiation and subnegotiation build outgoing bytes. StreamReader splits incoming bytes into
 * Data, Negotiation and Subnegotiation events, keeping its parse state between feed calls so a
 * command split across reads still parses. OptionAgreement sends the opening offers and answers
 * each WILL, WONT, DO or DONT the peer sends.
 */
#include "telnet.h"

namespace quorlane::telnet {

namespace {

// Options we agree to perform when the peer asks with DO; weAccept lists those the peer may
// perform, which leaves out COM-PORT-OPTION.
bool weOffer(unsigned char option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}
bool weAccept(unsigned char option) { return option == kBinary || option == kSuppressGoAhead; }

// Consecutive data bytes join one Data event. For example, "ab" IAC WILL x "c" gives Data "ab",
// then a Negotiation, then Data "c".
void appendData(std::vector<Event>& events, char byte) {
    if (events.empty() || events.back().kind != Event::Kind::Data) events.push_back({});
    events.back().bytes += byte;
}

}  // namespace

std::string escapeData(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        // A 0xFF data byte is doubled, so 0xFF 0x41 goes out as 0xFF 0xFF 0x41.
        if (static_cast<unsigned char>(c) == kIac) out += c;
    }
    return out;
}

std::string negotiation(unsigned char verb, unsigned char option) {
    return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// The payload is escaped so that a 0xFF inside it cannot be read as the IAC SE that ends it.
std::string subnegotiation(unsigned char option, std::string_view payload) {
    return std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(option)} +
           escapeData(payload) + std::string{static_cast<char>(kIac), static_cast<char>(kSe)};
}

void StreamReader::feed(std::string_view bytes, std::vector<Event>& events) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (m_state) {
        case State::Data:
            if (byte == kIac) m_state = State::Iac;
            else appendData(events, c);
            break;
        case State::Iac:
            // IAC IAC stands for one 0xFF data byte.
            if (byte == kIac) {
                appendData(events, c);
                m_state = State::Data;
            } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
                m_verb = byte;
                m_state = State::Verb;
            } else if (byte == kSb) {
                m_sub = Event{Event::Kind::Subnegotiation, 0, 0, {}};
                m_state = State::SubOption;
            } else {
                // Two-byte commands such as NOP carry nothing for the reader and are dropped.
                m_state = State::Data;  // a command without an option
            }
            break;
        case State::Verb:
            events.push_back({Event::Kind::Negotiation, m_verb, byte, {}});
            m_state = State::Data;
            break;
        case State::SubOption:
            m_sub.option = byte;
            m_state = State::Sub;
            break;
        case State::Sub:
            if (byte == kIac) {
                m_state = State::SubIac;
            } else if (m_sub.bytes.size() < kMaxSubnegotiationBytes) {
                m_sub.bytes += c;
            } else {
                m_broken = true;
            }
            break;
        case State::SubIac:
            if (byte == kSe) {
                events.push_back(std::move(m_sub));
                m_sub = {};
                m_state = State::Data;
            } else {
                // IAC IAC is a 0xFF in the payload; anything else there is out
                // of place and taken as that byte too.
                if (m_sub.bytes.size() < kMaxSubnegotiationBytes) m_sub.bytes += c;
                else m_broken = true;
                m_state = State::Sub;
            }
            break;
        }
    }
}

std::string OptionAgreement::opening() {
    std::string out;
    for (unsigned char option : {kBinary, kSuppressGoAhead, kComPortOption}) {
        // Marked WantYes before asking, so that the peer's agreeing reply is taken as the answer
        // and is not answered again.
        m_local[option] = State::WantYes;
        out += negotiation(kWill, option);
    }
    for (unsigned char option : {kBinary, kSuppressGoAhead}) {
        m_remote[option] = State::WantYes;
        out += negotiation(kDo, option);
    }
    return out;
}

std::string OptionAgreement::answer(unsigned char verb, unsigned char option) {
    // DO and DONT are about options we perform (m_local); WILL and WONT are about the peer's
    // options (m_remote).
    const bool local = verb == kDo || verb == kDont;  // about what we perform
    State& state = local ? m_local[option] : m_remote[option];
    const bool enable = verb == kDo || verb == kWill;
    const unsigned char yes = local ? kWill : kDo;
    const unsigned char no = local ? kWont : kDont;
    if (enable) {
        switch (state) {
        case State::Yes: return {};
        // This agrees to our own request, so no reply goes back and no negotiation loop starts.
        case State::WantYes: state = State::Yes; return {};
        // An unasked request is agreed only for the listed options; any other option is refused.
        case State::No:
            if (local ? weOffer(option) : weAccept(option)) {
                state = State::Yes;
                return negotiation(yes, option);
            }
            return negotiation(no, option);
        }
    }
    switch (state) {
    case State::No: return {};
    case State::WantYes:
        state = State::No;
        // The peer refused an option we asked to perform; m_refused records it.
        if (local) m_refused[option] = true;
        return {};
    // Turning off an enabled option must be acknowledged with the matching negative.
    case State::Yes: state = State::No; return negotiation(no, option);
    }
    return {};
}

}  // namespace quorlane::telnet
