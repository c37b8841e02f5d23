#pragma once

#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>

class InfoListBox;
class InfoListAccessible;

// Tells a screen reader what happens to the list: lines appended (gathered into one event
// per short interval, so that a long listing sends a handful of events, not one per line),
// the list cleared, and the current line moved or focused.
class InfoListAccessibilityEvents : public QObject {
    Q_OBJECT
public:
    InfoListAccessibilityEvents(InfoListBox* list, InfoListAccessible& owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void flushAddedLines();
    void linesAdded(int first);
    void cleared();
    void currentMoved(int index);
    void announceCurrent();
    void announceFocus(); // on the current line, which must exist

    QPointer<InfoListBox> list_;
    InfoListAccessible& owner_;
    QTimer addedLinesTimer_;
    int linesTold_ = 0; // the lines a reader has been told of, from the first on
};

// The result list as a screen reader sees it: a list whose children are its lines. A
// line's interface is made only when a reader asks for it and is kept until the list is
// cleared, so that a list of any length costs nothing until it is read.
class InfoListAccessible : public QAccessibleWidget {
public:
    explicit InfoListAccessible(InfoListBox* list);
    ~InfoListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessible::State state() const override;

    InfoListBox* list() const;
    void forgetLines(); // the lines' interfaces, once the lines they stood for are gone

private:
    mutable std::unordered_map<int, QAccessible::Id> lineIds_;
    std::unique_ptr<InfoListAccessibilityEvents> events_;
};

// One line of the result list.
class InfoLineAccessible : public QAccessibleInterface {
public:
    InfoLineAccessible(InfoListBox* list, int index);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    int index() const { return index_; }

private:
    QPointer<InfoListBox> list_;
    int index_;
};
