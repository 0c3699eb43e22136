/*
 * Decides which bold or italic styles the writer has to imitate and which size it writes for a
 * font, from three lists of face names. The accessor functions build each list on the first call
 * and hand out the same object from then on, so a later addition or deletion changes the answers
 * that follow. The style functions ask the simulation list first; for italic they go on to compare
 * the installed font files. The size function multiplies by the factor of the monospaced list.
 */
#include "export/pdf/fonts/vdxPDFFontTables.h"

#include "platform/FontMap.h"

#include <cmath>

// ---- Simulated styles --------------------------------------------------------------

const TPDFFontSimulationList::Entry *TPDFFontSimulationList::find(const QString &name) const
{
    // Names must match exactly, case included, unlike in the two correction lists below. The
    // pointer returned leads into the list, so it must not be kept across an AddFont that may
    // append.
    for (const Entry &e : m_entries)
        if (e.FName == name)
            return &e;
    return nullptr;
}

void TPDFFontSimulationList::AddFont(const QString &name, TvdFont::TFontStyles fontStyles)
{
    if (!fontStyles)
        return;
    // Styles of a known name are merged: bold added first and italic later leave one entry with
    // both. As a name never has two entries, find can stop at its first match.
    for (Entry &e : m_entries)
        if (e.FName == name) {
            e.FFontStyles |= fontStyles;
            return;
        }
    m_entries.append(Entry{name, fontStyles});
}

bool TPDFFontSimulationList::IsNeedsBold(const QString &name) const
{
    const Entry *e = find(name);
    return e && e->FFontStyles.testFlag(TvdFont::fsBold);
}

bool TPDFFontSimulationList::IsNeedsItalic(const QString &name) const
{
    const Entry *e = find(name);
    return e && e->FFontStyles.testFlag(TvdFont::fsItalic);
}

// ---- Monospaced corrections ----------------------------------------------------------

