#include "load_state_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "history_text.h"
#include "load_state.h"

namespace quorlane {

namespace {

// The colour the window gives its warnings (as the host clock's).
const QString kWarningStyle = QStringLiteral("color: #b34700;");

}  // namespace

LoadStateLine::LoadStateLine(QWidget* parent) : QWidget(parent) {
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
    m_history->setToolTip(QStringLiteral("Every Send, Sync, format change and upkeep of this settings file"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load, 1);
    layout->addWidget(m_sync);
    layout->addWidget(m_problem, 1);
    layout->addWidget(m_history);
    connect(m_history, &QPushButton::clicked, this, &LoadStateLine::historyRequested);
}

void LoadStateLine::showState(const LoadState& state, SysSeconds now) {
    m_warns = !state.matches();
    const QString load = QString::fromStdString(state.text());
    if (m_load->text() != load) m_load->setText(load);
    m_load->setStyleSheet(m_warns ? kWarningStyle : QString());
    m_load->setToolTip(m_warns && state.lastSend ? QString::fromStdString(lastSendText(*state.lastSend)) : QString());
    const QString sync = state.lastSync ? QString::fromStdString(timeSetText(*state.lastSync, now)) : QString();
    if (m_sync->text() != sync) m_sync->setText(sync);
    m_sync->setVisible(!sync.isEmpty());
}

void LoadStateLine::setHistoryProblem(const QString& problem) {
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}

}  // namespace quorlane
