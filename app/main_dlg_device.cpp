// The main window's device commands: Send, Sync, the sync timer and Option.
// Each holds the port for its whole run, result box included; a sync timer
// tick that comes meanwhile is kept and run once the command has ended.

#include <QScopeGuard>
#include <utility>

#include "city_list.h"
#include "command_history.h"
#include "device_commands.h"
#include "device_settings.h"
#include "display_list_view.h"
#include "history_dlg.h"
#include "history_text.h"
#include "load_state_line.h"
#include "main_dlg.h"
#include "option_dlg.h"
#include "profile.h"
#include "progress_dlg.h"
#include "prompter.h"

namespace quorlane {

namespace {

constexpr int kSyncTimerId = 1;
constexpr std::uint32_t kMsPerMinute = 60000;

// Result boxes of the device commands, owned by the main window; a warning
// (the history could not be written) goes to the line under the preview
// rather than into a box at every timed sync.
class BoxResults final : public ResultSink {
public:
    BoxResults(Prompter& prompter, QWidget* owner, LoadStateLine& line)
        : m_prompter(prompter), m_owner(owner), m_line(line) {}
    void showResult(const ResultMessage& message) override {
        m_prompter.message(m_owner, QString::fromStdString(message.caption), QString::fromStdString(message.text),
                           message.error ? Prompter::Icon::Critical : Prompter::Icon::Information,
                           QString::fromStdString(message.detail).trimmed());
    }
    void showWarning(const std::string& text) override { m_line.setHistoryProblem(QString::fromStdString(text)); }

private:
    Prompter& m_prompter;
    QWidget* m_owner;
    LoadStateLine& m_line;
};

}  // namespace

bool CMainDlg::runDeviceCommand(TickAfter tick, const std::function<void()>& command) {
    if (m_deviceBusy) return false;
    // Nothing is sent from a settings file that is gone: the port, the device
    // number and the cities would be guesses. A timed sync is let go quietly;
    // the line under the preview says why.
    if (tick == TickAfter::Drop ? noticeFileGone() : refuseWhileGone(QStringLiteral("nothing is sent to the clock")))
        return true;
    {
        m_deviceBusy = true;
        m_controls.loadState->setCommandRunning(true);
        const auto release = qScopeGuard([this] {
            m_deviceBusy = false;
            m_controls.loadState->setCommandRunning(false);
        });
        m_controls.loadState->setHistoryProblem({});
        command();
    }
    m_controls.loadState->refresh();
    // An open History... shows what the command recorded (a timed Sync, say).
    if (m_historyDlg) m_historyDlg->refresh();
    const bool ticked = std::exchange(m_syncPending, false);
    if (ticked && (tick == TickAfter::Run || (tick == TickAfter::RunIfTimerOn && m_syncTimer.isActive())))
        OnTimer(kSyncTimerId);
    return true;
}

void CMainDlg::withDevice(const char* origin, const std::function<void(DeviceContext&)>& use) {
    BoxResults results(m_prompter, this, *m_controls.loadState);
    DeviceContext ctx{*m_profile, m_clock, m_comm, m_waiter, *m_wndProgress, results, *m_history, origin};
    use(ctx);
}

void CMainDlg::OnSend() {
    runDeviceCommand(TickAfter::Run, [this] {
        // What the file holds, which the list shows: never a change it could not save.
        withDevice(kFromWindow, [this](DeviceContext& ctx) { sendCities(ctx, displayNames(*m_profile)); });
    });
}

bool CMainDlg::SyncClock() { return syncClockFrom(kFromWindow); }

bool CMainDlg::syncClockFrom(const char* origin) {
    bool synced = false;
    withDevice(origin, [&synced](DeviceContext& ctx) { synced = quorlane::SyncClock(ctx) == Outcome::Success; });
    return synced;
}

void CMainDlg::OnSync() {
    runDeviceCommand(TickAfter::Run, [this] {
        if (SyncClock())
            m_prompter.message(this, QString::fromLatin1(kSyncCaption), QString::fromLatin1(kSyncFinished),
                               Prompter::Icon::Information);
    });
}

void CMainDlg::OnTimer(int id) {
    if (id != kSyncTimerId) return;
    // A tick during our own timed sync (or its port error box) is not owed
    // another run: the time was just sent, or the operator is just being told
    // why it could not be. This also keeps such boxes to one at a time.
    if (!runDeviceCommand(TickAfter::Drop, [this] { syncClockFrom(kFromWindowTimer); })) m_syncPending = true;
}

// A tick that came while the dialog was open runs once it closes (OK, Cancel,
// a failed write), unless automatic sync was just switched off.
void CMainDlg::OnOption() { runDeviceCommand(TickAfter::RunIfTimerOn, [this] { runOptionDialog(); }); }

void CMainDlg::runOptionDialog() {
    COptionDlg dlg(m_prompter, *m_profile, this, m_listPorts);
    OptionSettings inFile = OptionSettings::read(*m_profile);
    inFile.period = static_cast<int>(SyncTimer::intervalForPeriod(inFile.period) / kMsPerMinute);
    dlg.setSettings(inFile);
    if (!m_prompter.runDialog(dlg)) return;

    m_syncTimer.stop();
    // Stop at the first failed write: one box, and no format sent from
    // settings that were only partly stored. All go in under one lock.
    FileChange change(*this);
    const OptionSettings chosen = dlg.settings();
    const bool stored = bool(change) && checkWrite(chosen.write(*m_profile)) &&
                        (!dlg.portChanged() || checkWrite(writePortDevice(*m_profile, chosen.com, dlg.m_strPort))) &&
                        change.commit();
    change.release();  // not held while the device is talked to
    if (chosen.autoSync != 0) m_syncTimer.start(static_cast<std::uint32_t>(chosen.period) * kMsPerMinute);
    if (!stored) return;

    withDevice(kFromWindow, [&chosen](DeviceContext& ctx) { sendFormatIfChanged(ctx, chosen.format); });
}

void CMainDlg::useHistory(HistoryLog& history) {
    m_history = &history;
    m_controls.loadState->setHistory(m_history);
}

void CMainDlg::OnHistory() {
    HistoryDlg dlg(*m_history, clockKeyOf(*m_profile).settings, this);
    m_historyDlg = &dlg;
    m_prompter.runDialog(dlg);
    m_historyDlg = nullptr;
}

}  // namespace quorlane
