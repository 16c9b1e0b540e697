#pragma once

#include <QComboBox>
#include <QVariant>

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
};

} // namespace ty3