namespace {

// F of the name in lower case: a name of ASCII characters (every common
// face) is lowered in place without a new string, as the size of every line
// of text asks for it.
template <class F> auto withLowerName(const QString &name, F f)
{
    constexpr qsizetype kShort = 64;
    if (name.size() <= kShort) {
        char16_t lower[kShort];
        bool ascii = true;
        for (qsizetype i = 0; i < name.size() && ascii; ++i) {
            // The first character outside ASCII ends the loop; the half-filled buffer is then
            // dropped and toLower does the work.
            const char16_t c = name[i].unicode();
            ascii = c < 0x80;
            lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        // The key borrows the stack buffer without copying it, so f may only look it up and must
        // not store it. Adding an entry therefore makes its own string with toLower.
        if (ascii)
            return f(QString::fromRawData(reinterpret_cast<const QChar *>(lower), name.size()));
    }
    return f(name.toLower());
}

} // namespace

void TPDFMonospacedFontCorrectionList::AddCorrection(const QString &fontName, int fontSize, double factor)
{
    if (fontSize < 0 || fontSize > kMaxSize)
        return;
    auto it = m_entries.find(fontName.toLower());
    if (it == m_entries.end()) {
        // A new face starts with 1.0 at all 65 sizes, so a size that never gets a factor of its
        // own stays uncorrected.
        std::array<double, kMaxSize + 1> ones;
        ones.fill(1.0);
        it = m_entries.emplace(fontName.toLower(), ones).first;
    }
    it->second[size_t(fontSize)] = factor;
}

double TPDFMonospacedFontCorrectionList::GetCorrection(const QString &fontName, int fontSize) const
{
    if (fontSize < 0 || fontSize > kMaxSize)
        return 1.0;
    return withLowerName(fontName, [&](const QString &key) {
        const auto it = m_entries.find(key);
        return it == m_entries.end() ? 1.0 : it->second[size_t(fontSize)];
    });
}

void TPDFMonospacedFontCorrectionList::DeleteCorrection(const QString &fontName)
{
    m_entries.erase(fontName.toLower());
}

// ---- Metafile corrections -------------------------------------------------------------

void TEMFPDFFontCorrectionList::AddCorrection(const QString &fontName, float correction)
{
    m_entries[fontName.toLower()] = correction;
}

bool TEMFPDFFontCorrectionList::IsGetCorrection(const QString &fontName, float &corr) const
{
    return withLowerName(fontName, [&](const QString &key) {
        const auto it = m_entries.find(key);
        // Set in both cases, so a caller can multiply by it without testing the result.
        corr = it == m_entries.end() ? 1.0f : it->second;
        return it != m_entries.end();
    });
}

void TEMFPDFFontCorrectionList::DeleteCorrection(const QString &fontName)
{
    m_entries.erase(fontName.toLower());
}

// ---- The process-wide tables ------------------------------------------------------------

TPDFFontSimulationList &PDFFontSimulations()
{
    static TPDFFontSimulationList list = [] {
        TPDFFontSimulationList l;
        const auto both = TvdFont::TFontStyles(TvdFont::fsBold | TvdFont::fsItalic);
        l.AddFont(QStringLiteral("\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"), both);
        l.AddFont(QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"), both);
        l.AddFont(QStringLiteral("\uFF2D\uFF33 \u660E\u671D"), both);
        l.AddFont(QStringLiteral("\uFF2D\uFF33 \uFF30\u660E\u671D"), both);
        l.AddFont(QStringLiteral("MS UI Gothic"), both);
        l.AddFont(QStringLiteral("Arial Black"), both);
        l.AddFont(QStringLiteral("Tahoma"), TvdFont::fsItalic);
        return l;
    }();
    return list;
}

TPDFMonospacedFontCorrectionList &PDFMonospacedFontCorrections()
{
    static TPDFMonospacedFontCorrectionList list = [] {
        TPDFMonospacedFontCorrectionList l;
        const double consolas[] = {0.986, 1.002, 1.012, 0.997, 1.008, 1.016, 1.002, 0.994, 1.002, 1.007};
        const double courier[] = {1.004, 1.005, 1.002, 1.003, 1.004, 1.002, 1.004, 1.004, 1.004, 1.003};
        const double lucida[] = {1.0, 1.0, 0.998, 0.998, 0.998, 0.998, 0.999, 0.999, 1.0, 0.998};
        // Index i stands for size 6 + i, so the factors cover 6 to 15 points: consolas[4], 1.008,
        // belongs to size 10.
        for (int i = 0; i < 10; ++i) {
            l.AddCorrection(QStringLiteral("Consolas"), 6 + i, consolas[i]);
            l.AddCorrection(QStringLiteral("Courier New"), 6 + i, courier[i]);
            if (i >= 2)
                l.AddCorrection(QStringLiteral("Lucida Console"), 6 + i, lucida[i]);
        }
        return l;
    }();
    return list;
}

TEMFPDFFontCorrectionList &EMFPDFFontCorrections()
{
    static TEMFPDFFontCorrectionList list = [] {
        TEMFPDFFontCorrectionList l;
        // A factor of 1.0 still matters here: IsGetCorrection returns true for these names and
        // false for unlisted ones.
        for (const char *name : {"Arial", "Calibri", "Calibri Light", "Cambria", "Garamond", "Georgia", "Gotham",
                                 "Gotham Light", "Meiryo", "Tahoma", "Times New Roman"})
            l.AddCorrection(QString::fromLatin1(name), 1.0f);
        l.AddCorrection(QStringLiteral("Trebuchet MS"), 0.998f);
        l.AddCorrection(QStringLiteral("Verdana"), 0.999f);
        return l;
    }();
    return list;
}

bool NeedsItalicSimulation(const TvdFont &font)
{
    if (!font.Style().testFlag(TvdFont::fsItalic))
        return false;
    if (PDFFontSimulations().IsNeedsItalic(font.Name()))
        return true;
    const int weight = font.Style().testFlag(TvdFont::fsBold) ? 700 : 400;
    const QString italicFile = FontFilePath(font.Name(), weight, true);
    // The same file and index for italic and upright mean that the family has no italic face of
    // its own. The index counts too, as one collection file can hold several faces. Without a file
    // nothing is slanted.
    if (italicFile.isEmpty() || italicFile != FontFilePath(font.Name(), weight, false)
        || FontFileIndex(font.Name(), weight, true) != FontFileIndex(font.Name(), weight, false))
        return false;
    // A family whose only face slants already (a script face) is drawn as
    // it is, on the screen as here.
    return RawFontFor(font.Name(), weight, false, 64).style() == QFont::StyleNormal;
}

bool NeedsBoldSimulation(const TvdFont &font)
{
    return font.Style().testFlag(TvdFont::fsBold) && PDFFontSimulations().IsNeedsBold(font.Name());
}

TvdFont::TFontStyles StyleWithoutSimulation(const TvdFont &font)
{
    TvdFont::TFontStyles style = font.Style();
    if (NeedsItalicSimulation(font))
        style &= ~TvdFont::TFontStyles(TvdFont::fsItalic);
    // Clearing a style that was not asked for changes nothing, so the list alone decides. Tahoma
    // in bold italic keeps bold; Arial Black loses both.
    if (PDFFontSimulations().IsNeedsBold(font.Name()))
        style &= ~TvdFont::TFontStyles(TvdFont::fsBold);
    return style;
}

double PDFFontSize(const TvdFont &font)
{
    // The text is set in the report's own size: points are points in both.
    const int s = font.Size();
    const double c = PDFMonospacedFontCorrections().GetCorrection(font.Name(), s);
    // Rounded to three decimals: Consolas at 11 points has the factor 1.016 and gives 11.176.
    if (c != 1.0)
        return std::nearbyint(s * c * 1000) / 1000;
    return s;
}
