/*
 * Serves a shared, read-only PreviewRows to Qt's views, turning a cell into text only when a view
 * asks for it. data hands the request to cellText, which maps the table row to an entry through
 * entryOf and reads that entry's name or outcome. The filter flag decides both rowCount and
 * entryOf's mapping, so it changes only inside a model reset, as the rows do. The language touches
 * just the headers and the Result column.
 */
#include "app/PreviewTableModel.h"

#include "app/texts/Texts.h"
#include "platform/ShownNames.h"

#include <limits>

PreviewTableModel::PreviewTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void PreviewTableModel::setRows(std::shared_ptr<const PreviewRows> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void PreviewTableModel::setOnlyNotRenamed(bool only)
{
    // A reset makes views drop their selection and current cell, so an unchanged filter must not
    // cause one.
    if (only == onlyNotRenamed_)
        return;
    beginResetModel();
    onlyNotRenamed_ = only;
    endResetModel();
}

void PreviewTableModel::setLanguage(InterfaceLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // An empty table has no last index to name. Old and new names read the same in either
    // language, so only Result is refreshed.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Result), index(rowCount() - 1, Result));
}

int PreviewTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !rows_)
        return 0;
    const std::size_t count = onlyNotRenamed_ ? rows_->notRenamedCount() : rows_->size();
    return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

int PreviewTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

std::size_t PreviewTableModel::entryOf(int row) const
{
    // With outcomes WillRename, WillSkip, InPlace the filtered table has two rows: row 0 is entry
    // 1 and row 1 is entry 2.
    const auto at = static_cast<std::size_t>(row);
    return onlyNotRenamed_ ? rows_->notRenamed(at) : at;
}

QString PreviewTableModel::cellText(int row, int column) const
{
    // Checked before entryOf, where a negative row would wrap to a huge std::size_t.
    if (!rows_ || row < 0 || row >= rowCount())
        return {};
    const std::size_t entry = entryOf(row);
    switch (column) {
    case OldName:
        return shownName(rows_->oldName(entry));
    case NewName:
        return shownName(rows_->newName(entry));
    case Result:
        switch (rows_->outcome(entry)) {
        case PreviewRows::Outcome::WillRename:
            return localized(language_, Texts::WillRenameResult);
        case PreviewRows::Outcome::WillSkip:
            return localized(language_, Texts::WillSkipResult);
        case PreviewRows::Outcome::MaySkip:
            return localized(language_, Texts::MaySkipResult);
        case PreviewRows::Outcome::InPlace:
            return localized(language_, Texts::InPlaceResult);
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant PreviewTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip carries the whole name, which the cell itself may show elided.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return cellText(index.row(), index.column());
    default:
        return {};
    }
}

QVariant PreviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case OldName:
        return localized(language_, Texts::OldNameColumn);
    case NewName:
        return localized(language_, Texts::NewNameColumn);
    case Result:
        return localized(language_, Texts::ResultColumn);
    default:
        return {};
    }
}
