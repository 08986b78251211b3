#include "cli.h"

#include <cstdio>
#include <algorithm>
#include <optional>
#include <map>
#include <ostream>
#include <system_error>

#include "city_list.h"
#include "cli_ports.h"
#include "clock_preview.h"
#include "clock.h"
#include "device_commands.h"
#include "dst_rule.h"
#include "dst_table.h"
#include "ms_comm.h"
#include "port.h"
#include "profile.h"
#include "progress_view.h"
#include "waiter.h"
#include "zone_analysis.h"
#include "zone_check.h"
#include "zone_city.h"

namespace quorlane {
namespace {

const std::map<std::string, std::string>& commandHelp() {
    static const std::map<std::string, std::string> help = {
        {"cities", "cities\n  Lists every city in the order it was added: name, Attr, Rule (tab-separated).\n"},
        {"display", "display\n  Lists the cities the clock shows, in slot order, one per line.\n"},
        {"table", "table CITY\n  Shows the city's ten-year DST table as the window does: year, start, end.\n"},
        {"apply-rule",
         "apply-rule CITY\n  Recomputes the city's ten year entries from its rule, as Add and Edit do.\n"},
        {"messages", "messages\n  Prints every message Send would transmit now, one per line; opens no port.\n"},
        {"send",
         "send\n  Loads the clock: clears its memory, then sends ten years of DST dates for every shown city.\n"},
        {"sync", "sync\n  Sets the clock's time from this computer's clock (UTC).\n"},
        {"format", "format 12|24\n  Sets the clock's display format; sent and stored only when it changes and\n"
                   "  only when the clock acknowledges it.\n"},
        {"zone", "zone CITY ZONE\n  Creates the city (or updates it, keeping its place in the lists) from a time zone\n"
                 "  such as Europe/Paris: offset, DST advance, rule and ten year entries, as the\n"
                 "  city editor's Zone... does. When no weekday rule fits the zone's dates, the year\n"
                 "  entries come from the zone's transitions and a note says so.\n"},
        {"preview", "preview [--at YYYY-MM-DDTHH:MM:SSZ]\n  Shows what the clock displays now (or at the given UTC time) for every shown city:\n"
                    "  slot, name and date and time as YYYY-MM-DD HH:MM, tab-separated, in 24-hour form.\n"},
        {"check", "check [--take]\n  Compares the cities taken from a time zone with the zone: one line per difference,\n"
                  "  city, zone, year (or Attr), stored value, zone's value, tab-separated. Exit status 0\n"
                  "  when all agree, 1 when some differ. --take writes the zone's values instead.\n"},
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
    "Usage: quorlane-cli [--settings FILE] [--device PATH] COMMAND [ARGUMENTS]\n"
    "\n"
    "Prepares and loads the multi-city clock without a window, from the same settings\n"
    "file as the window (see the end of this help; --settings FILE names another).\n"
    "--device PATH uses that serial device for this run instead of the configured port.\n"
    "\n"
    "Commands:\n";

const char* const kUsageTail =
    "\n"
    "Exit status: 0 success; 1 the clock did not acknowledge (for check: a city\n"
    "differs from its time zone); 2 bad usage or input (unknown city, a settings file\n"
    "that cannot be read or written); 3 the port could not be opened or failed.\n"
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

// check: some city differs from its time zone.
constexpr int kExitDifferences = 1;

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
    }
    return kExitUsage;
}

struct Options {
    std::optional<std::filesystem::path> settings;  // --settings FILE
    std::string device;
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
    Cli(const Options& options, const SettingsLocation& location, CliEnv& env)
        : m_options(options), m_env(env), m_profile(location.path, location.writer()) {}

    int run() {
        const std::string& cmd = m_options.words[0];
        std::size_t argc = m_options.words.size() - 1;
        if (cmd == "cities" && argc == 0) return cities();
        if (cmd == "display" && argc == 0) return display();
        if (cmd == "table" && argc == 1) return table(m_options.words[1]);
        if (cmd == "apply-rule" && argc == 1) return applyRule(m_options.words[1]);
        if (cmd == "messages" && argc == 0) return messages();
        if (cmd == "send" && argc == 0) return device([&](DeviceContext& ctx) { return sendCities(ctx, displayNames(m_profile)); });
        if (cmd == "sync" && argc == 0) return device([&](DeviceContext& ctx) { return SyncClock(ctx); }, kSyncFinished);
        if (cmd == "format" && argc == 1) return format(m_options.words[1]);
        if (cmd == "zone" && argc == 2) return zone(m_options.words[1], m_options.words[2]);
        if (cmd == "preview" && argc == 0) return preview(m_env.clock.nowUtc());
        if (cmd == "preview" && argc == 2 && m_options.words[1] == "--at") return previewAt(m_options.words[2]);
        if (cmd == "check" && argc == 0) return check(false);
        if (cmd == "check" && argc == 1 && m_options.words[1] == "--take") return check(true);
        if (cmd == "ports" && argc == 0) return listPortsCommand(m_profile, m_env.listPorts, m_env.out, m_env.err);
        return usageError(commandHelp().count(cmd) ? "wrong arguments for '" + cmd + "'" : "unknown command '" + cmd + "'");
    }

private:
    int usageError(const std::string& what) {
        m_env.err << "quorlane-cli: " << what << "\nRun 'quorlane-cli --help' for usage.\n";
        return kExitUsage;
    }

