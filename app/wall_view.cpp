/*
 * Draws the wall preview. wallGeometry picks a column count and tile size for the slot count and
 * viewport, and arrange stores that layout. tileRect turns a slot index into the rectangle that
 * painting, slotAt and the tooltips all share. setSlots replaces the tiles and lays them out again
 * only when their number changes, reusing the height from the last arrange. paintTile scales every
 * part of a tile from the tile's height, and digitFont fits the digits.
 */
#include "wall_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace quorlane {

namespace {

// The clock's own colours: a dark face with amber digits.
const QColor kFace(0x20, 0x24, 0x28);
const QColor kRim(0x3a, 0x40, 0x46);
const QColor kDigits(0xff, 0xc8, 0x4a);
const QColor kName(0xec, 0xec, 0xec);
const QColor kDim(0x9a, 0xa0, 0xa6);
const QColor kDstBadge(0x4c, 0xc2, 0x84);
const QColor kWarning(0xe6, 0x7e, 0x22);
const QColor kOnBadge(0x10, 0x14, 0x18);

QFont pixelFont(const QFont& base, double pixels, bool bold) {
    QFont font = base;
    // Rounds to whole pixels and never goes below 6 px, so a tiny tile still gets a valid font.
    font.setPixelSize(std::max(6, int(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// The digits' font: fixed-width so the time does not jitter, as large as
// fits the tile's width.
QFont digitFont(const QFont& base, const QString& time, const QString& period, const QRect& room) {
    // Starts at 92% of the room's height and shrinks by 8% a step while the text is too wide. It
    // stops at 8 px or less, or after 40 steps. A 50 px room starts at 46 px, then tries 42 and
    // 38.
    QFont font = pixelFont(base, room.height() * 0.92, true);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    font.setStyleHint(QFont::Monospace);
    for (int i = 0; i < 40; ++i) {
        const QFontMetrics fm(font);
        // The period is drawn at half size with a third of a character as a gap, so it is measured
        // as half its width at this size plus that gap.
        const int periodWidth = period.isEmpty() ? 0 : fm.horizontalAdvance(period) / 2 + fm.averageCharWidth() / 3;
        if (fm.horizontalAdvance(time) + periodWidth <= room.width() || font.pixelSize() <= 8) break;
        font.setPixelSize(int(font.pixelSize() * 0.92));
    }
    return font;
}

}  // namespace

WallGeometry wallGeometry(int count, int width, int height) {
    // An empty wall is laid out as one tile, so the columns and tile size stay valid; its
    // contentHeight is still 0.
    const int n = std::max(count, 1);
    const int s = WallView::kSpacing;
    // Tile width that `columns` tiles allow across, with a spacing on each side and between them.
    const auto fitWidth = [&](int columns) { return double(width - (columns + 1) * s) / columns; };
    // The arrangement with the largest tiles that fits the area; on a tie the
    // one with more columns, as a wall hangs side by side.
    double best = -1;
    int bestColumns = 1;
    // Tries every column count. Four tiles in 800x400 give widths of about 145 (1 column), 303
    // (2), 256 (3) and 190 (4), so two columns of 303 win.
    for (int c = 1; c <= n; ++c) {
        const int rows = (n + c - 1) / c;
        const double byHeight = double(height - (rows + 1) * s) / rows / WallView::kTileAspect;
        const double w = std::min({fitWidth(c), byHeight, double(WallView::kMaxTileWidth)});
        // The half-pixel tolerance lets a later, wider arrangement win a near tie. `best` keeps
        // the maximum, so a slightly smaller winner does not lower the bar.
        if (w >= best - 0.5) {
            best = std::max(best, w);
            bestColumns = c;
        }
    }
    WallGeometry g;
    if (best >= WallView::kMinTileWidth) {
        g.columns = bestColumns;
        g.tileWidth = int(best);
    } else {
        // Too many for the room: the wall scrolls. Its tiles stay readable and
        // fill the height with whole rows, so none shows cut through its
        // digits; a low room (a small screen) takes smaller tiles, down to a floor.
        const double rowRoom = height - s;
        const int usualHeight = int(std::lround(WallView::kMinTileWidth * WallView::kTileAspect));
        // With a 300 px high area, about 93 px tiles plus spacing fit 2 rows in 292 px. Each row
        // then gets 146 px, which gives tiles (146 - 8) / 0.62, or 222 px wide.
        const int rowsInView = std::max(1, int(rowRoom / (usualHeight + s)));
        const int wholeRows = int((rowRoom / rowsInView - s) / WallView::kTileAspect);
        const int wanted = std::clamp(wholeRows, WallView::kSmallestTileWidth, WallView::kMaxTileWidth);
        // Only as many columns as the width holds at the wanted size, at least 1 and no more than
        // there are tiles.
        g.columns = std::clamp((width - s) / (wanted + s), 1, n);
        g.tileWidth = std::clamp(std::min(wanted, int(fitWidth(g.columns))), WallView::kSmallestTileWidth,
                                 WallView::kMaxTileWidth);
    }
    g.tileHeight = int(std::lround(g.tileWidth * WallView::kTileAspect));
    const int rows = (n + g.columns - 1) / g.columns;
    const int gridWidth = g.columns * g.tileWidth + (g.columns - 1) * s;
    // A grid wider than the area starts one spacing from the left instead of off-screen.
    g.left = std::max(s, (width - gridWidth) / 2);
    g.contentHeight = count == 0 ? 0 : rows * g.tileHeight + (rows + 1) * s;
    // When the content is taller than the area, top is 0 and the wall scrolls from its first row.
    g.top = std::max(0, (height - g.contentHeight) / 2);
    return g;
}

WallView::WallView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wall"));
    setAccessibleName(QStringLiteral("Clock preview"));
    // A Tab stop: with the focus, Ctrl+C copies the wall, the arrow and page
    // keys scroll it, and a screen reader reads every tile's text.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

QString WallView::emptyText() {
    return QStringLiteral("The Display list is empty: choose a city and press >> to show it on the clock.");
}

void WallView::setSlots(std::vector<WallSlot> tiles) {
    // The layout depends only on the tile count and area, so the same count keeps the current
    // geometry. Otherwise it is recomputed with the widget's width and the height from the last
    // arrange.
    const bool sameCount = tiles.size() == m_slots.size();
    m_slots = std::move(tiles);
    // Screen readers get either the empty-wall message or every tile's text.
    setAccessibleDescription(m_slots.empty() ? emptyText() : copyText());
    if (!sameCount) arrange(width(), m_areaHeight);
    update();
}

QString WallView::copyText() const {
    QStringList lines;
    for (const WallSlot& slot : m_slots) lines << slot.text;
    // One line per slot with no trailing newline; an empty wall copies an empty string.
    return lines.join(QLatin1Char('\n'));
}

void WallView::copy() {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(copyText());
}

int WallView::arrange(int width, int height) {
    m_areaHeight = height;
    m_geometry = wallGeometry(int(m_slots.size()), width, height);
    return m_geometry.contentHeight;
}

QRect WallView::tileRect(int index) const {
    const WallGeometry& g = m_geometry;
    // wallGeometry always sets at least one column, so this division is defined. The first row
    // starts one spacing below top.
    const int row = index / g.columns, column = index % g.columns;
    return {g.left + column * (g.tileWidth + kSpacing), g.top + kSpacing + row * (g.tileHeight + kSpacing), g.tileWidth,
            g.tileHeight};
}

int WallView::slotAt(const QPoint& pos) const {
    // Points in the gaps between tiles belong to no slot.
    for (int i = 0; i < int(m_slots.size()); ++i)
        if (tileRect(i).contains(pos)) return i;
    return -1;
}

void WallView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_slots.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText());
        // The focus frame is drawn last, over the tiles.
        if (hasFocus()) paintFocus(painter);
        return;
    }
    for (int i = 0; i < int(m_slots.size()); ++i) paintTile(painter, m_slots[i], tileRect(i));
    if (hasFocus()) paintFocus(painter);
}

void WallView::paintFocus(QPainter& painter) const {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Uses only the visible part of the widget, so inside a scrolling area the frame surrounds
    // what is in view. It is inset by a pixel so its edges are not clipped.
    option.rect = visibleRegion().boundingRect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void WallView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the focus frame appears or disappears.
    update();
}

void WallView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void WallView::paintTile(QPainter& painter, const WallSlot& slot, const QRect& r) const {
    // Every size below is a fraction of the tile height. At h = 138, the padding is 9, the header
    // is 20 high, the digits start 34 down and are 57 high, the date starts 95 down, and the strip
    // is the bottom 23.
    const double h = r.height();
    QPainterPath face;
    // The half-pixel inset puts the one-pixel rim on pixel centres inside the tile.
    face.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), h * 0.07, h * 0.07);
    painter.fillPath(face, kFace);
    painter.setPen(QPen(kRim, 1));
    painter.drawPath(face);
    painter.save();
    // Clipping to the rounded face makes the rectangular warning strip follow the tile's corners;
    // restore() at the end removes it.
    painter.setClipPath(face);

    const int pad = int(h * 0.07);
    const QRect header(r.left() + pad, r.top() + pad, r.width() - 2 * pad, int(h * 0.15));

    // Header: slot number, city name, and the DST mark at the right.
    int right = header.right();
    // The DST badge claims the right end first; `right` then limits the name, which is elided
    // before reaching the badge.
    if (slot.inDst) {
        const QFont badgeFont = pixelFont(font(), h * 0.095, true);
        const QFontMetrics fm(badgeFont);
        const QString mark = QStringLiteral("DST");
        const int w = fm.horizontalAdvance(mark) + int(h * 0.06);
        const QRect badge(header.right() - w + 1, header.top(), w, header.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(kDstBadge);
        painter.drawRoundedRect(badge, h * 0.03, h * 0.03);
        painter.setFont(badgeFont);
        painter.setPen(kOnBadge);
        painter.drawText(badge, Qt::AlignCenter, mark);
        right = badge.left() - int(h * 0.04);
    }
    const QFont numberFont = pixelFont(font(), h * 0.1, false);
    // Zero-padded to at least two digits: slot 3 shows as "03".
    const QString number = QStringLiteral("%1").arg(slot.slot, 2, 10, QLatin1Char('0'));
    painter.setFont(numberFont);
    painter.setPen(kDim);
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number + QLatin1Char(' '));
    painter.drawText(QRect(header.left(), header.top(), numberWidth, header.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     number);
    const QFont nameFont = pixelFont(font(), h * 0.12, true);
    painter.setFont(nameFont);
    painter.setPen(kName);
    // Kept non-negative when the badge leaves no room for the name.
    const QRect nameRect(header.left() + numberWidth, header.top(), std::max(0, right - header.left() - numberWidth),
                         header.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(slot.name, Qt::ElideRight, nameRect.width()));

    // The time in large digits, AM/PM beside them at half size.
    const int stripHeight = slot.missing.isEmpty() && slot.wrong.isEmpty() && !slot.notHeld ? 0 : int(h * 0.17);
    const QRect digits(r.left() + pad, int(r.top() + h * 0.25), r.width() - 2 * pad, int(h * 0.42));
    const QFont timeFont = digitFont(font(), slot.time, slot.period, digits);
    const QFontMetrics tfm(timeFont);
    QFont periodFont = timeFont;
    periodFont.setPixelSize(std::max(6, timeFont.pixelSize() / 2));
    const int periodWidth = slot.period.isEmpty() ? 0 : QFontMetrics(periodFont).horizontalAdvance(slot.period) + tfm.averageCharWidth() / 3;
    const int timeWidth = tfm.horizontalAdvance(slot.time);
    const int x = digits.left() + (digits.width() - timeWidth - periodWidth) / 2;
    // Centres the glyphs' visible height (ascent minus descent) in the digit box.
    const int baseline = digits.top() + (digits.height() + tfm.ascent() - tfm.descent()) / 2;
    painter.setFont(timeFont);
    painter.setPen(kDigits);
    painter.drawText(QPoint(x, baseline), slot.time);
    if (!slot.period.isEmpty()) {
        painter.setFont(periodFont);
        // The period shares the digits' baseline, so it sits low beside them, after the same
        // one-third-character gap that digitFont allowed for.
        painter.drawText(QPoint(x + timeWidth + tfm.averageCharWidth() / 3, baseline), slot.period);
    }

    // The date, and the strip that says the DST dates run out or the time will be wrong.
    const QFont dateFont = pixelFont(font(), h * 0.09, false);
    painter.setFont(dateFont);
    painter.setPen(kDim);
    const int dateTop = int(r.top() + h * 0.69);
    painter.drawText(QRect(r.left() + pad, dateTop, r.width() - 2 * pad, int(h * 0.12)), Qt::AlignCenter, slot.date);
    if (stripHeight > 0) {
        const QRect strip(r.left(), r.bottom() - stripHeight + 1, r.width(), stripHeight);
        painter.fillRect(strip, kWarning);
        const QRect text = strip.adjusted(pad / 2, 0, -pad / 2, 0);
        QStringList parts;
        // The warnings are always in this order, joined by "; ".
        if (slot.notHeld) parts << QStringLiteral("Not on the clock");
        if (!slot.missing.isEmpty()) parts << QStringLiteral("No DST dates for %1").arg(slot.missing);
        if (!slot.wrong.isEmpty()) parts << QStringLiteral("Wrong time in %1").arg(slot.wrong);
        const QString warning = parts.join(QStringLiteral("; "));
        QFont warnFont = pixelFont(font(), h * 0.085, true);
        // Shrinks one pixel at a time down to 9 px, then elides at the right. A font that starts
        // at 9 px or less is not shrunk.
        while (QFontMetrics(warnFont).horizontalAdvance(warning) > text.width() && warnFont.pixelSize() > 9)
            warnFont.setPixelSize(warnFont.pixelSize() - 1);
        painter.setFont(warnFont);
        painter.setPen(kOnBadge);
        painter.drawText(text, Qt::AlignCenter, QFontMetrics(warnFont).elidedText(warning, Qt::ElideRight, text.width()));
    }
    painter.restore();
}

bool WallView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = slotAt(help->pos());
        // Passing the tile's rectangle keeps the tip tied to that tile. Returning true in both
        // cases stops the base class from showing a tooltip for the whole widget.
        if (index >= 0) QToolTip::showText(help->globalPos(), m_slots[index].toolTip, this, tileRect(index));
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void WallView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, &WallView::copy);
    // The shortcut is shown in the menu; Ctrl+C outside the menu is handled in keyPressEvent.
    copyAction->setShortcut(QKeySequence::Copy);
    // Copy is disabled on an empty wall.
    copyAction->setEnabled(!m_slots.empty());
    menu.exec(event->globalPos());
}

void WallView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    // Any other key goes to the base class, which passes it on to the parent widget.
    QWidget::keyPressEvent(event);
}

}  // namespace quorlane
