#include "cli.h"

#include <cstdio>
#include <algorithm>
#include <optional>
#include <map>
#include <ostream>
#include <system_error>

#include "city_list.h"
#include "cli_checks.h"
#include "cli_ports.h"
#include "clock_preview.h"
#include "clock.h"
#include "link_durations.h"
#include "messages.h"
#include "device_commands.h"
#include "dst_rule.h"
#include "dst_table.h"
#include "ms_comm.h"
#include "port.h"
#include "profile.h"
#include "progress_view.h"
#include "signal_cancel.h"
#include "terminal_text.h"
#include "text_codec.h"
#include "waiter.h"
#include "zone_analysis.h"
#include "zone_city.h"

namespace quorlane {
namespace {

const char* const kCancelHelp =
    "  Ctrl-C (SIGINT) or SIGTERM stops it after the message in flight: the port is\n"
    "  closed, nothing is stored, \"Cancelled\" is printed and the exit status is 130\n"
    "  (SIGINT) or 143 (SIGTERM).\n";

const std::map<std::string, std::string>& commandHelp() {
    static const std::map<std::string, std::string> help = {
        {"cities", "cities\n  Lists every city in the order it was added: name, Attr, Rule (tab-separated).\n"},
        {"display", "display\n  Lists the cities the clock shows, in slot order, one per line.\n"},
        {"table", "table CITY\n  Shows the city's ten-year DST table as the window does: year, start, end.\n"},
        {"apply-rule",
         "apply-rule CITY\n  Recomputes the city's ten year entries from its rule, as Add and Edit do.\n"},
        {"messages", "messages\n  Prints every message Send would transmit now, one per line; opens no port.\n"
                     "  A shown city whose DST dates run out within the ten years gets a warning.\n"},
        {"send",
         "send\n  Loads the clock: clears its memory, then sends ten years of DST dates for every shown city.\n"
         "  A shown city whose DST dates run out within the ten years gets a warning.\n" +
             sendTimingHelp() + kCancelHelp},
        {"sync", std::string("sync [--require-synced]\n"
                             "  Sets the clock's time from this computer's clock (UTC). It waits for the next\n"
                             "  whole second (at most one; one more when this computer was too busy to wake in\n"
                             "  time) and sends the time so that it has arrived as that second begins.\n"
                             "  Warns when this computer's clock is not synchronised (NTP);\n"
                             "  with --require-synced it then sends nothing and exits with status 4, as it\n"
                             "  does when the clock's state cannot be told.\n") +
                     kCancelHelp},
        {"format", std::string("format 12|24\n  Sets the clock's display format; sent and stored only when it changes and\n"
                               "  only when the clock acknowledges it.\n") + kCancelHelp},
        {"zone", "zone CITY ZONE\n  Creates the city (or updates it, keeping its place in the lists) from a time zone\n"
                 "  such as Europe/Paris: offset, DST advance, rule and ten year entries, as the\n"
                 "  city editor's Zone... does. When no weekday rule fits the zone's dates, the year\n"
                 "  entries come from the zone's transitions and a note says so.\n"},
        {"preview", "preview [--at YYYY-MM-DDTHH:MM:SSZ]\n  Shows what the clock displays now (or at the given UTC time) for every shown city:\n"
                    "  slot, name and date and time as YYYY-MM-DD HH:MM, tab-separated, in 24-hour form.\n"},
        {"check", "check [--take]\n"
                  "  Checks every city that applies DST or follows a time zone over the ten years\n"
                  "  Send transmits: years with no DST dates, and what differs from the zone now.\n"
                  "  One line each: city, source (zone, \"rule\" or \"-\"), year (or Attr), stored\n"
                  "  value (\"missing\" when none), the value to take, tab-separated. Exit status 0\n"
                  "  when nothing needs attention, 1 otherwise. --take writes the zone's values\n"
                  "  for a city taken from a zone and fills the missing years of a city that uses\n"
                  "  its rule from that rule; a city with neither is named with what to do.\n"},
        {"ports", "ports\n  Lists this machine's serial ports, one per line, tab-separated: the device (its\n"
                  "  stable /dev/serial/by-id name where there is one), the Com numbers that name it\n"
                  "  ([Ports] COMn, or /dev/ttyS(n-1) by default; - for none), description, maker,\n"
                  "  serial number, and why this user may not open it (empty when they may).\n"
                  "  To use a port as Com n, put COMn=DEVICE under [Ports], or pick the port\n"
                  "  in the window's Option.\n"},
        {"help", "help [COMMAND]\n  Shows this help, or the help of one command.\n"},
    };
    return help;
}

const char* const kUsageHead =
    "Usage: quorlane-cli [--settings FILE] [--device PATH] [--codepage N] COMMAND [ARGUMENTS]\n"
    "\n"
    "Prepares and loads the multi-city clock without a window, from the same settings\n"
    "file as the window (see the end of this help; --settings FILE names another).\n"
    "--device PATH uses that serial device for this run instead of the configured port.\n"
    "--codepage N reads the settings file in Windows code page N (874, 1250 to 1258,\n"
    "932, 936, 949, 950, or 65001 for UTF-8), whatever the file names or its bytes\n"
    "suggest; names written go into the file in that code page too.\n"
    "\n"
    "Commands:\n";

const char* const kUsageTail =
    "\n"
    "Exit status: 0 success; 1 the clock did not acknowledge (for check: something\n"
    "needs attention); 2 bad usage or input (unknown city, a settings file that cannot\n"
    "be read or written); 3 the port could not be opened or failed; 4 sync\n"
    "--require-synced found this computer's clock not synchronised (or could not tell);\n"
    "130 or 143 send, sync or format was cancelled by SIGINT (Ctrl-C) or SIGTERM.\n"
    "\n"
    "Keeping the clock's time right from a timer:\n"
    "  cron (every hour):\n"
    "    0 * * * * /usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini sync\n"
    "  systemd: /etc/systemd/system/quorlane-sync.service\n"
    "    [Service]\n"
    "    Type=oneshot\n"
    "    ExecStart=/usr/bin/quorlane-cli --settings /etc/quorlane/Setting.ini sync\n"
    "  and /etc/systemd/system/quorlane-sync.timer\n"
    "    [Timer]\n"
    "    OnCalendar=hourly\n"
    "    Persistent=true\n"
    "    [Install]\n"
    "    WantedBy=timers.target\n"
    "  then: systemctl enable --now quorlane-sync.timer\n"
    "  (the package puts both units under /usr/share/doc/quorlane/examples/)\n";

// Every line of `text` indented by two blanks, as under "Commands:".
std::string indented(const std::string& text) {
    std::string out;
    for (std::size_t at = 0, next; at < text.size(); at = next) {
        next = std::min(text.find('\n', at), text.size() - 1) + 1;
        out += "  " + text.substr(at, next - at);
    }
    return out;
}

// The progress of a device command, on standard error.
class StreamProgress final : public ProgressView {
public:
    explicit StreamProgress(std::ostream& err) : m_err(err) {}
    void showCentred() override {}
    void hide() override {}
    void ShowProgress(const std::string& step) override {
        m_step = step;
        m_err << step << '\n';
    }
    void setStatus(const std::string& status) override {
        if (!status.empty()) m_err << m_step << " --- " << status << '\n';
    }
    void repaint(bool) override { m_err.flush(); }

private:
    std::ostream& m_err;
    std::string m_step;
};

// Result texts on standard output, errors on standard error.
class StreamResults final : public ResultSink {
public:
    StreamResults(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    void showResult(const ResultMessage& message) override {
        (message.error ? m_err : m_out) << message.text << std::endl;
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
};

// "YYYY-MM-DDTHH:MM:SSZ", a valid UTC date and time, or nothing.
std::optional<SysSeconds> parseUtcTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (text.size() != 20 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != 20)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month(unsigned(mo)), std::chrono::day(unsigned(d))};
    if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    return SysSeconds{std::chrono::sys_days{date}} + std::chrono::hours{h} + std::chrono::minutes{mi} +
           std::chrono::seconds{s};
}

int exitCodeFor(Outcome outcome) {
    switch (outcome) {
    case Outcome::Success:
    case Outcome::Unchanged: return kExitOk;
    case Outcome::NotAcknowledged: return kExitNotAcknowledged;
    case Outcome::Refused:
    case Outcome::NotStored: return kExitUsage;
    case Outcome::PortFailed: return kExitPort;
    case Outcome::Cancelled: return kExitInterrupted;
    }
    return kExitUsage;
}

struct Options {
    std::optional<std::filesystem::path> settings;  // --settings FILE
    std::string device;
    int codePage = 0;
    std::vector<std::string> words;  // command and its arguments
};

// A settings file named on the command line must exist; any file must be
// readable (a missing per-user file reads as all defaults).
std::string settingsProblem(const SettingsLocation& location) {
    std::error_code ec;
    if (location.source == SettingsLocation::Source::Named && !std::filesystem::exists(location.path, ec) && !ec)
        return location.path.string() + ": no such file";
    const std::string problem = settingsFileProblem(location);
    return problem.empty() ? problem : problem + "\n" + kOtherSettingsFileHint;
}

class Cli {
public:
    Cli(const Options& options, const SettingsLocation& location, CliEnv& env, const TerminalText& terminal)
        : m_options(options), m_env(env), m_terminal(terminal), m_profile(location.path) {
        location.prepare(m_profile);
        m_profile.setCodePage(options.codePage);
    }

