#pragma once

#include "platform/core/HugePages.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ty3 {

/// Flat rows as a tree is built from them: a value per field name. A data set is adapted to this
/// by the tree's owner; tests and benchmarks give plain lists.
class TreeRows {
public:
    virtual ~TreeRows();
    virtual int rowCount() const = 0;
    /// The value of a field in a row; an invalid QVariant for an unknown field.
    virtual QVariant value(int row, const QString& field) const = 0;

    /// What a value is, as cellAt() tells it without a QVariant.
    enum class Cell {
        Null,  ///< value() is Null
        Int,   ///< value() is this whole number, as an int
        Other, ///< anything else, or not known: value() says
    };
    /// Where rows that can tell their values without a QVariant (see cellAt()) keep a field; -1
    /// (the default) where they cannot.
    virtual int column(const QString& field) const;
    /// The value of `row` at `column` (from column()) as value() would give it, where that is
    /// Null or an int; the tree reads its keys and parents so.
    virtual Cell cellAt(int row, int column, int* number) const;
};

/// Rows kept in memory, for tests and for callers that have their rows at hand.
class ListTreeRows final : public TreeRows {
public:
    explicit ListTreeRows(QStringList fields = {}, QList<QVariantList> rows = {});
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString& field) const override;

    void append(QVariantList row) { m_rows.append(std::move(row)); }
    void clear() { m_rows.clear(); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

/// A tree over flat rows (key, parent key, display fields, picture). Rows whose parent is
/// missing, Null or themselves are roots; in a cycle of parents the first row met becomes a root,
/// so every row appears exactly once and nothing walks for ever. Children keep the rows' order.
///
/// The tree keeps the shape and the keys. Built with buildOver(), a node's text and picture are
/// read from its row when the view asks for them, so a tree of a million rows costs a few dozen
/// bytes a row; the rows must then stay as they were until the next build or clear(). build()
/// keeps what it needs of the rows instead.
class TreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    /// Roles besides display and decoration.
    enum Role {
        KeyRole = Qt::UserRole + 1, ///< the row's key
        RowRole,                    ///< the row's index in the flat rows
    };

    explicit TreeModel(QObject* parent = nullptr);
    ~TreeModel() override;

    void setKeyField(const QString& field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    void setParentField(const QString& field) { m_parentField = field; }
    QString parentField() const { return m_parentField; }
    void setImageField(const QString& field) { m_imageField = field; }
    QString imageField() const { return m_imageField; }
    /// Fields shown, separated by ';' ("ID; Description"); their values are joined by
    /// kDisplaySeparator.
    void setDisplayField(const QString& fields);
    QString displayField() const { return m_displayField; }
    /// Pictures by index (the image field's value).
    void setImages(const QList<QIcon>& images);
    /// What a node shows in place of an empty value of its last display field (a record without
    /// a description), from the row's fields; empty for nothing. Without it, or when it gives
    /// nothing, the node shows its other fields alone ("52", never "52 - ").
    using BlankText = std::function<QString(const TreeRows& rows, int row)>;
    void setBlankText(BlankText blankText) { m_blankText = std::move(blankText); }

    static constexpr QLatin1StringView kDisplaySeparator{" - "};

    /// Builds the tree from the rows, read now (they are not kept).
    void build(const TreeRows& rows);
    /// Builds the tree over the rows, which are kept and read as nodes are shown (see the class
    /// comment).
    void buildOver(const TreeRows& rows);
    void clear();

    /// The index of the row with this key, or an invalid index.
    QModelIndex indexOfKey(const QVariant& key) const;
    QVariant keyOf(const QModelIndex& index) const;
    int nodeCount() const { return m_nodeCount; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    // A node is its row. The roots lie in m_roots, and the children of the nodes that have any
    // in m_children, node after node, all in the rows' order: a node's place among its siblings
    // is found there. In a big tree most rows are leaves and many are roots, so a parent is kept
    // only for a row that has one, and a list of children only for a row that has some.
    /// The keys of the nodes: whole numbers of one type in the common case (a sorted list of
    /// key and row finds a row), any values otherwise (by their text).
    struct Keys {
        bool whole = true;
        bool wide = false;                // a whole-number key does not fit 32 bits
        QMetaType type;                   // of the whole-number keys
        HugeVector<std::int32_t> narrow; // by row, while every key fits 32 bits
        HugeVector<qint64> numbers;      // by row, once one does not
        HugeVector<int> sorted;          // the first row of each key, by key
        QList<QVariant> values;           // by row, when not whole
        QHash<QString, int> byText;       // first row of each key, when not whole
        qint64 number(std::size_t row) const { return wide ? numbers[row] : narrow[row]; }
    };

    QString nodeText(int row) const;
    static QString keyText(const QVariant& key);
    /// The row of the node with this key, -1 when there is none.
    int rowOfKey(const QVariant& key) const;
    /// The row of the node with this whole-number key, -1 when there is none (whole keys only).
    int rowOfNumber(qint64 key) const;
    QModelIndex indexOfRow(int row) const;
    /// The parent of a row; -1 for a root.
    int parentOf(int row) const;
    /// Where the children of a row begin in m_children, and how many there are.
    std::pair<int, int> childrenOf(int row) const;
    int childCount(int row) const { return childrenOf(row).second; }

    QString m_keyField = QStringLiteral("ID");
    QString m_parentField = QStringLiteral("ParentID");
    QString m_imageField = QStringLiteral("ImageIndex");
    QString m_displayField = QStringLiteral("Description");
    QStringList m_displayFields{QStringLiteral("Description")};
    QList<QIcon> m_images;
    BlankText m_blankText;
    const TreeRows* m_rows = nullptr;
    std::unique_ptr<TreeRows> m_ownRows; // what build() kept of its rows
    int m_nodeCount = 0;
    HugeVector<int> m_childRows;  // the rows that have a parent, ascending
    HugeVector<int> m_parentOf;   // their parents, as m_childRows
    HugeVector<int> m_parents;    // the rows that have children, ascending
    HugeVector<int> m_firstChild; // where their children begin, as m_parents, and the end
    HugeVector<int> m_children;   // the children of every parent, parent after parent
    HugeVector<int> m_roots;
    Keys m_keys;
};

} // namespace ty3
