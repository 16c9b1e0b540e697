#pragma once

#include "vellumar/SampleClasses.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <span>

class QLabel;
class QScrollArea;

/// The 27 sample classes, one per report of the catalogue.
std::span<const TSampleClass> TY3_SampleClasses();
/// The sample class of a report name; nullptr when the catalogue has none.
const TSampleClass* TY3_FindSampleClass(const QString& report);
/// The picture of a sample class (a printed first page of its report, 699 × 904 pixels).
QPixmap TY3_SamplePicture(const TSampleClass& sample);

/// The "Sample Only" mark laid over a sample: red bold Times New Roman turned 20 degrees, raised
/// with a grey shadow towards the lower right, on a transparent ground.
class TSampleMark : public QWidget {
    Q_OBJECT
public:
    explicit TSampleMark(QWidget* parent = nullptr);
    QString text() const { return QStringLiteral("Sample Only"); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A sample window: a picture of a printed page of a report, marked "Sample Only", shown in the
/// catalogue's page. Borderless, filling its parent, with a 5-pixel border in the button-face
/// colour. The picture sits in the middle of the scroll box when it is smaller than the visible
/// area, at the top left (and the box scrolls) when it is larger; the mark stays at (100, 100).
class TfrmSample : public QWidget {
    Q_OBJECT
public:
    TfrmSample(const TSampleClass& sampleClass, QWidget* owner);

    const TSampleClass& SampleClass() const { return m_class; }
    QString ClassName() const { return QString::fromLatin1(m_class.className); }
    QString ReportName() const { return QString::fromLatin1(m_class.report); }

    QScrollArea* const scrSample;
    QLabel* const imgSample;
    TSampleMark* const labSampleOnly;

    /// Centres the picture in the visible area of the scroll box, each axis by itself.
    void scrSampleResize();

    /// Where the picture's corner goes for a picture and a visible area of these sizes.
    static QPoint PictureOrigin(const QSize& picture, const QSize& visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TSampleClass& m_class;
    QWidget* m_canvas;
};