    int cities() {
        for (const std::string& name : cityNames(m_profile))
            m_env.out << name << '\t' << m_profile.GetProfileString(name, kAttrKey) << '\t'
                      << m_profile.GetProfileString(name, kRuleKey) << '\n';
        return kExitOk;
    }

    int display() {
        for (const std::string& name : displayNames(m_profile)) m_env.out << name << '\n';
        return kExitOk;
    }

    // The stored spelling of a typed city name, or empty after reporting it.
    std::string city(const std::string& typed) {
        std::string name = findCity(m_profile, typed);
        if (name.empty()) m_env.err << "quorlane-cli: no city named '" << typed << "' in " << m_profile.path().string() << '\n';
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

    int messages() {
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
        const ZoneAnalysis analysis = analyseZone(zoneId, m_env.clock.localYear());
        const ZoneCityOutcome outcome = writeCityFromZone(m_profile, m_env.clock, typed, analysis);
        if (!outcome.result) {
            m_env.err << "quorlane-cli: " << outcome.result.error << '\n';
            return kExitUsage;
        }
        m_env.out << (outcome.created ? "Created " : "Updated ") << outcome.name << " from " << analysis.zoneId << ": Attr "
                  << analysis.attr().format() << ", Rule " << analysis.rule.format() << '\n';
        for (const std::string& note : analysis.notes) m_env.err << analysis.zoneId << ": " << note << '\n';
        return kExitOk;
    }

    int preview(SysSeconds utc) {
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

    int check(bool take) {
        bool differs = false;
        const std::vector<ZoneCityCheck> checks = checkZoneCities(m_profile, m_env.clock.localYear());
        if (checks.empty()) m_env.err << "No city follows a time zone (see 'quorlane-cli help zone').\n";
        for (const ZoneCityCheck& c : checks) {
            const std::string head = c.city + '\t' + c.zone.zoneId + '\t';
            if (!c.zone.ok()) {
                m_env.err << "quorlane-cli: " << c.city << ": " << c.zone.error << '\n';
                differs = true;
                continue;
            }
            if (c.attrDiffers) m_env.out << head << "Attr\t" << c.storedAttr << '\t' << c.zone.attr().format() << '\n';
            for (const YearDifference& d : c.differences)
                m_env.out << head << d.year << '\t' << d.stored << '\t' << d.zone << '\n';
            if (!c.differs()) continue;
            if (!take) {
                differs = true;
            } else if (WriteResult r = takeZoneDates(m_profile, c); !r) {
                m_env.err << "quorlane-cli: " << r.error << '\n';
                return kExitUsage;
            } else {
                m_env.out << "Took the zone's values for " << c.city << '\n';
            }
        }
        return differs ? kExitDifferences : kExitOk;
    }

    template <typename Command>
    int device(Command command, const char* successText = nullptr) {
        std::unique_ptr<SerialPort> port = m_env.makePort();
        CMSComm comm(*port, m_profile);
        if (!m_options.device.empty()) comm.setDeviceOverride(m_options.device);
        StreamProgress progress(m_env.err);
        StreamResults results(m_env.out, m_env.err);
        DeviceContext ctx{m_profile, m_env.clock, comm, m_env.waiter, progress, results};
        m_lastOutcome = command(ctx);
        if (successText && m_lastOutcome == Outcome::Success) m_env.out << successText << '\n';
        return exitCodeFor(m_lastOutcome);
    }

    const Options& m_options;
    CliEnv& m_env;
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

int runCli(const std::vector<std::string>& args, CliEnv& env) {
    Options options;
    bool help = false;
    std::string badOption;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
        } else if ((a == "--settings" || a == "--device") && i + 1 < args.size()) {
            if (a == "--settings") options.settings = args[++i];
            else options.device = args[++i];
        } else if (a.rfind("--", 0) == 0 && options.words.empty()) {
            if (badOption.empty()) badOption = a;
        } else {
            options.words.push_back(a);
        }
    }
    const SettingsLocation location = chooseSettingsFile(options.settings, env.settingsPlaces);
    const std::string fullHelp = cliHelp("") + "\n" + settingsHelpText(location);
    if (help) {
        env.out << fullHelp;
        return kExitOk;
    }
    if (!badOption.empty()) {
        env.err << "quorlane-cli: unknown or incomplete option '" << badOption << "'\nRun 'quorlane-cli --help' for usage.\n";
        return kExitUsage;
    }
    if (options.words.empty()) {
        env.err << fullHelp;
        return kExitUsage;
    }
    if (options.words[0] == "help") {
        if (options.words.size() == 1) {
            env.out << fullHelp;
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
    return Cli(options, location, env).run();
}

}  // namespace quorlane
