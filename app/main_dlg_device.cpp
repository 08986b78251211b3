// The main window's device commands: Send, Sync, the sync timer and Option.
// Each holds the port for its whole run, result box included; a sync timer
// tick that comes meanwhile is kept and run once the command has ended.

#include <QListWidget>
#include <QScopeGuard>
#include <optional>
#include <utility>

#include "device_commands.h"
#include "device_settings.h"
#include "main_dlg.h"
#include "option_dlg.h"
#include "profile.h"
#include "progress_dlg.h"
#include "prompter.h"

namespace quorlane {

namespace {

constexpr int kSyncTimerId = 1;
constexpr std::uint32_t kMsPerMinute = 60000;

// Result boxes of the device commands, owned by the main window.
class BoxResults final : public ResultSink {
public:
    BoxResults(Prompter& prompter, QWidget* owner) : m_prompter(prompter), m_owner(owner) {}
    void showResult(const ResultMessage& message) override {
        m_prompter.message(m_owner, QString::fromStdString(message.caption), QString::fromStdString(message.text),
                           message.error ? Prompter::Icon::Critical : Prompter::Icon::Information);
    }
    void showWarning(const std::string& text) override {
        m_prompter.message(m_owner, QStringLiteral("History"), QString::fromStdString(text), Prompter::Icon::Warning);
    }

private:
    Prompter& m_prompter;
    QWidget* m_owner;
};

std::vector<std::string> displayEntries(const QListWidget& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i) names.push_back(list.item(i)->text().toStdString());
    return names;
}

}  // namespace

void CMainDlg::OnSend() {
    if (m_deviceBusy) return;
    {
        m_deviceBusy = true;
        const auto release = qScopeGuard([this] { m_deviceBusy = false; });
        BoxResults results(m_prompter, this);
        DeviceContext ctx{m_profile, m_clock, m_comm, m_waiter, *m_wndProgress, results, *m_history, kFromWindow};
        sendCities(ctx, displayEntries(*m_listDisplay));
    }
    if (std::exchange(m_syncPending, false)) OnTimer(kSyncTimerId);
}

bool CMainDlg::SyncClock() { return syncClockFrom(kFromWindow); }

bool CMainDlg::syncClockFrom(const char* origin) {
    BoxResults results(m_prompter, this);
    DeviceContext ctx{m_profile, m_clock, m_comm, m_waiter, *m_wndProgress, results, *m_history, origin};
    return quorlane::SyncClock(ctx) == Outcome::Success;
}

void CMainDlg::OnSync() {
    if (m_deviceBusy) return;
    {
        m_deviceBusy = true;
        const auto release = qScopeGuard([this] { m_deviceBusy = false; });
        if (SyncClock())
            m_prompter.message(this, QString::fromLatin1(kSyncCaption), QString::fromLatin1(kSyncFinished),
                               Prompter::Icon::Information);
    }
    if (std::exchange(m_syncPending, false)) OnTimer(kSyncTimerId);
}

void CMainDlg::OnTimer(int id) {
    if (id != kSyncTimerId) return;
    if (m_deviceBusy) {
        m_syncPending = true;
        return;
    }
    m_deviceBusy = true;
    const auto release = qScopeGuard([this] { m_deviceBusy = false; });
    syncClockFrom(kFromWindowTimer);
    // A tick during our own timed sync (or its port error box) is not owed
    // another run: the time was just sent, or the operator is just being told
    // why it could not be. This also keeps such boxes to one at a time.
    m_syncPending = false;
}

void CMainDlg::OnOption() {
    if (m_deviceBusy) return;
    {
        m_deviceBusy = true;
        const auto release = qScopeGuard([this] { m_deviceBusy = false; });
        runOptionDialog();
    }
    // A tick that came while the dialog was open runs now, however it closed
    // (OK, Cancel, a failed write), unless automatic sync was just switched off.
    if (std::exchange(m_syncPending, false) && m_syncTimer.isActive()) OnTimer(kSyncTimerId);
}

void CMainDlg::runOptionDialog() {
    COptionDlg dlg(m_prompter, m_profile, this, m_listPorts);
    const OptionSettings inFile = OptionSettings::read(m_profile);
    dlg.m_nFormat = inFile.format;
    dlg.m_bAutoSync = inFile.autoSync;
    dlg.m_nPeriod = SyncTimer::intervalForPeriod(inFile.period) / kMsPerMinute;
    dlg.m_nCom = static_cast<std::uint32_t>(inFile.com);
    dlg.m_nBaud = static_cast<std::uint32_t>(inFile.baud);
    dlg.m_nID = static_cast<std::uint32_t>(inFile.id);
    if (!m_prompter.runDialog(dlg)) return;

    m_syncTimer.stop();
    // Stop at the first failed write: one box, and no format sent from
    // settings that were only partly stored. All go in under one lock.
    FileChange change(*this);
    OptionSettings chosen;
    chosen.autoSync = dlg.m_bAutoSync;
    chosen.period = static_cast<int>(dlg.m_nPeriod);
    chosen.com = static_cast<int>(dlg.m_nCom);
    chosen.baud = static_cast<int>(dlg.m_nBaud);
    chosen.id = static_cast<int>(dlg.m_nID);
    const bool stored = bool(change) && checkWrite(chosen.write(m_profile)) &&
                        (!dlg.portChanged() || checkWrite(writePortDevice(m_profile, chosen.com, dlg.m_strPort)));
    change.release();  // not held while the device is talked to
    if (dlg.m_bAutoSync != 0) m_syncTimer.start(dlg.m_nPeriod * kMsPerMinute);
    if (!stored) return;

    BoxResults results(m_prompter, this);
    DeviceContext ctx{m_profile, m_clock, m_comm, m_waiter, *m_wndProgress, results, *m_history, kFromWindow};
    sendFormatIfChanged(ctx, dlg.m_nFormat);
}

}  // namespace quorlane
