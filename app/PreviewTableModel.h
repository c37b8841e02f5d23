#pragma once

#include "app/PreviewRows.h"
#include "app/texts/InterfaceLanguage.h"

#include <QAbstractTableModel>
#include <memory>

// The preview window's table: a row per entry (old name, new name, result), each name shown
// whole as the list shows names. Only the rows in view are ever made into text.
class PreviewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { OldName, NewName, Result, ColumnCount };

    explicit PreviewTableModel(QObject* parent = nullptr);

    void setRows(std::shared_ptr<const PreviewRows> rows);
    const PreviewRows* rows() const { return rows_.get(); }
    // Only the rows that are not sure to be renamed.
    void setOnlyNotRenamed(bool only);
    bool onlyNotRenamed() const { return onlyNotRenamed_; }
    void setLanguage(InterfaceLanguage language);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The three cells of a row as shown.
    QString cellText(int row, int column) const;

private:
    std::size_t entryOf(int row) const;

    std::shared_ptr<const PreviewRows> rows_;
    bool onlyNotRenamed_ = false;
    InterfaceLanguage language_ = InterfaceLanguage::English;
};
