// Drives the code editor with arbitrary text, a language and a key sequence:
// the first byte picks the language, the next up to 64 bytes are keys (with
// modifiers), the rest is the text (UTF-16 when the key count byte is odd,
// else UTF-8, so NULs, lone surrogates and invalid bytes all reach it).
// Checks: at least one line, marks inside the text, at most 32 undo entries.
#include "designer/scripteditor/vdxSynMemo.h"
#include "fuzz/FuzzApplication.h"

#include <QImage>
#include <QKeyEvent>
#include <cstdint>

VD_FUZZ_INITIALIZE()

namespace {

const int kFuzzMemoKeys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Left,
                             Qt::Key_Right,     Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Home, Qt::Key_End,
                             Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Slash, Qt::Key_Z,  Qt::Key_Y,
                             Qt::Key_I,         Qt::Key_U,      Qt::Key_3,      Qt::Key_A,  Qt::Key_X};

void checkFuzzMemo(const TvdxSyntaxMemo &memo)
{
    const int n = int(memo.Lines().size());
    if (n < 1 || memo.UndoCount() > TvdxSyntaxMemo::MaxUndo)
        __builtin_trap();
    for (const auto &bp : memo.BreakPoints())
        if (bp->Line < 1 || bp->Line > n)
            __builtin_trap();
    for (int i = 0; i < 10; ++i)
        if (memo.Bookmark(i) >= n)
            __builtin_trap();
    if (memo.GetPos().y() < 1 || memo.GetPos().y() > n || memo.GetPos().x() < 1
        || memo.GetPos().x() > TvdxSyntaxMemo::MaxLength)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 1 << 20)
        return 0;
    static const char *const languages[] = {"VevuvaRirivo", "D++Edirud", "DadavOvurid", "JScript", "SQL", "None"};
    const QString language = QString::fromLatin1(languages[data[0] % 6]);
    const size_t keyCount = std::min<size_t>(data[1] % 65, size - 2);
    const uint8_t *keys = data + 2;
    const uint8_t *textBytes = keys + keyCount;
    const size_t textSize = size - 2 - keyCount;
    QString text;
    if (keyCount % 2)
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(textBytes), qsizetype(textSize / 2));
    else
        text = QString::fromUtf8(reinterpret_cast<const char *>(textBytes), qsizetype(textSize));

    TvdxSyntaxMemo memo;
    memo.resize(400, 300);
    memo.SetSyntax(language);
    memo.SetText(text);
    memo.AddBreakPoint(2);
    memo.AddBreakPoint(int(memo.Lines().size()));
    memo.AddBookmark(int(memo.Lines().size()) - 1, 1);
    checkFuzzMemo(memo);
    for (size_t i = 0; i < keyCount; ++i) {
        const uint8_t k = keys[i];
        Qt::KeyboardModifiers mods;
        if (k & 0x40)
            mods |= Qt::ControlModifier;
        if (k & 0x80)
            mods |= Qt::ShiftModifier;
        const int index = k & 0x3F;
        if (index < int(std::size(kFuzzMemoKeys))) {
            memo.KeyDown(kFuzzMemoKeys[index], mods);
        } else if (index == 63) {
            memo.SetPos(int(k) * 7, int(i) * 3);
        } else {
            memo.KeyPress(QString(QChar(char16_t(0x20 + index))), mods);
        }
        checkFuzzMemo(memo);
    }
    memo.EnsureSyntax(int(memo.Lines().size()) - 1);
    // Painted as grab() paints, into one canvas for every input: a fresh
    // pixmap per input, mapped, faulted in and unmapped under the sanitizer,
    // took about a quarter of each run.
    static QImage canvas(memo.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    memo.render(&canvas, QPoint(), QRegion(),
                QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    checkFuzzMemo(memo);
    return 0;
}
