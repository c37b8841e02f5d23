/*
 * Presents the list box to a screen reader as a list with one child per line, and reports its
 * changes as accessibility events. The events object listens to the list's signals and its
 * focus-in events, and keeps a count of the lines already told of, so that appended lines go out
 * as one row range. Line interfaces are made on request, registered with QAccessible and
 * remembered by index. Clearing the list drops them before the reset is announced, so that a
 * reader who then asks again meets no stale line.
 */
#include "app/controls/InfoListAccessible.h"

#include "app/controls/InfoListBox.h"

#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace {
constexpr int AddedLinesIntervalMs = 100;
}

// Lines already in the list count as told: with 40 there at the start, the first insertion
// reported begins at row 40.
InfoListAccessibilityEvents::InfoListAccessibilityEvents(InfoListBox* list, InfoListAccessible& owner)
    : list_(list), owner_(owner), linesTold_(list->count())
{
    addedLinesTimer_.setSingleShot(true);
    addedLinesTimer_.setInterval(AddedLinesIntervalMs);
    connect(&addedLinesTimer_, &QTimer::timeout, this, &InfoListAccessibilityEvents::flushAddedLines);
    connect(list, &InfoListBox::linesAdded, this, &InfoListAccessibilityEvents::linesAdded);
    connect(list, &InfoListBox::cleared, this, &InfoListAccessibilityEvents::cleared);
    connect(list, &InfoListBox::currentLineChanged, this, &InfoListAccessibilityEvents::currentMoved);
    list->installEventFilter(this);
}

void InfoListAccessibilityEvents::linesAdded(int)
{
    // A running timer is left alone. Restarting it for each signal would put the event off for as
    // long as lines kept coming.
    if (!addedLinesTimer_.isActive())
        addedLinesTimer_.start();
}

// Lines are only ever appended until the list is cleared, so the lines not yet told of are
// those past the ones told of.
void InfoListAccessibilityEvents::flushAddedLines()
{
    // currentMoved also calls this directly, which leaves a pending timeout nothing to do.
    addedLinesTimer_.stop();
    if (!list_ || list_->count() <= linesTold_)
        return;
    QAccessibleTableModelChangeEvent event(list_, QAccessibleTableModelChangeEvent::RowsInserted);
    // Both rows are inclusive: with 40 lines told of and 55 in the list, the event covers rows 40
    // to 54 and the count becomes 55.
    event.setFirstRow(linesTold_);
    event.setLastRow(list_->count() - 1);
    // Updated before the event goes out, so a flush reached again from within the update finds
    // nothing left to report.
    linesTold_ = list_->count();
    QAccessible::updateAccessibility(&event);
}

void InfoListAccessibilityEvents::cleared()
{
    addedLinesTimer_.stop();
    linesTold_ = 0;
    owner_.forgetLines();
    if (!list_)
        return;
    QAccessibleTableModelChangeEvent event(list_, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

// A reader asks for the line it is told about, so the lines added before it are made known
// first.
void InfoListAccessibilityEvents::currentMoved(int)
{
    flushAddedLines();
    announceCurrent();
}

// Selection is told whether or not the list has the focus; a focus event follows only when it has,
// since the reader's focus is elsewhere otherwise.
void InfoListAccessibilityEvents::announceCurrent()
{
    if (!list_ || list_->currentLine() < 0)
        return;
    QAccessibleEvent selection(list_, QAccessible::Selection);
    selection.setChild(list_->currentLine());
    QAccessible::updateAccessibility(&selection);
    if (list_->hasFocus())
        announceFocus();
}

void InfoListAccessibilityEvents::announceFocus()
{
    QAccessibleEvent focus(list_, QAccessible::Focus);
    focus.setChild(list_->currentLine());
    QAccessible::updateAccessibility(&focus);
}

// The filter sees FocusIn before the list does. When Tab reaches a list with no current line,
// nothing is announced here; the list then chooses a line, and its currentLineChanged signal leads
// to the announcement instead. The event is always passed on.
bool InfoListAccessibilityEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::FocusIn && list_->currentLine() >= 0)
        announceFocus();
    return QObject::eventFilter(watched, event);
}

