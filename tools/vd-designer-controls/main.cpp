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

namespace {

// Both ways of running share one window built by hand in a single pass: options are checked, the
// controls are laid out, one synthetic mouse move goes to the top ruler, and a hint opens as a
// second top-level widget. After that the run either paints both widgets into one picture and
// returns, or stays in the event loop. Both rulers get the same units and scale, so they are
// always compared under equal settings.
const char kUsage[] = "usage: vd-designer-controls [--units cm|in|px|ch] [--scale S] [--grab OUT.png]\n"
                      "  shows the designer's rulers, colour and line pickers and hint window;\n"
                      "  --grab draws them offscreen into a PNG and exits\n";

} // namespace

int main(int argc, char **argv)
{
    // A result of 0 or more is the exit code to return at once; a negative one means carry on.
    if (const int rc = vdtool::Begin("vd-designer-controls", kUsage, argc, argv); rc >= 0)
        return rc;
    const vdtool::TWindowCommand command =
        vdtool::ReadWindowCommand(argc, argv, {QStringLiteral("--units"), QStringLiteral("--scale")});
    if (!vdtool::InitWindowTool(command))
        return 1;
    QApplication app(argc, argv);
    if (const int rc = vdtool::WindowCommandExit(command); rc >= 0)
        return rc;
    const QString grabTo = command.grabTo;
    const QString units = command.values.value(QStringLiteral("--units"), QStringLiteral("cm"));
    const double scale = command.values.value(QStringLiteral("--scale"), QStringLiteral("1")).toDouble();

    TvdxRulerUnits u = ruCM;
    if (units == QLatin1String("in"))
        u = ruInches;
    else if (units == QLatin1String("px"))
        u = ruPixels;
    else if (units == QLatin1String("ch"))
        u = ruChars;
    else if (units != QLatin1String("cm"))
        return vdtool::Usage(QStringLiteral("unknown units \"%1\" (cm, in, px, ch)").arg(units));
    if (!(scale > 0 && scale < 100))
        return vdtool::Usage(QStringLiteral("the scale must be a number above 0 and below 100"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Designer controls"));
    auto *grid = new QVBoxLayout(&window);
    QStringList hGuides{QStringLiteral("100"), QStringLiteral("250")};
    QStringList vGuides{QStringLiteral("60")};
    auto *top = new TvdxRuler;
    top->setFixedSize(520, 24);
    top->SetUnits(u);
    top->SetScale(scale);
    // The offset equals the fixed width of the left ruler below, 24 pixels.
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
    // Attaching the row hands its widgets to the window, which then deletes them; until this call
    // they have no parent.
    grid->addLayout(row);

    window.show();
    // Lets the show and layout events run, so the ruler has its final place before mapToGlobal is
    // used.
    QApplication::processEvents();
    // A hover over the top ruler shows the position label.
    const QPointF at(24 + 190 * scale, 10);
    // At scale 1 the point is x = 24 + 190 = 214. sendEvent delivers at once and takes no
    // ownership, so the event can live on the stack.
    QMouseEvent move(QEvent::MouseMove, at, top->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);

    TBaseHintWindow hint;
    hint.ActivateHintData(QRect(0, 0, 10, 10), QStringLiteral("Prints the total of the group.\nDouble-click to edit."),
                          new TBaseHintData(QStringLiteral("Memo:"), QStringLiteral(" Total")));
    QApplication::processEvents();

    if (!grabTo.isEmpty()) {
        QImage shot = window.grab().toImage();
        const QImage tip = hint.grab().toImage();
        // The 16 extra pixels are a gap of 8 before the hint and 8 after it. The hint starts at y
        // = 40, so a 60-pixel hint needs 40 + 60 + 8 = 108 rows, and the window's height wins if
        // it is larger.
        QImage out(shot.width() + tip.width() + 16, std::max(shot.height(), 40 + tip.height() + 8),
                   QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so the area around the two pictures must be
        // filled.
        out.fill(Qt::lightGray);
        QPainter p(&out);
        p.drawImage(0, 0, shot);
        p.drawImage(shot.width() + 8, 40, tip);
        // Painting has to end before the image is read for saving.
        p.end();
        if (const QString why = vdSaveImageFile(out, grabTo); !why.isEmpty())
            return vdtool::Fail(QStringLiteral("cannot write %1: %2").arg(grabTo, why));
        return 0;
    }
    return app.exec();
}
