#pragma once

#include <QComboBox>
#include <QHash>
#include <QVariant>

#include <optional>

namespace ty3 {

/// A drop-down list of records by key: shows a record's text and stands for its key. Delete
/// clears it to Null. A list with no entries never opens; its hint (what to record first and the
/// shortcut that does it) is shown through the prompter instead.
class LookupCombo : public QComboBox {
    Q_OBJECT

public:
    explicit LookupCombo(QWidget* parent = nullptr);
    ~LookupCombo() override;

    void setEmptyHint(const QString& hint) { m_hint = hint; }
    QString emptyHint() const { return m_hint; }

    /// Replaces the entries; the shown key stays when it is still listed.
    void setEntries(const QList<QPair<QVariant, QString>>& entries);
    /// The key shown, or a Null QVariant.
    QVariant currentKey() const;
    /// Shows the entry with this key; a key that is not listed (or Null) shows nothing.
    void setCurrentKey(const QVariant& key);

    void showPopup() override;

signals:
    /// The user chose an entry (its key) or cleared the box (Null).
    void keyEdited(const QVariant& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_hint;
    /// Kept while the key is not listed, so that a later list can show it.
    QVariant m_key;
    /// The row of each listed key (as text, as keys compare), as setEntries() left them; none
    /// once the rows change by other means.
    std::optional<QHash<QString, int>> m_keyRows;
    /// The model whose changes are followed (the box's own).
    const QAbstractItemModel* m_indexed = nullptr;
    bool m_filling = false;
};

} // namespace ty3
