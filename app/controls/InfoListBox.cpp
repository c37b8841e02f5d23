#include "app/controls/InfoListBox.h"

#include "app/controls/PaletteColours.h"
#include "app/controls/FocusFrame.h"
#include "platform/ShownNames.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace {
constexpr int refreshIntervalMs = 15; // about one frame
constexpr int textIndent = 2;

// The hint as the list paints its line: one line, every character as written. QToolTip takes
// anything that might be markup as markup, so the text goes in escaped, with its blanks kept
// and no line breaks allowed.
QString plainTipMarkup(const QString& line)
{
    QString oneLine = line;
    for (QChar& c : oneLine) {
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + oneLine.toHtmlEscaped() + QStringLiteral("</p>");
}
} // namespace

InfoListBox::InfoListBox(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    followPalette();
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(1);
    // Arrows, page clicks, dragging and the wheel all come through here, never the program.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { movedByUser_ = following_ > 0; });
}

// White with black lines as designed, or the dark palette's own colours.
void InfoListBox::followPalette()
{
    const ListColours designed = listColours(palette());
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, designed.base);
    colours.setColor(QPalette::Window, designed.base);
    viewport()->setPalette(colours);
    textColour_ = designed.text;
    viewport()->update();
}

void InfoListBox::beginFollowing()
{
    if (following_++ == 0)
        movedByUser_ = false;
}

void InfoListBox::endFollowing()
{
    if (following_ == 0 || --following_ > 0)
        return;
    movedByUser_ = false;
    refreshTimer_.stop();
    updateScrollRange();
    showNewestLine();
    refreshNow();
}

void InfoListBox::showNewestLine()
{
    if (count() > 0)
        horizontalScrollBar()->setValue((count() - 1) / linesPerColumn());
}

void InfoListBox::addLine(const QString& line)
{
    lines_.append(line);
    lineAppended();
}

void InfoListBox::addNameLine(QByteArrayView name)
{
    if (showsAsItsBytes(name))
        lines_.appendUtf8(name);
    else
        lines_.append(shownName(name));
    lineAppended();
}

void InfoListBox::addDrawnLine(const std::shared_ptr<const LineSource>& source, std::size_t index)
{
    lines_.appendDrawn(source, index);
    lineAppended();
}

// Observers hear of the first line appended since the view was last refreshed, not of
// every line: a listing appends a line a yield, and a signal each would cost it as much as
// the line itself.
void InfoListBox::lineAppended()
{
    scheduleRefresh();
    if (!appendsTold_) {
        appendsTold_ = true;
        Q_EMIT linesAdded(count() - 1);
    }
}

void InfoListBox::clear()
{
    lines_.clear();
    appendsTold_ = false;
    current_ = -1;
    refreshTimer_.stop();
    updateScrollRange();
    viewport()->update();
    Q_EMIT cleared();
}

QString InfoListBox::line(int index) const
{
    Q_ASSERT(index >= 0 && index < count());
    return lines_.at(index);
}

QStringList InfoListBox::lines() const
{
    QStringList copy;
    copy.reserve(count());
    for (int index = 0; index < count(); ++index)
        copy.append(lines_.at(index));
    return copy;
}

int InfoListBox::lineHeight() const
{
    return fontMetrics().height();
}

int InfoListBox::rowsFor(int height) const
{
    return std::max(1, height / std::max(1, lineHeight()));
}

// Rows per column are worked out from the space below the scroll bar whenever more than
// one column is needed, so showing the bar never changes how many columns there are.
int InfoListBox::linesPerColumn() const
{
    const int fullHeight = contentsRect().height();
    const int rowsWithoutBar = rowsFor(fullHeight);
    if (count() <= rowsWithoutBar)
        return rowsWithoutBar;
    const int barHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return rowsFor(fullHeight - barHeight);
}

int InfoListBox::lineAt(const QPoint& point) const
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= viewport()->width())
        return -1;
    const int rows = linesPerColumn();
    const int row = point.y() / std::max(1, lineHeight());
    if (row >= rows)
        return -1;
    const int column = horizontalScrollBar()->value() + point.x() / std::max(1, viewport()->width());
    const long long index = static_cast<long long>(column) * rows + row;
    return index < count() ? static_cast<int>(index) : -1;
}

void InfoListBox::scheduleRefresh()
{
    if (!refreshTimer_.isActive())
        refreshTimer_.start(refreshIntervalMs, Qt::PreciseTimer, this);
}

void InfoListBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != refreshTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    refreshTimer_.stop();
    refreshNow();
}

// Lines appended below the visible column change nothing on screen but the scroll bar, so
// the viewport is repainted only when the part of the list it shows has changed.
void InfoListBox::refreshNow()
{
    appendsTold_ = false;
    updateScrollRange();
    if (following_ > 0 && !movedByUser_)
        showNewestLine();
    const int shown = visibleEnd();
    if (shown != shownEnd_) {
        shownEnd_ = shown;
        viewport()->update();
    }
}

