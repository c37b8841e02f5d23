#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// Takes the addresses the program opens with QDesktopServices for one scheme, instead of a
// browser, for as long as it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme) : scheme_(scheme)
    {
        QDesktopServices::setUrlHandler(scheme_, this, "record");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }

    QList<QUrl> opened;

public Q_SLOTS:
    void record(const QUrl& url) { opened << url; }

private:
    QString scheme_;
};
