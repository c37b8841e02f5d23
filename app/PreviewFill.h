#pragma once

#include "app/PreviewRows.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class PreviewingSteps;
class ListedNames;

// The folder's names as the window's listing found them, proven current, when they are.
using SharedNamesOffer = std::function<std::shared_ptr<const ListedNames>(const Folder& folder, const QString& ext)>;

// What a preview foresees: the rename or the renumbering, of which folder, under which names.
struct PreviewRequest {
    enum class Kind { Rename, Renumbering };
    Kind kind = Kind::Rename;
    QString folder;
    QString commonName;
    QString separatorInUse; // empty while the switch is off
    QString ext;            // ASCII capitals lowered
    EntryOrder order = EntryOrder::Folder;
    bool companions = false; // numbered with their photos, by the rename
    bool operator==(const PreviewRequest&) const = default;
};

// Works a preview out a slice at a time from the event loop, so that typing never waits for
// it, and hands the rows over once all are known: a table never shows rows of two previews.
// A newer request supersedes the one under way at once: it lets go of its folder and of what
// it read, and hands nothing over.
class PreviewFill : public QObject {
    Q_OBJECT
public:
    explicit PreviewFill(QObject* parent = nullptr);
    // A rename's preview plans from these names instead of reading the folder again.
    void setSharedNames(SharedNamesOffer offer) { sharedNames_ = std::move(offer); }
    ~PreviewFill() override;

    void start(const PreviewRequest& request);
    void stop();
    bool busy() const { return steps_ != nullptr; }

Q_SIGNALS:
    void settled(std::shared_ptr<const PreviewRows> rows);

private:
    void workASlice();

    QTimer slices_;
    SharedNamesOffer sharedNames_;
    std::unique_ptr<PreviewingSteps> steps_;
    std::shared_ptr<PreviewRows> rows_;
    PreviewRequest::Kind kind_ = PreviewRequest::Kind::Rename;
    QString commonName_;
    QString separatorInUse_;
    QString ext_;
    bool preparing_ = false;
    qsizetype next_ = 0;
    qsizetype count_ = 0;
};
