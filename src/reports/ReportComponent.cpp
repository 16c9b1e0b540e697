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
    if (BeforePrint)
        BeforePrint();
    for (DataSet* source : std::as_const(m_lookupSources)) {
        if (source && !source->isOpen())
            source->open();
    }
    report::ReportEngine engine(m_layout, m_data);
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
