/*
 * Ties a combo box's shown entry to a record key. setEntries() fills the box's model in one batch
 * and builds a hash from each key's text to its first row, and setCurrentKey() looks keys up
 * there, or scans the rows when the hash is gone or the box's model was replaced. The hash is
 * dropped whenever the rows change outside setEntries(), which m_filling tells apart. User choices
 * and the Delete key report through keyEdited, while setCurrentKey() stays silent. m_key outlives
 * a key that is not listed, so a later setEntries() can show it.
 */
#include "platform/widgets/LookupCombo.h"

#include "platform/ui/Prompter.h"

#include <QKeyEvent>
#include <QStandardItemModel>

namespace ty3 {

namespace {

bool sameKey(const QVariant& a, const QVariant& b)
{
    // A Null key never matches, not even a Null item, so Null never selects a row.
    if (a.isNull() || b.isNull())
        return false;
    // Keys compare as text, so an int 5 and a string "5" are the same key.
    return a.toString() == b.toString();
}

} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    // activated fires only on a user's choice, not on setCurrentIndex(), so keyEdited means an
    // edit.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_key = itemData(index);
        emit keyEdited(m_key);
    });
    // Rows put in by other means than setEntries() make the index of keys stale.
    QAbstractItemModel* rows = model();
    // Remembered so that a model swapped in later is noticed: only this model's signals are
    // connected below.
    m_indexed = rows;
    const auto stale = [this] {
        // During setEntries() its own insertions must not discard the index it is about to build.
        if (!m_filling)
            m_keyRows.reset();
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this, stale);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(rows, &QAbstractItemModel::rowsMoved, this, stale);
    connect(rows, &QAbstractItemModel::dataChanged, this, stale);
    connect(rows, &QAbstractItemModel::modelReset, this, stale);
    connect(rows, &QAbstractItemModel::layoutChanged, this, stale);
}

LookupCombo::~LookupCombo() = default;

void LookupCombo::setEntries(const QList<QPair<QVariant, QString>>& entries)
{
    // Keeps clear() and the insertions from emitting index changes to listeners.
    const QSignalBlocker blocker(this);
    m_filling = true;
    clear();
    // The rows go into the box's model in one insertion: added one by one, each costs the box a
    // round of its own bookkeeping, which a list of thousands of individuals makes slow to show.
    auto* items = qobject_cast<QStandardItemModel*>(model());
    QList<QStandardItem*> rows;
    rows.reserve(entries.size());
    for (const auto& [key, text] : entries) {
        // Without a QStandardItemModel the rows go in one at a time.
        if (!items) {
            addItem(text, key);
            continue;
        }
        auto* row = new QStandardItem(text);
        // A row with an invalid key gets no UserRole data, so it is never indexed or matched.
        if (key.isValid())
            row->setData(key, Qt::UserRole);
        rows.append(row);
    }
    if (items && !rows.isEmpty())
        items->invisibleRootItem()->appendRows(rows);
    m_filling = false;
    // With a foreign model there is no index, and setCurrentKey() falls back to scanning.
    if (model() != m_indexed) {
        m_keyRows.reset();
        setCurrentKey(m_key);
        return;
    }
    // The first entry of each key, as a search from the top finds it.
    QHash<QString, int> keyRows;
    keyRows.reserve(count());
    // Walking bottom-up lets earlier rows overwrite later ones: key "7" at rows 2 and 5 ends
    // mapped to 2, as the scan in setCurrentKey() would find it.
    for (int i = count() - 1; i >= 0; --i) {
        const QVariant key = itemData(i);
        if (!key.isNull())
            keyRows.insert(key.toString(), i);
    }
    m_keyRows = std::move(keyRows);
    setCurrentKey(m_key);
}

QVariant LookupCombo::currentKey() const
{
    return m_key.isValid() ? m_key : QVariant();
}

void LookupCombo::setCurrentKey(const QVariant& key)
{
    // A Null key is stored as an invalid QVariant.
    m_key = key.isNull() ? QVariant() : key;
    int found = -1;
    if (m_keyRows && model() == m_indexed) {
        if (!m_key.isNull())
            found = m_keyRows->value(m_key.toString(), -1);
    } else {
        for (int i = 0; i < count() && found < 0; ++i) {
            if (sameKey(itemData(i), m_key))
                found = i;
        }
    }
    const QSignalBlocker blocker(this);
    // Index -1 shows nothing; signals are blocked so this is not heard as a user's edit.
    setCurrentIndex(found);
}

void LookupCombo::showPopup()
{
    // An empty list opens no popup; with no hint set, nothing at all happens.
    if (count() == 0) {
        if (!m_hint.isEmpty())
            prompter().message(m_hint);
        return;
    }
    QComboBox::showPopup();
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // Delete on a box that shows and keeps nothing emits nothing.
        if (m_key.isValid() || currentIndex() >= 0) {
            setCurrentKey(QVariant());
            emit keyEdited(QVariant());
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace ty3