    int run() {
        // The whole command reads one state of the file.
        Profile::View view(m_profile);
        if (const std::string problem = m_profile.encodingProblem(); !problem.empty())
            m_env.err << "quorlane-cli: warning: " << problem << '\n';
        const std::string& cmd = m_options.words[0];
        std::size_t argc = m_options.words.size() - 1;
        if (cmd == "cities" && argc == 0) return cities();
        if (cmd == "display" && argc == 0) return display();
        if (cmd == "table" && argc == 1) return table(m_options.words[1]);
        if (cmd == "apply-rule" && argc == 1) return applyRule(m_options.words[1]);
        if (cmd == "messages" && argc == 0) return messages();
        if (cmd == "send" && argc == 0) return send();
        if (cmd == "sync" && argc == 0) return sync(false);
        if (cmd == "sync" && argc == 1 && m_options.words[1] == "--require-synced") return sync(true);
        if (cmd == "format" && argc == 1) return format(m_options.words[1]);
        if (cmd == "zone" && argc == 2) return zone(m_options.words[1], m_options.words[2]);
        if (cmd == "preview" && argc == 0) return preview(m_env.clock.nowUtc(), true);
        if (cmd == "preview" && argc == 2 && m_options.words[1] == "--at") return previewAt(m_options.words[2]);
        if (cmd == "check" && argc == 0) return runCheck(m_profile, m_env.clock, false, m_env.out, m_env.err);
        if (cmd == "check" && argc == 1 && m_options.words[1] == "--take")
            return runCheck(m_profile, m_env.clock, true, m_env.out, m_env.err);
        if (cmd == "ports" && argc == 0) return listPortsCommand(m_profile, m_env.listPorts, m_env.out, m_env.err);
        return usageError(commandHelp().count(cmd) ? "wrong arguments for '" + cmd + "'" : "unknown command '" + cmd + "'");
    }

private:
    int usageError(const std::string& what) {
        m_env.err << "quorlane-cli: " << what << "\nRun 'quorlane-cli --help' for usage.\n";
        return kExitUsage;
    }

