// vd-designer-controls [--units cm|in|px|ch] [--scale S] [--grab OUT.png]
// Shows the designer's own controls side by side: a horizontal and a
// vertical ruler with two guides and the hover label, the colour and line
// pickers, and a two-part hint window. --grab renders them offscreen to a PNG
// and exits.
#include "ToolCli.h"
#include "designer/controls/vdxHintWindow.h"
#include "designer/controls/vdxRuler.h"
#include "designer/controls/vdxSelectors.h"
#include "platform/ImageFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdio>

int main(int argc, char **argv)
{
    QString grabTo;
    QByteArray units = "cm";
    double scale = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--grab")
            grabTo = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--units")
            units = argv[++i];
        else if (a == "--scale")
            scale = QByteArray(argv[++i]).toDouble();
    }
    if (!grabTo.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!grabTo.isEmpty())
        vdtool::StopOnSignalKeeping(grabTo);

    TvdxRulerUnits u = ruCM;
    if (units == "in")
        u = ruInches;
    else if (units == "px")
        u = ruPixels;
    else if (units == "ch")
        u = ruChars;
    else if (units != "cm") {
        std::fprintf(stderr, "vd-designer-controls: unknown units \"%s\" (cm, in, px, ch)\n", units.constData());
        return 2;
    }
    if (!(scale > 0 && scale < 100)) {
        std::fprintf(stderr, "vd-designer-controls: the scale must be a number above 0 and below 100\n");
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Designer controls"));
    auto *grid = new QVBoxLayout(&window);
    QStringList hGuides{QStringLiteral("100"), QStringLiteral("250")};
    QStringList vGuides{QStringLiteral("60")};
    auto *top = new TvdxRuler;
    top->setFixedSize(520, 24);
    top->SetUnits(u);
    top->SetScale(scale);
    top->SetOffset(24);
    top->SetGuides(&hGuides);
    top->OnUpdateVirtualLines = [](QObject *, double) {};
    grid->addWidget(top);
    auto *row = new QHBoxLayout;
    auto *left = new TvdxRuler;
    left->Vertical = true;
    left->setFixedSize(24, 240);
    left->SetUnits(u);
    left->SetScale(scale);
    left->SetGuides(&vGuides);
    row->addWidget(left);
    auto *colors = new TvdxColorSelector;
    colors->setFixedSize(colors->size());
    row->addWidget(colors, 0, Qt::AlignTop);
    auto *lines = new TvdxLineSelector;
    lines->setFixedSize(lines->size());
    row->addWidget(lines, 0, Qt::AlignTop);
    row->addStretch(1);
    grid->addLayout(row);

    window.show();
    QApplication::processEvents();
    // A hover over the top ruler shows the position label.
    const QPointF at(24 + 190 * scale, 10);
    QMouseEvent move(QEvent::MouseMove, at, top->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);

    TBaseHintWindow hint;
    hint.ActivateHintData(QRect(0, 0, 10, 10), QStringLiteral("Prints the total of the group.\nDouble-click to edit."),
                          new TBaseHintData(QStringLiteral("Memo:"), QStringLiteral(" Total")));
    QApplication::processEvents();

    if (!grabTo.isEmpty()) {
        QImage shot = window.grab().toImage();
        const QImage tip = hint.grab().toImage();
        QImage out(shot.width() + tip.width() + 16, std::max(shot.height(), 40 + tip.height() + 8),
                   QImage::Format_RGB32);
        out.fill(Qt::lightGray);
        QPainter p(&out);
        p.drawImage(0, 0, shot);
        p.drawImage(shot.width() + 8, 40, tip);
        p.end();
        if (const QString why = vdSaveImageFile(out, grabTo); !why.isEmpty()) {
            std::fprintf(stderr, "vd-designer-controls: cannot write %s: %s\n", qPrintable(grabTo), qPrintable(why));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
