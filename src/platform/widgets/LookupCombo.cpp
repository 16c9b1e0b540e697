#include "platform/widgets/LookupCombo.h"

#include "platform/ui/Prompter.h"

#include <QKeyEvent>

namespace ty3 {

namespace {

bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return false;
    return a.toString() == b.toString();
}

} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_key = itemData(index);
        emit keyEdited(m_key);
    });
}

LookupCombo::~LookupCombo() = default;

void LookupCombo::setEntries(const QList<QPair<QVariant, QString>>& entries)
{
    const QSignalBlocker blocker(this);
    clear();
    for (const auto& [key, text] : entries)
        addItem(text, key);
    setCurrentKey(m_key);
}

QVariant LookupCombo::currentKey() const
{
    return m_key.isValid() ? m_key : QVariant();
}

void LookupCombo::setCurrentKey(const QVariant& key)
{
    m_key = key.isNull() ? QVariant() : key;
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i) {
        if (sameKey(itemData(i), m_key))
            found = i;
    }
    const QSignalBlocker blocker(this);
    setCurrentIndex(found);
}

void LookupCombo::showPopup()
{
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
        if (m_key.isValid() || currentIndex() >= 0) {
            setCurrentKey(QVariant());
            emit keyEdited(QVariant());
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace ty3
