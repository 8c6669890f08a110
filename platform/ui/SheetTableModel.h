#pragma once
// One worksheet as a read-only table: column letters and row numbers as headers, each cell read from
// the sheet only when a view asks for it. The model shares the workbook, so the sheet stays valid as
// long as the model lives.
#include "platform/workbook/Workbook.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>

namespace platform {

class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `sheet` belongs to `workbook`; null shows an empty grid (a sheet without cells, such as a chart).
    SheetTableModel(std::shared_ptr<Workbook> workbook, const Sheet* sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // How a cell reads in the grid: text as it is, a number in plain form, TRUE/FALSE, an error code.
    static QString displayText(const Cell& cell);
    // A column's letters as the spreadsheet names it: 1 is "A", 27 is "AA", 16384 is "XFD".
    static QString columnLetters(std::int32_t column);

private:
    std::shared_ptr<Workbook> m_workbook;
    const Sheet* m_sheet;
    int m_rows;
    int m_columns;
};

} // namespace platform
