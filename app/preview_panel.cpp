/*
 * Shows the clocks the Display list puts on the wall, refreshed each second by the timer and on
 * demand. Each refresh reads the current profile for every display line's shown time, DST state,
 * years missing DST dates and years with a wrong time, builds one WallSlot tile per line and hands
 * them to the WallView inside a scroll area. markNotHeld keeps per-tile flags that each later
 * refresh adds to the tiles, and setProfile switches which profile is read. The wall is arranged
 * again only when the tile count changes or the viewport is resized. When mayRead is set and
 * returns false, refresh leaves everything as it was.
 */
#include "preview_panel.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "clock.h"
#include "clock_preview.h"
#include "dst_coverage.h"
#include "profile.h"
#include "wall_view.h"
#include "zone_check.h"

namespace quorlane {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The tile's text is tab-separated: slot number, name, shown time, then "DST" and the missing-year
// and wrong-year notes only when they apply.
WallSlot wallSlot(const PreviewLine& line, bool twentyFour) {
    const ClockFace face = clockFace(line.shown.time, twentyFour);
    WallSlot slot;
    slot.slot = line.slot;
    slot.name = qs(line.name);
    slot.time = qs(face.time);
    slot.period = qs(face.period);
    slot.date = qs(face.date);
    slot.inDst = line.shown.inDst;
    // Padded to two digits with '0': slot 7 gives "07", slot 12 stays "12".
    const QString number = QStringLiteral("%1").arg(line.slot, 2, 10, QLatin1Char('0'));
    const QString shown = qs(formatShownTime(line.shown.time, twentyFour));
    slot.text = number + QLatin1Char('\t') + slot.name + QLatin1Char('\t') + shown;
    if (slot.inDst) slot.text += QStringLiteral("\tDST");
    slot.toolTip = QStringLiteral("Slot %1: %2\n%3%4").arg(number, slot.name, shown,
                                                          slot.inDst ? QStringLiteral(", daylight-saving time") : QString());
    if (!line.missingDstYears.empty()) {
        slot.missing = qs(formatYearList(line.missingDstYears));
        slot.text += QStringLiteral("\tno DST dates for ") + slot.missing;
        slot.toolTip += QLatin1Char('\n') + qs(missingDstText({line.name, line.missingDstYears})) +
                        QStringLiteral(" Check fills them.");
    }
    if (!line.wrongYears.empty()) {
        slot.wrong = qs(formatYearList(line.wrongYears));
        slot.text += QStringLiteral("\twrong time in ") + slot.wrong;
        slot.toolTip += QStringLiteral("\nThe clock will show a wrong time at some point in %1; Check says why.")
                            .arg(slot.wrong);
    }
    return slot;
}

// The clock does not hold this slot as Send would load it now.
void markNotHeldSlot(WallSlot& slot) {
    slot.notHeld = true;
    slot.text += QStringLiteral("\tnot on the clock");
    slot.toolTip += QStringLiteral("\nThe clock does not hold this slot as Send would load it now: Send to load the "
                                   "clock again.");
}

}  // namespace

PreviewPanel::PreviewPanel(const Profile& profile, const Clock& clock, QWidget* parent)
    : QGroupBox(QStringLiteral("Clock Preview"), parent), m_profile(&profile), m_clock(clock) {
    m_hostClock = new QLabel(this);
    m_hostClock->setObjectName(QStringLiteral("hostClock"));
    m_hostClock->setToolTip(QStringLiteral("The state of this computer's clock, from which Sync sets the wall"));
    m_wall = new WallView;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("wallScroll"));
    m_scroll->setWidget(m_wall);
    // The wall's size is set only by arrangeWall, not stretched by the scroll area.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The wall itself takes the focus (and Ctrl+C); the area around it is no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Viewport resizes reach eventFilter, which arranges the wall for the new size.
    m_scroll->viewport()->installEventFilter(this);
    // The clocks hang straight on the panel.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_wall->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_hostClock);
    layout->addWidget(m_scroll, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPanel::refresh);
    m_timer.start();
    refresh();
}

