#pragma once

#include "app/controls/LineStore.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// A list box whose lines flow top to bottom and continue in the next column; each column
// is as wide as the list and further columns are reached by horizontal scrolling. Long
// lines are cut at the column's edge.
//
// Lines are kept in blocks that never move (LineStore), so no append copies the lines
// already there, however long the list grows; the scroll range and the picture catch up on
// a short timer instead of after every line, which keeps a listing that yields to the event
// loop after each entry linear.
class InfoListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit InfoListBox(QWidget* parent = nullptr);

    void addLine(const QString& line);
    // The line an entry's name shows as (see ShownNames.h).
    void addNameLine(QByteArrayView name);
    // A line whose text is source->line(index), read whenever the line is shown or asked for.
    void addDrawnLine(const std::shared_ptr<const LineSource>& source, std::size_t index);
    void clear();
    int count() const { return lines_.count(); }
    QString line(int index) const;
    QStringList lines() const;

    // The existing line under a point in the list's client (viewport) coordinates, or -1.
    int lineAt(const QPoint& point) const;
    int lineHeight() const;
    int linesPerColumn() const;
    int currentLine() const { return current_; }

    // While a run is followed, the view keeps moving to the column that holds the newest
    // line, until the user moves the view; the end of the run shows the newest line. Runs
    // may nest: the outermost end counts.
    void beginFollowing();
    void endFollowing();

Q_SIGNALS:
    void mouseMoved(int x, int y);
    // For observers such as the screen-reader interface: lines are only ever appended or
    // all cleared, and the current line moves by keys and clicks. Lines from `first` on have
    // been appended: told when the first of them is, once for all the lines appended before
    // the view next catches up (a short timer, or the end of a followed run).
    void linesAdded(int first);
    void cleared();
    void currentLineChanged(int index);
    // A right-click (which first makes the line under it current), the Menu key or
    // Shift+F10; the point is where the menu should open, in global coordinates.
    void contextMenuRequested(QPoint globalPos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followPalette();
    void paintFocusFrame(QPainter& painter) const;
    void lineAppended();
    void scheduleRefresh();
    void refreshNow();
    void updateScrollRange();
    void setCurrent(int index);
    void showNewestLine();
    QPoint keyboardMenuPosition() const;
    // The line a navigation key moves to (before clamping to the list), or none for another key.
    std::optional<int> lineAfterKey(int key) const;
    int rowsFor(int height) const;
    int visibleEnd() const;

    LineStore lines_;
    QColor textColour_;
    QBasicTimer refreshTimer_;
    int current_ = -1;
    int shownEnd_ = 0;  // one past the last line the viewport showed when last painted
    int following_ = 0; // runs being followed
    bool movedByUser_ = false;
    bool appendsTold_ = false; // observers have heard of the lines appended since the last refresh
};

// A run's log: the list follows its newest line for the life of this object.
class FollowedLog {
public:
    explicit FollowedLog(InfoListBox& list) : list_(list) { list_.beginFollowing(); }
    ~FollowedLog() { list_.endFollowing(); }
    FollowedLog(const FollowedLog&) = delete;
    FollowedLog& operator=(const FollowedLog&) = delete;

private:
    InfoListBox& list_;
};
