/*
 * Adds a Go action to the custom list page, placed on its bar just before Delete. updateActions
 * enables Go only when the current row's link has a target. actGoExecute turns that link into a
 * target with LinkTarget, asks the desktop to open it and warns the user when the desktop refuses
 * or fails. A change of current row triggers srcItemDataChange, which the constructor also calls
 * once at the start.
 */
#include "common/details/Details_Links.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QToolBar>

TfrmDetails_Links::TfrmDetails_Links()
    : TfrmDetails_CustomList(ctNewLink,
                             {"frmDetails_Links", "Hyperlink", "Add new link", "Remove link",
                              "Remove selected link from item", "Add new link"}),
      actGo(new QAction(QStringLiteral("Go"), this))
{
    actGo->setObjectName(QStringLiteral("actGo"));
    // Inserting before the Delete action puts Go ahead of Delete on the bar.
    dxBarManager1->insertAction(dxBarDBNavDelete, actGo);
    if (QWidget* button = dxBarManager1->widgetForAction(actGo))
        button->setObjectName(QStringLiteral("dxBarButtonGo"));
    connect(actGo, &QAction::triggered, this, ty3::handler([this] { actGoExecute(); }));
    connect(srcItem, &ty3::DataSource::currentRowChanged, this, [this] { srcItemDataChange(); });
    srcItemDataChange();
}

TfrmDetails_Links::~TfrmDetails_Links() = default;

void TfrmDetails_Links::updateActions(bool AHasRows)
{
    // A blank link has nowhere to go.
    const ty3::DataSet* ds = srcItem->dataSet();
    // The current row is checked to be at least 0 before its Hyperlink value is read, so a set
    // with rows but no current row leaves Go disabled.
    actGo->setEnabled(AHasRows && ds->currentRow() >= 0 &&
                      !LinkTarget(ds->value(QStringLiteral("Hyperlink")).toString()).isEmpty());
}

QString TfrmDetails_Links::LinkTarget(const QString& AHyperlink)
{
    const QString link = AHyperlink.trimmed();
    // Example: "a@b" becomes "mailto:a@b", while "\\srv\a@b" and "x/a@b" stay as they are because
    // of the backslash or slash. A link that already starts with "mailto:" in any letter case is
    // left unchanged.
    if (link.contains(QLatin1Char('@')) &&
        !link.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) &&
        !link.contains(QLatin1Char('\\')) && !link.contains(QLatin1Char('/')))
        return QStringLiteral("mailto:") + link;
    return link;
}

void TfrmDetails_Links::actGoExecute()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // With no data set, a closed one or an empty one, Go does nothing.
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    const QString link = LinkTarget(ds->value(QStringLiteral("Hyperlink")).toString());
    // A link made only of blanks trims to empty and is not opened.
    if (link.isEmpty())
        return;
    // Each outcome is handled: Opened is silent, and the other two show the link in a warning.
    switch (ty3::desktop().openDocument(link)) {
    case ty3::Desktop::OpenResult::Opened:
        break;
    case ty3::Desktop::OpenResult::Refused:
        ty3::prompter().message(
            QStringLiteral("This link was not opened: only web addresses, mail addresses and "
                           "documents are opened, never programs or scripts.\n\n%1")
                .arg(link),
            QStringLiteral("Go"), ty3::Prompter::Icon::Warning);
        break;
    case ty3::Desktop::OpenResult::Failed:
        ty3::prompter().message(
            QStringLiteral("The link could not be opened. Check that it names an existing "
                           "document or a valid address.\n\n%1")
                .arg(link),
            QStringLiteral("Go"), ty3::Prompter::Icon::Warning);
        break;
    }
}