    int cities() {
        for (const std::string& name : cityNames(m_profile)) {
            const StoredCity city = readCity(m_profile, name);
            m_env.out << name << '\t' << city.attr << '\t' << city.rule << '\n';
        }
        return kExitOk;
    }

    int display() {
        for (const std::string& name : displayNames(m_profile)) m_env.out << name << '\n';
        return kExitOk;
    }

    // A city name as typed in the terminal, as text; empty after reporting it.
    std::string typedName(const std::string& typed) {
        std::optional<std::string> text = m_terminal.fromTerminal(typed);
        if (!text) m_env.err << "quorlane-cli: the name '" << typed << "' is not text in this terminal's encoding\n";
        return text.value_or("");
    }

    // The stored spelling of a typed city name, or empty after reporting it.
    std::string city(const std::string& typed) {
        const std::string text = typedName(typed);
        if (text.empty()) return {};
        std::string name = findCity(m_profile, text);
        if (name.empty()) m_env.err << "quorlane-cli: no city named '" << text << "' in " << m_profile.path().string() << '\n';
        return name;
    }


    int table(const std::string& typed) {
        std::string name = city(typed);
        if (name.empty()) return kExitUsage;
        auto rows = dstTableRows(m_profile, name, m_env.clock.localYear());
        if (rows.empty()) m_env.err << name << " does not apply daylight-saving time.\n";
        for (const DstRow& row : rows) m_env.out << row.year << '\t' << row.start << '\t' << row.end << '\n';
        return kExitOk;
    }

