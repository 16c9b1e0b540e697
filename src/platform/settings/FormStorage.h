#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QHeaderView;
class QSplitter;
class QWidget;

namespace ty3 {

/// Keeps the window inside the screen it opens on (the one under its centre, else its own):
/// a window larger than that screen's free area is made to fit, one reaching past an edge is
/// moved in. Room is kept for the frame the window manager puts around it.
void fitToScreen(QWidget* window);

/// Centres the window on `owner` (when it is shown; else on the active window, else on the
/// screen), then fits it to the screen.
void centreOn(QWidget* window, const QWidget* owner);

/// The title as the window system shows it: the window's own, then " \u2014 " and the program's
/// display name unless the title ends with that already (as Qt composes it).
QString shownTitle(const QWidget* window);

/// The width a window needs to show its whole title (in the bold face title bars use) beside the
/// title bar's picture and buttons.
int titleWidth(const QWidget* window);

/// Keeps a form's placement and a few named values in the settings, under a key and a section
/// ("\Software\Corvane\Tessaly 3\Tessaly" and "Explorer" give the key "Tessaly\Explorer").
///
/// Stored properties are named "component.Property" as the forms name them ("chkID.Checked",
/// "dxDBGrid.Width", "treeExplorer.DisplayField"): the component is the form's child of that
/// object name (or the form itself), the property its Qt property with the first letter in lower
/// case ("checked", "width", "displayField"). A width is given back by resizing the widget, or,
/// inside a splitter, by moving the splitter.
///
/// With placement on, the window's geometry (and a main window's tool bars and docks) is kept
/// too. The storage restores when the form is first shown and saves when it is closed; a pane
/// that is destroyed without being closed calls save() itself.
class FormStorage : public QObject {
    Q_OBJECT

public:
    FormStorage(QWidget* form, const QString& keyPath, const QString& section);
    ~FormStorage() override;

    void setKeyPath(const QString& keyPath) { m_keyPath = keyPath; }
    QString keyPath() const { return m_keyPath; }
    void setSection(const QString& section) { m_section = section; }
    QString section() const { return m_section; }
    /// The settings key the values live in: key path and section.
    QString storageKey() const;

    void setStoredProperties(const QStringList& names) { m_properties = names; }
    QStringList storedProperties() const { return m_properties; }
    void setPlacement(bool on) { m_placement = on; }
    bool placement() const { return m_placement; }
    /// With placement on and nothing stored yet, the window opens centred on `owner` (see
    /// centreOn()). Restored or not, a window is always fitted to its screen.
    void setCentredOn(const QWidget* owner)
    {
        m_centre = true;
        m_owner = owner;
    }

    /// Writes placement and stored properties now.
    void save();
    /// Reads them back now and emits restored(). A value that was never stored leaves its
    /// property as it is.
    void restore();
    bool isRestored() const { return m_restored; }

    /// Named values of the same key, for forms that keep more than properties.
    QVariant readValue(const QString& name, const QVariant& defaultValue = {}) const;
    void writeValue(const QString& name, const QVariant& value);

    /// Splitter positions and header layouts under a name of their own (default: the object's
    /// name). Restoring is false when nothing usable was stored.
    void saveSplitter(const QSplitter* splitter, const QString& name = {});
    bool restoreSplitter(QSplitter* splitter, const QString& name = {}) const;
    void saveHeader(const QHeaderView* header, const QString& name = {});
    bool restoreHeader(QHeaderView* header, const QString& name = {}) const;

    /// The Qt property a stored name stands for: "Checked" -> "checked".
    static QByteArray qtPropertyName(const QString& storedProperty);

signals:
    /// After restore() has read the values (the forms then apply what depends on them).
    void restored();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* component(const QString& name) const;

    QPointer<QWidget> m_form;
    QString m_keyPath;
    QString m_section;
    QStringList m_properties;
    bool m_placement = false;
    bool m_restored = false;
    bool m_refitted = false; // fitted again after the first showing
    bool m_centre = false;
    QPointer<const QWidget> m_owner;
};

} // namespace ty3
