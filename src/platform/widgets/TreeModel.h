#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace ty3 {

/// Flat rows as a tree is built from them: a value per field name. A data set is adapted to this
/// by the tree's owner; tests and benchmarks give plain lists.
class TreeRows {
public:
    virtual ~TreeRows();
    virtual int rowCount() const = 0;
    /// The value of a field in a row; an invalid QVariant for an unknown field.
    virtual QVariant value(int row, const QString& field) const = 0;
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

    static constexpr QLatin1StringView kDisplaySeparator{" - "};

    /// Builds the tree from the rows (read now; the rows are not kept).
    void build(const TreeRows& rows);
    void clear();

    /// The index of the row with this key, or an invalid index.
    QModelIndex indexOfKey(const QVariant& key) const;
    QVariant keyOf(const QModelIndex& index) const;
    int nodeCount() const { return int(m_nodes.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    struct Node {
        QVariant key;
        QString text;
        int image = -1;
        int parent = -1;     // node index, -1 for a root
        int rowInParent = 0; // position among its siblings
        QList<int> children;
    };

    QString nodeText(const TreeRows& rows, int row) const;
    static QString keyText(const QVariant& key);

    QString m_keyField = QStringLiteral("ID");
    QString m_parentField = QStringLiteral("ParentID");
    QString m_imageField = QStringLiteral("ImageIndex");
    QString m_displayField = QStringLiteral("Description");
    QStringList m_displayFields{QStringLiteral("Description")};
    QList<QIcon> m_images;
    QList<Node> m_nodes;
    QList<int> m_roots;
    QHash<QString, int> m_byKey;
};

} // namespace ty3