    int applyRule(const std::string& typed) {
        std::string name = city(typed);
        if (name.empty()) return kExitUsage;
        WriteResult result = ApplyDstRule(m_profile, m_env.clock, name);
        if (!result) {
            m_env.err << "quorlane-cli: " << result.error << '\n';
            return kExitUsage;
        }
        return kExitOk;
    }

    int send() {
        warnHostClock(m_env.clock, m_env.err);
        warnMissingDst(m_profile, m_env.clock, m_env.err);
        return device([&](DeviceContext& ctx) { return sendCities(ctx, displayNames(m_profile)); });
    }

    int sync(bool requireSynced) {
        const HostClockState state = m_env.clock.hostClockState();
        const bool unsynchronised = state.unsynchronised();
        if (unsynchronised) m_env.err << hostClockWarning(state) << '\n';
        if (requireSynced && (unsynchronised || !state.known())) {
            m_env.err << "quorlane-cli: "
                      << (unsynchronised ? "the host clock is not synchronised"
                                         : "whether the host clock is synchronised cannot be told here")
                      << "; --require-synced sends nothing.\n";
            return kExitHostClock;
        }
        return device([&](DeviceContext& ctx) { return SyncClock(ctx); }, kSyncFinished);
    }

    int messages() {
        warnMissingDst(m_profile, m_env.clock, m_env.err);
        for (std::string message : sendMessages(m_profile, m_env.clock, displayNames(m_profile))) {
            if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0) message.resize(message.size() - 2);
            m_env.out << message << '\n';
        }
        return kExitOk;
    }

    int format(const std::string& word) {
        if (word != "12" && word != "24") return usageError("the format is 12 or 24, not '" + word + "'");
        int format = word == "12" ? 0 : 1;
        int code = device([&](DeviceContext& ctx) { return sendFormatIfChanged(ctx, format); });
        if (code == kExitOk && m_lastOutcome == Outcome::Unchanged)
            m_env.out << "The clock already shows the " << word << " hour format.\n";
        return code;
    }

    int zone(const std::string& typed, const std::string& zoneId) {
        const std::string name = typedName(typed);
        if (name.empty()) return kExitUsage;
        const ZoneAnalysis analysis = analyseZone(zoneId, m_env.clock.localYear());
        const ZoneCityOutcome outcome = writeCityFromZone(m_profile, m_env.clock, name, analysis);
        if (!outcome.result) {
            m_env.err << "quorlane-cli: " << outcome.result.error << '\n';
            return kExitUsage;
        }
        m_env.out << (outcome.created ? "Created " : "Updated ") << outcome.name << " from " << analysis.zoneId << ": Attr "
                  << analysis.attr().format() << ", Rule " << analysis.rule.format() << '\n';
        for (const std::string& note : analysis.notes) m_env.err << analysis.zoneId << ": " << note << '\n';
        return kExitOk;
    }

    // The host clock matters only for "now", not for a time given with --at.
    int preview(SysSeconds utc, bool now = false) {
        if (now) warnHostClock(m_env.clock, m_env.err);
        for (const PreviewLine& line : previewDisplay(m_profile, utc)) {
            char slot[8];
            std::snprintf(slot, sizeof slot, "%.2d", line.slot);
            m_env.out << slot << '\t' << line.name << '\t' << formatShownTime(line.shown.time, true) << '\n';
        }
        return kExitOk;
    }

    int previewAt(const std::string& text) {
        std::optional<SysSeconds> utc = parseUtcTime(text);
        if (!utc) return usageError("the time is given as YYYY-MM-DDTHH:MM:SSZ (UTC), not '" + text + "'");
        return preview(*utc);
    }