// Four minimum-width tiles with their spacing across, and half the largest tile width high.
QSize PreviewPanel::sizeHint() const {
    // Room for one row of comfortable tiles.
    return {4 * (WallView::kMinTileWidth + WallView::kSpacing), int(WallView::kMaxTileWidth * 0.5)};
}

QSize PreviewPanel::minimumSizeHint() const {
    const int oneRow = int(WallView::kMinTileWidth * WallView::kTileAspect) + 2 * WallView::kSpacing;
    // Room for one minimum-width tile with spacing, one row of it, the host clock label and 40
    // more pixels.
    return {WallView::kMinTileWidth + 4 * WallView::kSpacing, oneRow + m_hostClock->sizeHint().height() + 40};
}

void PreviewPanel::setProfile(const Profile& profile) {
    m_profile = &profile;
    refresh();
}

void PreviewPanel::refresh() {
    // With no mayRead set, the panel always reads.
    if (mayRead && !mayRead()) return;
    const bool twentyFour = clockShows24Hour(*m_profile);
    std::vector<PreviewLine> lines = previewDisplay(*m_profile, m_clock.nowUtc(), m_clock.localYear());
    previewMissingDst(*m_profile, m_clock.localYear(), lines);
    previewWrongYears(*m_profile, m_clock.localYear(), lines);
    std::vector<WallSlot> tiles;
    tiles.reserve(lines.size());
    for (const PreviewLine& line : lines) {
        tiles.push_back(wallSlot(line, twentyFour));
        // m_notHeld is indexed by tile position, not by slot number; positions beyond its end
        // count as held.
        const std::size_t index = tiles.size() - 1;
        if (index < m_notHeld.size() && m_notHeld[index]) markNotHeldSlot(tiles.back());
    }
    // Compared before the tiles are moved in; with the same count the arrangement stays.
    const bool countChanged = tiles.size() != m_wall->slotList().size();
    m_wall->setSlots(std::move(tiles));
    if (countChanged) arrangeWall();
    showHostClock();
}

void PreviewPanel::markNotHeld(const std::vector<bool>& notHeld) {
    if (notHeld == m_notHeld) return;
    m_notHeld = notHeld;
    refresh();
}

void PreviewPanel::showHostClock() {
    const HostClockState state = m_clock.hostClockState();
    const QString text = qs(hostClockStatus(state));
    m_hostClock->setVisible(!text.isEmpty());
    // The label is shown or hidden on every call, but text and colour are set only when the text
    // changes.
    if (text == m_hostClock->text()) return;
    m_hostClock->setText(text);
    // Not synchronised is a warning: it is what Sync will put on the wall.
    m_hostClock->setStyleSheet(state.unsynchronised() ? QStringLiteral("color: #b34700;") : QString());
}

void PreviewPanel::arrangeWall() {
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    // The full width first; when the tiles then need more height than there
    // is, the scroll bar takes its share of the width.
    int width = m_scroll->width();
    const int height = m_scroll->height();
    int needed = m_wall->arrange(width, height);
    // For example, with a 600 by 200 viewport and tiles needing 260, the tiles are arranged again
    // at 600 minus the scroll bar's width.
    if (needed > height) {
        width -= scrollBar;
        needed = m_wall->arrange(width, height);
    }
    // At least as tall as the viewport, so a short wall still fills it.
    m_wall->resize(width, std::max(needed, height));
    // A step is a row of tiles, a page the whole rows in view, so scrolling never stops with a row cut.
    const int row = m_wall->tileRect(0).height() + WallView::kSpacing;
    // Steps are set only when the first tile has a height.
    if (row > WallView::kSpacing) {
        m_scroll->verticalScrollBar()->setSingleStep(row);
        // With a viewport 500 high, spacing 10 and rows of 110, (500 - 10) / 110 = 4 whole rows,
        // so the page step is 440.
        m_scroll->verticalScrollBar()->setPageStep(std::max(row, (height - WallView::kSpacing) / row * row));
    }
}

bool PreviewPanel::eventFilter(QObject* watched, QEvent* event) {
    // The event goes on to the base filter, so the viewport still handles its resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) arrangeWall();
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace quorlane
