/*
 * Turns values into display text under a format of one of four kinds, and copies and compares such
 * formats. vdxFormatData sends a value to the branch for its kind; numbers go on to formatNumeric,
 * which exchanges separators after formatting. vdxPlainText is both the route for no format and
 * the fallback when a conversion throws.
 */
#include "report/vdxClass_format.h"
#include "core/vdFormat.h"
#include "core/vdUtils.h"
#include "core/vdXML.h"
#include "report/vdxDiffText.h"

TvdxFormat::TvdxFormat() = default;

void TvdxFormat::Assign(const TvdPersistent *source)
{
    if (const auto *f = qobject_cast<const TvdxFormat *>(source)) {
        m_decimalSeparator = f->m_decimalSeparator;
        m_thousandSeparator = f->m_thousandSeparator;
        m_formatStr = f->m_formatStr;
        m_kind = f->m_kind;
        return;
    }
    TvdBaseCollectionItem::Assign(source);
}

// Appends to s only the fields of f that differ from af; neither may be null. The kind goes out as
// its enumeration number, so reordering TvdxFormatKind would change what written text means.
void vdxDiffDisplayFormat(QString &s, const TvdxFormat *f, const TvdxFormat *af)
{
    if (f->Kind() != af->Kind())
        vdxDiffAttr(s, "DisplayFormat.Kind", QString::number(int(f->Kind())));
    if (f->DecimalSeparator() != af->DecimalSeparator())
        vdxDiffAttr(s, "DisplayFormat.DecimalSeparator", EscapeXMLAttr(f->DecimalSeparator()));
    if (f->ThousandSeparator() != af->ThousandSeparator())
        vdxDiffAttr(s, "DisplayFormat.ThousandSeparator", EscapeXMLAttr(f->ThousandSeparator()));
    if (f->FormatStr() != af->FormatStr())
        vdxDiffAttr(s, "DisplayFormat.FormatStr", EscapeXMLAttr(f->FormatStr()));
}

TvdxFormatCollection::TvdxFormatCollection(TvdPersistent *owner)
    : TvdBaseCollection(factoryOf<TvdxFormat>(), owner)
{
}

namespace {

QString convert(const QString &text, bool convertCharset, int charset)
{
    if (!convertCharset)
        return text;
    return AnsiToWideStr(WideToAnsiStr(text, 1), charset);
}

QString formatNumeric(const Variant &value, const TvdxFormat &f)
{
    const FormatSettings &fs = DefaultFormatSettings();
    const QString &fmt = f.FormatStr();
    QString result;
    if (fmt.contains(u'#') || fmt.startsWith(u'0'))
        result = FormatFloat(fmt, value.toDouble(), fs);
    else if (fmt.contains(u'd') || fmt.contains(u'u'))
        result = Format(fmt, {Variant(value.toInt())}, fs);
    else
        result = Format(fmt, {Variant(value.toDouble())}, fs);

    // The decimal position is noted before the thousands replacement, so the
    // two separators may swap roles.
    qsizetype decimalAt = -1;
    // With comma and point as default separators and the format swapping them, 1,234.50 notes
    // index 5, becomes 1.234.50, then 1.234,50. The index stays good because one character
    // replaces one. A separator that is not exactly one character long is ignored.
    if (f.DecimalSeparator().size() == 1 && f.DecimalSeparator()[0] != fs.DecimalSeparator)
        decimalAt = result.lastIndexOf(fs.DecimalSeparator);
    if (f.ThousandSeparator().size() == 1 && f.ThousandSeparator()[0] != fs.ThousandSeparator)
        result.replace(fs.ThousandSeparator, f.ThousandSeparator()[0]);
    if (decimalAt >= 0)
        result[decimalAt] = f.DecimalSeparator()[0];
    return result;
}

} // namespace

QString vdxPlainText(const Variant &value, bool convertCharset, int charset)
{
    try {
        return convert(value.toString(), convertCharset, charset);
    } catch (const std::exception &) {
        return QString();
    }
}

QString vdxFormatData(const Variant &value, const TvdxFormat *format, bool convertCharset, int charset)
{
    if (value.isNull())
        return QString();
    if (!format)
        return vdxPlainText(value, convertCharset, charset);
    try {
        switch (format->Kind()) {
        case TvdxFormat::fkText:
            return convert(value.toString(), convertCharset, charset);
        case TvdxFormat::fkNumeric:
            return formatNumeric(value, *format);
        case TvdxFormat::fkDateTime:
            return FormatDateTime(format->FormatStr(), value.toDate());
        case TvdxFormat::fkBoolean: {
            const QString &fmt = format->FormatStr();
            const qsizetype comma = fmt.indexOf(u',');
            // For No,Yes the comma is at 2: true gives Yes, other values No. Without a comma the
            // index is -1, so true takes the whole string and other values give an empty one.
            if (Variant::equals(value, Variant(true)))
                return fmt.mid(comma + 1);
            return comma < 0 ? QString() : fmt.left(comma);
        }
        }
    } catch (const std::exception &) {
    }
    // Reached after an exception or with a kind outside the four.
    return vdxPlainText(value, convertCharset, charset);
}