    template <typename Command>
    int device(Command command, const char* successText = nullptr) {
        std::unique_ptr<SerialPort> port = m_env.makePort();
        CMSComm comm(*port, m_profile);
        if (!m_options.device.empty()) comm.setDeviceOverride(m_options.device);
        StreamProgress progress(m_env.err);
        StreamResults results(m_env.out, m_env.err);
        DeviceContext ctx{m_profile, m_env.clock, comm, m_env.waiter, progress, results};
        const SignalCancel signals(m_env.waiter);
        m_lastOutcome = command(ctx);
        if (successText && m_lastOutcome == Outcome::Success) m_env.out << successText << '\n';
        if (m_lastOutcome == Outcome::Cancelled && signals.signal() != 0) return 128 + signals.signal();
        return exitCodeFor(m_lastOutcome);
    }

    const Options& m_options;
    CliEnv& m_env;
    const TerminalText& m_terminal;
    Profile m_profile;
    Outcome m_lastOutcome = Outcome::Success;
};

}  // namespace

std::string cliHelp(const std::string& command) {
    const auto& help = commandHelp();
    if (!command.empty()) {
        auto it = help.find(command);
        return it == help.end() ? std::string() : it->second;
    }
    std::string text = kUsageHead;
    for (const char* name : {"cities", "display", "table", "apply-rule", "messages", "send", "sync", "format", "zone", "preview", "check", "ports", "help"})
        text += indented(help.at(name));
    return text + kUsageTail;
}

namespace {

// A code page given with --codepage, or 0 after saying why it cannot be used.
int codePageOption(const std::string& text, std::ostream& err) {
    const int page = codePageArgument(text);
    if (page == 0) err << "quorlane-cli: " << codePageArgumentProblem(text) << '\n';
    return page;
}

int runCliIn(const std::vector<std::string>& args, CliEnv& env, const TerminalText& terminal) {
    Options options;
    bool help = false;
    std::string badOption;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if ((a == "--settings" || a == "--device" || a == "--codepage") && i + 1 < args.size()) {
            if (a == "--settings") {
                options.settings = args[++i];
            } else if (a == "--codepage") {
                options.codePage = codePageOption(args[++i], env.err);
                if (options.codePage == 0) return kExitUsage;
            } else {
                options.device = args[++i];
            }
        } else if (a.rfind("--", 0) == 0 && options.words.empty()) {
            if (badOption.empty()) badOption = a;
        } else {
            options.words.push_back(a);
        }
    }
    const SettingsLocation location = chooseSettingsFile(options.settings, env.settingsPlaces);
    // Only when asked for: it reads the settings file to tell its encoding.
    const auto fullHelp = [&] { return cliHelp("") + "\n" + settingsHelpText(location, options.codePage); };
    if (help) {
        env.out << fullHelp();
        return kExitOk;
    }
    if (!badOption.empty()) {
        env.err << "quorlane-cli: unknown or incomplete option '" << badOption << "'\nRun 'quorlane-cli --help' for usage.\n";
        return kExitUsage;
    }
    if (options.words.empty()) {
        env.err << fullHelp();
        return kExitUsage;
    }
    if (options.words[0] == "help") {
        if (options.words.size() == 1) {
            env.out << fullHelp();
            return kExitOk;
        }
        std::string text = cliHelp(options.words[1]);
        if (text.empty()) {
            env.err << "quorlane-cli: unknown command '" << options.words[1] << "'\n";
            return kExitUsage;
        }
        env.out << text;
        return kExitOk;
    }
    if (std::string problem = settingsProblem(location); !problem.empty()) {
        env.err << "quorlane-cli: " << problem << '\n';
        return kExitUsage;
    }
    return Cli(options, location, env, terminal).run();
}

}  // namespace

int runCli(const std::vector<std::string>& args, CliEnv& env) {
    const TerminalText terminal(env.terminalCodeset);
    if (terminal.isUtf8()) return runCliIn(args, env, terminal);
    // Everything printed goes out in the terminal's encoding.
    TerminalStream out(env.out, terminal), err(env.err, terminal);
    CliEnv converted{out, err, env.settingsPlaces, env.clock, env.makePort, env.waiter, env.listPorts, env.terminalCodeset};
    return runCliIn(args, converted, terminal);
}

}  // namespace quorlane