int InfoListBox::visibleEnd() const
{
    const int rows = linesPerColumn();
    return std::min(count(), (horizontalScrollBar()->value() + 1) * rows);
}

void InfoListBox::updateScrollRange()
{
    const int rows = linesPerColumn();
    const int columns = count() == 0 ? 1 : (count() + rows - 1) / rows;
    horizontalScrollBar()->setRange(0, std::max(0, columns - 1));
}

bool InfoListBox::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::event(event);
    if (toolTip().isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainTipMarkup(toolTip()), this, QRect(),
                           toolTipDuration());
    }
    return true;
}

void InfoListBox::paintEvent(QPaintEvent*)
{
    shownEnd_ = visibleEnd();
    QPainter painter(viewport());
    const int height = lineHeight();
    const int width = viewport()->width();
    const int rows = linesPerColumn();
    const int first = horizontalScrollBar()->value() * rows;
    const int last = std::min(count(), first + rows);
    const QPalette& colours = palette();
    for (int index = first; index < last; ++index) {
        const QRect cell(0, (index - first) * height, width, height);
        const bool selected = index == current_;
        painter.setClipRect(cell);
        if (selected)
            painter.fillRect(cell, colours.brush(QPalette::Highlight));
        painter.setPen(selected ? colours.color(QPalette::HighlightedText) : textColour_);
        painter.drawText(cell.adjusted(textIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         lines_.at(index));
    }
    if (hasFocus())
        paintFocusFrame(painter);
}

// A frame in the palette's highlight inside the list's edge, however the focus came: the
// list itself stays white (a style's focus frame may tint all of it, as Fusion's does), and
// on the current line the frame would be lost in the highlight.
void InfoListBox::paintFocusFrame(QPainter& painter) const
{
    painter.setClipping(false);
    ::paintFocusFrame(painter, viewport()->rect(),
                      focusFrameColour(palette(), viewport()->palette().color(QPalette::Base)));
}

void InfoListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void InfoListBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateScrollRange();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        followPalette();
    }
}

// Reached by the keyboard, the list shows where the keys act: the line chosen before, or
// else the first line in view. A click chooses its own line (or none) as it always has.
void InfoListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                            || reason == Qt::ShortcutFocusReason;
    if (byKeyboard && current_ < 0 && count() > 0)
        setCurrent(horizontalScrollBar()->value() * linesPerColumn());
    viewport()->update();
}

void InfoListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void InfoListBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

void InfoListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    Q_EMIT mouseMoved(point.x(), point.y());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void InfoListBox::mousePressEvent(QMouseEvent* event)
{
    const int index = lineAt(event->position().toPoint());
    if (index >= 0)
        setCurrent(index);
    QAbstractScrollArea::mousePressEvent(event);
}

void InfoListBox::keyPressEvent(QKeyEvent* event)
{
    // Some window systems turn the Menu key into a context-menu event of their own as
    // well; that one comes first and opens the menu, which then takes this key press.
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        Q_EMIT contextMenuRequested(keyboardMenuPosition());
        return;
    }
    if (count() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const std::optional<int> target = lineAfterKey(event->key());
    if (!target) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    setCurrent(std::clamp(*target, 0, count() - 1));
}

std::optional<int> InfoListBox::lineAfterKey(int key) const
{
    const int rows = linesPerColumn();
    switch (key) {
    case Qt::Key_Up:
        return current_ - 1;
    case Qt::Key_Down:
        return current_ + 1;
    // The list shows one column at a time, so a page is a column.
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        return current_ - rows;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        return current_ < 0 ? 0 : current_ + rows;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count() - 1;
    default:
        return std::nullopt;
    }
}

void InfoListBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        Q_EMIT contextMenuRequested(keyboardMenuPosition());
        return;
    }
    const int index = lineAt(viewport()->mapFromGlobal(event->globalPos()));
    if (index >= 0)
        setCurrent(index);
    Q_EMIT contextMenuRequested(event->globalPos());
}

// Beside the current line when it is in view, otherwise at the list's top left corner.
QPoint InfoListBox::keyboardMenuPosition() const
{
    QPoint at(textIndent, lineHeight() / 2);
    const int rows = linesPerColumn();
    const int first = horizontalScrollBar()->value() * rows;
    if (current_ >= first && current_ < first + rows)
        at.ry() += (current_ - first) * lineHeight();
    return viewport()->mapToGlobal(at);
}

void InfoListBox::setCurrent(int index)
{
    const bool moved = index != current_;
    current_ = index;
    movedByUser_ = following_ > 0;
    const int rows = linesPerColumn();
    QScrollBar* bar = horizontalScrollBar();
    updateScrollRange();
    const int column = index / rows;
    if (column != bar->value())
        bar->setValue(column);
    viewport()->update();
    if (moved)
        Q_EMIT currentLineChanged(index);
}
