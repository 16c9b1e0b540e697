#pragma once

#include "platform/data/DataSet.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLayout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>

namespace ty3::reports {

/// The report of a report window (`repMain`): its layout, the pipelines it reads, the output
/// device and the paper it prints on. Print() lays the report out and sends it to the printer
/// or to the modal preview window.
class ReportComponent : public QObject {
    Q_OBJECT
public:
    enum class Device { Printer, Screen };

    /// The paper the report prints on; the layout's own until a before-print handler sets it.
    struct PrinterSetup {
        QString paperName;
        QSizeF paperSize; // millimetres; invalid: the layout's paper
    };

    explicit ReportComponent(const QString& objectName, QObject* parent = nullptr);

    report::ReportLayout& layout() { return m_layout; }
    const report::ReportLayout& layout() const { return m_layout; }
    void setLayout(report::ReportLayout layout) { m_layout = std::move(layout); }

    /// The data sets under their pipeline names.
    report::ReportData& data() { return m_data; }
    /// A data set the pipelines look values up in without printing it; opened before the report
    /// runs.
    void addLookupSource(DataSet* dataSet) { m_lookupSources.append(dataSet); }

    Device device() const { return m_device; }
    void setDevice(Device device) { m_device = device; }

    PrinterSetup& printerSetup() { return m_printerSetup; }

    /// Runs before every print, to any device.
    std::function<void()> BeforePrint;

    /// Lays the report out and prints it without asking (Printer), or shows it in the modal
    /// preview window and returns when that is closed (Screen). Throws what the engine or the
    /// printer throws.
    void Print();

    /// The report laid out as Print() would lay it out, for tests and the preview.
    report::ReportDocument layOut();
    /// Another layout laid out over this report's data, as Print() would (the designer's view
    /// of a layout being changed), at most `pageLimit` pages (0: every page).
    report::ReportDocument layOut(const report::ReportLayout& layout, int pageLimit = 0);

private:
    report::ReportLayout m_layout;
    report::ReportData m_data;
    QList<QPointer<DataSet>> m_lookupSources;
    Device m_device = Device::Screen;
    PrinterSetup m_printerSetup;
};

} // namespace ty3::reports