InfoListAccessible::InfoListAccessible(InfoListBox* list)
    : QAccessibleWidget(list, QAccessible::List), events_(std::make_unique<InfoListAccessibilityEvents>(list, *this))
{
}

InfoListAccessible::~InfoListAccessible()
{
    // The events object goes first, so no signal from the list can reach this interface while its
    // lines are being dropped.
    events_.reset();
    forgetLines();
}

InfoListBox* InfoListAccessible::list() const
{
    return static_cast<InfoListBox*>(widget());
}

void InfoListAccessible::forgetLines()
{
    // Deleting by id removes the interface from QAccessible's cache and destroys it, so pointers
    // handed out by child() are dead after this.
    for (const auto& [index, id] : lineIds_)
        QAccessible::deleteAccessibleInterface(id);
    lineIds_.clear();
}

int InfoListAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface* InfoListAccessible::child(int index) const
{
    if (index < 0 || index >= list()->count())
        return nullptr;
    // The same index gives the same interface until forgetLines, so a reader can recognise a line
    // it has met before.
    if (const auto known = lineIds_.find(index); known != lineIds_.end())
        return QAccessible::accessibleInterface(known->second);
    auto* line = new InfoLineAccessible(list(), index); // owned by QAccessible's cache
    lineIds_.emplace(index, QAccessible::registerAccessibleInterface(line));
    return line;
}

int InfoListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Role and parent are checked before the cast below, which is valid only for a line of this
    // list.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    const int index = static_cast<const InfoLineAccessible*>(child)->index();
    return index < list()->count() ? index : -1;
}

QAccessibleInterface* InfoListAccessible::childAt(int x, int y) const
{
    const QPoint inViewport = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const int index = list()->lineAt(inViewport);
    return index >= 0 ? child(index) : nullptr;
}

QAccessibleInterface* InfoListAccessible::focusChild() const
{
    if (!list()->hasFocus() || list()->currentLine() < 0)
        return nullptr;
    return child(list()->currentLine());
}

QAccessible::State InfoListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
}

InfoLineAccessible::InfoLineAccessible(InfoListBox* list, int index) : list_(list), index_(index)
{
}

bool InfoLineAccessible::isValid() const
{
    return list_ && index_ < list_->count();
}

// A line is no QObject, so its interface cannot be looked up by object; child() registers it and
// keeps the id instead.
QObject* InfoLineAccessible::object() const
{
    return nullptr;
}

QWindow* InfoLineAccessible::window() const
{
    const QWidget* top = list_ ? list_->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* InfoLineAccessible::parent() const
{
    return list_ ? QAccessible::queryAccessibleInterface(list_) : nullptr;
}

QAccessibleInterface* InfoLineAccessible::child(int) const
{
    return nullptr;
}

int InfoLineAccessible::childCount() const
{
    return 0;
}

int InfoLineAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* InfoLineAccessible::childAt(int, int) const
{
    return nullptr;
}

// The text is read from the list at each request, and only as the name; other kinds of text come
// back empty.
QString InfoLineAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return QString();
    return list_->line(index_);
}

void InfoLineAccessible::setText(QAccessible::Text, const QString&)
{
}

// Lines flow down one column and on into the next; the list shows one column at a time.
QRect InfoLineAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QWidget* viewport = list_->viewport();
    const int rows = std::max(1, list_->linesPerColumn());
    const int column = index_ / rows - list_->horizontalScrollBar()->value();
    const QRect cell(column * viewport->width(), (index_ % rows) * list_->lineHeight(), viewport->width(),
                     list_->lineHeight());
    return QRect(viewport->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role InfoLineAccessible::role() const
{
    return QAccessible::ListItem;
}

QAccessible::State InfoLineAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.readOnly = true;
    const bool current = index_ == list_->currentLine();
    state.selected = current;
    state.focused = current && list_->hasFocus();
    const int rows = std::max(1, list_->linesPerColumn());
    state.offscreen = index_ / rows != list_->horizontalScrollBar()->value() || !list_->isVisible();
    return state;
}
