/*
 * Paints the program's artwork into a pixmap and builds a fixed-size, frameless, always-on-top
 * dialog from it. A white panel fills the dialog, and the artwork, a one-pixel border, the version
 * text, an OK button and a status label are stacked on that panel. TY3_About_ShowAbout makes a new
 * dialog on each call, stores it in frmAbout and centres it on the primary screen. It then either
 * runs the dialog modally or shows it as a splash that is painted at once and left open.
 */
#include "api/About.h"

#include "api/TdmAPI.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

// A QPointer, so it turns null by itself once the self-deleting dialog is destroyed.
QPointer<TfrmAbout> frmAbout;

namespace {

// The pixmap and the dialog share this size, so the artwork fills the whole panel.
constexpr int kWidth = 462;
constexpr int kHeight = 186;

// The program's artwork: a band of shelves holding the assets the system keeps track of.
QPixmap artwork()
{
    QPixmap pix(kWidth, kHeight);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);

    // Colours only the top 46 pixels; the title is drawn into the same strip further down.
    QLinearGradient band(0, 0, kWidth, 0);
    band.setColorAt(0.0, QColor(0x1f, 0x4e, 0x79));
    band.setColorAt(1.0, QColor(0x4f, 0x9d, 0xa6));
    p.fillRect(QRect(0, 0, kWidth, 46), band);

    const QColor boxes[] = {QColor(0x1f, 0x4e, 0x79), QColor(0x2e, 0x75, 0x8f),
                            QColor(0x4f, 0x9d, 0xa6), QColor(0xf2, 0xa5, 0x41),
                            QColor(0xd9, 0x5d, 0x39)};
    p.setPen(Qt::NoPen);
    // Three shelves 36 pixels apart with baselines at y+26 (88, 124, 160). The box heights cycle
    // through 18, 23 and 28; for example, shelf 0 with i=2 gets h=28 and colour boxes[2]. Boxes
    // start at x=18, 40, 62 and 84, above a grey bar running from x=12 to 112.
    for (int shelf = 0; shelf < 3; ++shelf) {
        const int y = 62 + shelf * 36;
        for (int i = 0; i < 4; ++i) {
            const int h = 18 + ((shelf + i) % 3) * 5;
            p.setBrush(boxes[(shelf * 2 + i) % 5]);
            p.drawRoundedRect(QRectF(18 + i * 22, y + 26 - h, 18, h), 2, 2);
        }
        p.setBrush(QColor(0x9a, 0xa5, 0xb1));
        p.drawRect(QRect(12, y + 26, 100, 3));
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(18, 0, kWidth - 36, 46), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Tessaly 3"));
    return pix;
}

void paintNow(QWidget* w)
{
    w->show();
    w->raise();
    // The program goes on with its start-up before any event loop runs: paint now.
    w->repaint();
    // Paint events are handled now, but clicks and keys are held back until start-up continues.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setAttribute(Qt::WA_DeleteOnClose); // closing frees it
    setFixedSize(kWidth, kHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    Panel1->setAutoFillBackground(true);
    // Panel1, Image1 and Shape1 all cover the full dialog rectangle.
    Panel1->setGeometry(rect());

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Panel1->rect());
    Image1->setPixmap(artwork());

    Shape1 = new QFrame(Panel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(1);
    Shape1->setGeometry(Panel1->rect());
    // The border is drawn above the image but lets mouse events pass through to the widgets
    // beneath it.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont bold = font();
    bold.setBold(true);

    labVersion = new QLabel(Panel1);
    labVersion->setObjectName(QStringLiteral("labVersion"));
    labVersion->setAlignment(Qt::AlignCenter);
    labVersion->setFont(bold);
    labVersion->setAttribute(Qt::WA_TranslucentBackground);
    // Centred box from x=120 to 342 (462−240 = 222 pixels wide), y=70 to 120.
    labVersion->setGeometry(120, 70, kWidth - 240, 50);

    btnOK = new QToolButton(Panel1);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setAutoRaise(true);
    btnOK->setFont(bold);
    // The OK button and labLoading share the bottom row; ShowAbout hides one of them in each
    // style.
    btnOK->setGeometry(kWidth - 84, kHeight - 36, 72, 26);

    labLoading = new QLabel(Panel1);
    labLoading->setObjectName(QStringLiteral("labLoading"));
    labLoading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labLoading->setFont(bold);
    labLoading->setAttribute(Qt::WA_TranslucentBackground);
    labLoading->setGeometry(kWidth - 172, kHeight - 36, 160, 26);

    // Closing, with WA_DeleteOnClose set, also frees the dialog.
    connect(btnOK, &QToolButton::clicked, this, &QWidget::close);
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    // The program name, with the version on a second line.
    labVersion->setText(TY3_ProgramMessageName() + QStringLiteral("\n Version 3.0i"));
}

void TY3_About_ShowAbout(TAboutShowStyle AShowStyle)
{
    // A new window on every call; an earlier one is neither closed nor reused here.
    auto* form = new TfrmAbout;
    frmAbout = form;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form->move(screen->availableGeometry().center() - form->rect().center());
    switch (AShowStyle) {
    case assNormal:
        form->labLoading->hide();
        // Blocks until the window is closed.
        form->exec();
        return;
    case assStartUp:
        form->btnOK->hide();
        form->labLoading->setText(QStringLiteral("Loading..."));
        // Returns with the splash still open; the caller closes it later through frmAbout.
        paintNow(form);
        return;
    case assShutDown:
        form->btnOK->hide();
        form->labLoading->setText(QStringLiteral("Exiting..."));
        paintNow(form);
        return;
    }
}
