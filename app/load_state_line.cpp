/*
 * A row of labels under the preview, plus a History... button. A one-second timer calls refresh.
 * refresh reads the history again only when its stamp changed or is empty, works out a LoadState
 * from the records, the profile's messages and the clock, and turns the held slots into not-held
 * flags. Those flags are emitted only when they change. show fills the labels from that state and
 * from the stored problems, giving each label its text only when it differs.
 */
#include "load_state_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "city_list.h"
#include "clock.h"
#include "command_history.h"
#include "device_commands.h"
#include "history_text.h"
#include "profile.h"

namespace quorlane {

namespace {

// The colour the window gives its warnings (as the host clock's).
const QString kWarningStyle = QStringLiteral("color: #b34700;");

}  // namespace

// The profile is held by pointer so setProfile can point it elsewhere. The clock is held by
// reference and must outlive the widget.
LoadStateLine::LoadStateLine(const Profile& profile, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_profile(&profile), m_clock(clock) {
    m_load = new QLabel(this);
    m_load->setObjectName(QStringLiteral("loadState"));
    m_load->setWordWrap(true);
    m_load->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sync = new QLabel(this);
    m_sync->setObjectName(QStringLiteral("lastSync"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("historyProblem"));
    m_problem->setStyleSheet(kWarningStyle);
    m_problem->setWordWrap(true);
    m_problem->hide();
    m_history = new QPushButton(QStringLiteral("History..."), this);
    m_history->setObjectName(QStringLiteral("history"));
    // With autoDefault off, Enter in the dialog does not press History....
    m_history->setAutoDefault(false);
    m_history->setToolTip(QStringLiteral("Every Send, Sync, format change and upkeep with this settings file"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load, 1);
    layout->addWidget(m_sync);
    layout->addWidget(m_problem, 1);
    layout->addWidget(m_history);
    // The click only emits historyRequested. Opening the list is left to whoever receives it.
    connect(m_history, &QPushButton::clicked, this, &LoadStateLine::historyRequested);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &LoadStateLine::refresh);
    m_timer.start();
}

void LoadStateLine::setHistory(HistoryLog* history) {
    m_log = history;
    // Clearing the stamp and the last read makes refresh read the new log, even when its stamp
    // equals the old log's.
    m_stamp.clear();
    m_read = {};
    refresh();
}

void LoadStateLine::setProfile(const Profile& profile) {
    m_profile = &profile;
    refresh();
}

void LoadStateLine::refresh() {
    // Without a log, or while this window's command runs, the labels keep what they last showed.
    if (!m_log || m_commandRunning) return;
    if (mayRead && !mayRead()) return;
    // A history no one wrote to since is not read again: a full one takes tens of milliseconds.
    const std::string stamp = m_log->stamp();
    // An empty stamp cannot tell of changes, so the history is read every time.
    if (stamp.empty() || stamp != m_stamp) {
        m_read = m_log->read();
        m_stamp = stamp;
    }
    const std::vector<std::string> now = sendMessages(*m_profile, m_clock, displayNames(*m_profile));
    m_state = loadStateOf(m_read.records, clockKeyOf(*m_profile), now, m_clock.localYear());
    std::vector<bool> notHeld;
    if (m_state.lastSend)
        for (bool held : heldSlots(m_state, now)) notHeld.push_back(!held);
    show();
    // The flags are emitted only when they differ, so the preview is not marked again every
    // second.
    if (notHeld != m_notHeld) {
        m_notHeld = std::move(notHeld);
        emit notHeldSlotsChanged(m_notHeld);
    }
}

void LoadStateLine::setHistoryProblem(const QString& problem) {
    // Only show runs here, so the history is not read again.
    m_writeProblem = problem;
    show();
}

void LoadStateLine::setFileProblem(const QString& problem) {
    m_fileProblem = problem;
    show();
}

void LoadStateLine::show() {
    const bool warns = !m_state.matches();
    const QString load = QString::fromStdString(m_state.text());
    // The text is set only when it differs, so the once-a-second update leaves a mouse selection
    // in the label alone.
    if (m_load->text() != load) m_load->setText(load);
    m_load->setStyleSheet(warns ? kWarningStyle : QString());
    // The last Send's text becomes a tooltip only while the line warns and a Send is recorded.
    m_load->setToolTip(warns && m_state.lastSend ? QString::fromStdString(lastSendText(*m_state.lastSend)) : QString());
    const QString sync = QString::fromStdString(m_state.syncText(m_clock.nowUtc()));
    if (m_sync->text() != sync) m_sync->setText(sync);
    m_sync->setStyleSheet(m_state.lastSyncFailed ? kWarningStyle : QString());
    // The sync label is hidden when there is nothing to say.
    m_sync->setVisible(!sync.isEmpty());
    // The file problem comes first, then the write problem, then the history's read error.
    const QString problem = !m_fileProblem.isEmpty()    ? m_fileProblem
                            : !m_writeProblem.isEmpty() ? m_writeProblem
                                                        : QString::fromStdString(m_read.error);
    if (m_problem->text() != problem) m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

}  // namespace quorlane
