#pragma once
// The model under an owner-data list: it holds only the item count and the columns, and asks
// its source for every text and picture when a view asks for it. No row is copied or cached,
// so a million rows cost what the rows on screen cost.

#include <QAbstractTableModel>
#include <string>

namespace tollaven {

class CListColumnLayout;

// What the model asks of its list for one cell. subItem is the column's index in the layout.
class IVirtualListSource {
public:
    virtual ~IVirtualListSource() = default;
    virtual std::string GetItemText(int item, int subItem) = 0;
    // An index into the list's images, -1 for none.
    virtual int GetItemImage(int item, int subItem) = 0;
    virtual QVariant GetImage(int image) const = 0;
    virtual QString GetColumnTitle(int column) = 0;
};

class CVirtualListModel final : public QAbstractTableModel {
public:
    CVirtualListModel(IVirtualListSource& source, const CListColumnLayout& columns,
                      QObject* parent = nullptr);

    // With keepRows the rows that stay are not asked again (rows are added or taken at the end);
    // else every row may have changed (a model reset). Never a walk over the rows.
    void SetItemCount(int count, bool keepRows);
    int ItemCount() const { return m_count; }
    // After columns were added or removed from the layout.
    void ResetColumns();
    // The rows' texts changed without their count changing.
    void RowsChanged(int first, int last);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The tree view of the report mode asks both once for every row whenever the count changes,
    // so they answer without the virtual calls of the table model's own.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    IVirtualListSource& m_source;
    const CListColumnLayout& m_columns;
    int m_count = 0;
};

} // namespace tollaven
