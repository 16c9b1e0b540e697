#pragma once

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <memory>

class QAction;
class QHelpEngine;
class QLineEdit;
class QSplitter;
class QTabWidget;
class QTemporaryDir;
class QTextBrowser;

namespace ty3 {

class FormStorage;

/// The help of the programs: a Qt Help collection (built with qhelpgenerator) shown with its
/// contents, index and full-text search beside a browser with Back and Forward. The programs ask
/// for topics by number (Desktop::showHelp); the window maps each number to a page.
///
/// The window works on a copy of the collection in a folder of its own, made when the window is
/// made and removed with it: the search index is written beside the collection, and the folder
/// of the programs need not be writable nor be shared by two programs indexing at once.
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    struct Setup {
        /// The collection file (.qhc) as built.
        QString collectionFile;
        /// The page of the contents (Desktop::kHelpContents), relative to the documentation root.
        QString contentsPage;
        /// The page of each topic number, relative to the documentation root.
        QHash<int, QString> topicPages;
        /// Where the window keeps its placement: settings key and section.
        QString settingsKey;
        QString settingsSection;
        /// The window's caption; the shown page's title is put in front of it.
        QString title;
    };

    explicit HelpWindow(const Setup& setup, QWidget* parent = nullptr);
    ~HelpWindow() override;

    /// False when the collection could not be opened (errorString() says why).
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    /// Shows the page of a topic, or the contents for Desktop::kHelpContents, and brings the
    /// window to the front. A topic without a page in the collection shows the contents, logs a
    /// warning and gives false.
    bool showTopic(int topic);
    /// Shows a page given relative to the documentation root, an anchor allowed
    /// ("machine-editor.html#type-manager"); false when the collection has no such page.
    bool showPage(const QString& page);
    /// The collection's URL of a page given relative to the documentation root.
    QUrl pageUrl(const QString& page) const;
    /// Whether the collection holds that page (an anchor is ignored).
    bool hasPage(const QString& page) const;

    QUrl currentUrl() const;
    /// The title of the page shown.
    QString currentTitle() const;

    QHelpEngine* engine() const { return m_engine; }
    QTextBrowser* browser() const { return m_browser; }
    QTabWidget* navigation() const { return m_navigation; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void present();
    void updateTitle();
    void syncContents(QUrl url);

    Setup m_setup;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QHelpEngine* m_engine = nullptr;
    QString m_root;
    bool m_valid = false;
    QString m_error;
    bool m_indexed = false;

    QSplitter* m_splitter = nullptr;
    QTabWidget* m_navigation = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    QTextBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QAction* m_home = nullptr;
    FormStorage* m_storage = nullptr;
};

/// Makes the process's help viewer (Desktop::setHelpViewer) a HelpWindow with this setup, in
/// place of any window an earlier call made. The window is made at the first request and lives
/// until the application ends; when the collection cannot be opened the user is told so instead.
void installHelpWindow(const HelpWindow::Setup& setup);
/// The window installHelpWindow made, once help was asked for; nullptr before.
HelpWindow* installedHelpWindow();

} // namespace ty3
