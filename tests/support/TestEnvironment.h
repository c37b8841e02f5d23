#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// A private per-user store (XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME point into
// temporary folders for the life of the object) and a scratch folder for entries to list and rename.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString storePath() const;     // the store file the program uses
    QString runtimeFolder() const; // XDG_RUNTIME_DIR, where the store's lock lies
    QByteArray storeText() const;  // its bytes, empty when missing
    void writeStore(const QByteArray& text) const;
    // Writes a store holding the given value lines (regedit syntax) under the program's key.
    void writeStoreValues(const QByteArray& valueLines) const;
    // The same, with Dir pointing at the scratch folder before the given lines.
    void writeStoreForFolder(const QByteArray& valueLines = {}) const;

    QString folder() const;                  // the scratch folder, existing and empty at start
    QString path(const QString& name) const; // folder() + "/" + name
    // Creates a file by raw name bytes (may be any bytes but '/' and NUL) with the contents.
    void createFile(const QByteArray& name, const QByteArray& contents = QByteArray()) const;
    void createFolder(const QByteArray& name) const;
    // The contents of an entry of the scratch folder by raw name, or "<missing>".
    QByteArray contents(const QByteArray& name) const;
    // The raw names in the scratch folder, sorted bytewise.
    QList<QByteArray> entries() const;

    // Where the program keeps its rename journals in this environment.
    QString journalFolder() const;

private:
    struct SavedVariable {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QTemporaryDir config_;
    QTemporaryDir runtime_;
    QTemporaryDir state_; // XDG_STATE_HOME: the rename journals
    QTemporaryDir scratch_;
    QList<SavedVariable> saved_;
};
