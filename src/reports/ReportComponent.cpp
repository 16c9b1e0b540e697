/*
 * Lays a report out and sends it to its device. Both layOut overloads run the before-print handler
 * and open any lookup source that is still alive and closed. They then run the engine over the
 * report's data with the page limit, plus the printer paper when a non-empty size is set. Print
 * lays out the component's own layout and either prints it or previews it.
 */
#include "reports/ReportComponent.h"

#include "platform/data/DataSet.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrint.h"
#include "platform/ui/BusyCursor.h"

#include <QApplication>

namespace ty3::reports {

ReportComponent::ReportComponent(const QString& objectName, QObject* parent) : QObject(parent)
{
    setObjectName(objectName);
}

report::ReportDocument ReportComponent::layOut()
{
    return layOut(m_layout);
}

report::ReportDocument ReportComponent::layOut(const report::ReportLayout& layout, int pageLimit)
{
    if (BeforePrint)
        BeforePrint();
    for (DataSet* source : std::as_const(m_lookupSources)) {
        if (source && !source->isOpen())
            source->open();
    }
    report::ReportEngine engine(layout, m_data);
    engine.setPageLimit(pageLimit);
    // An invalid or empty size leaves the layout's own paper in use.
    if (m_printerSetup.paperSize.isValid() && !m_printerSetup.paperSize.isEmpty())
        engine.setPrinterPaper(m_printerSetup.paperName, m_printerSetup.paperSize);
    BusyCursor busy;
    return engine.run();
}

void ReportComponent::Print()
{
    const report::ReportDocument document = layOut();
    if (m_device == Device::Printer)
        report::printReport(document);
    else
        report::previewReport(document, QApplication::activeWindow());
}

} // namespace ty3::reports
