#include "report/vdxClass_memo.h"
#include "report/vdxMemoPart.h"
#include "core/vdUtils.h"
#include "core/vdXML.h"
#include "core/vdxRes.h"
#include "core/vdxVariables.h"
#include "core/vdStringStream.h"
#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_dataset.h"
#include "report/vdxClass_options.h"
#include "report/vdxDrawText.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxDiffText.h"
#include <algorithm>
#include <optional>
#include <utility>
#include <QIODevice>
#include <cmath>

namespace {

// Equal to 0 within a precision; a precision of 0 means the smallest
// relative one.
bool sameAsZero(double v, double precision)
{
    if (!std::isfinite(v))
        return false;
    const double eps = precision == 0 ? 1e-16 : std::abs(precision);
    return std::abs(v) <= eps;
}




QString floatText(double v) { return QString::number(v, 'g', 15); }

// Lines of a text split at CR LF, LF or CR; a final line break adds no line.
QStringList splitLines(const QString &text)
{
    // Mostly a single line, often with one final break: no walk character
    // by character, and a text without breaks stays shared.
    const qsizetype cr = text.indexOf(u'\r');
    const qsizetype lf = text.indexOf(u'\n');
    if (cr < 0 && lf < 0)
        return text.isEmpty() ? QStringList() : QStringList{text};
    if (cr >= 0 && cr == text.size() - 2 && lf == text.size() - 1)
        return QStringList{text.first(cr)};
    TvdWideStrings w;
    w.SetText(text);
    return w.Strings();
}

// Whether any line holds the open delimiter of Delimiters ("[,]"). Lines
// without it hold no expression: a delimiter cannot span their breaks
// unless it holds a break itself (then the answer is yes, to be sure).
bool anyLineOpens(const QStringList &lines, const QString &delimiters)
{
    const qsizetype comma = delimiters.indexOf(u',');
    const QStringView open = comma < 0 ? QStringView() : QStringView(delimiters).left(comma);
    if (open.isEmpty() || comma + 1 >= delimiters.size())
        return false;
    if (open.contains(u'\r') || open.contains(u'\n'))
        return true;
    return std::any_of(lines.cbegin(), lines.cend(), [open](const QString &line) { return line.contains(open); });
}

// Lines = splitLines(text). A list of one line that nothing else holds takes
// a text of one line in its own room: an object filled on every row makes
// no list per row.
void assignLines(QStringList &lines, const QString &text)
{
    if (lines.size() == 1 && lines.isDetached() && !text.isEmpty() && !text.contains(u'\r')
        && !text.contains(u'\n')) {
        lines[0] = text;
        return;
    }
    lines = splitLines(text);
}

} // namespace

TvdxMemoCalc &vdxMemoCalcHook()
{
    static TvdxMemoCalc hook;
    return hook;
}

// ---------------------------------------------------------------------------
TvdxStretcheable::TvdxStretcheable(TvdComponent *owner) : TvdxView(owner) {}

bool TvdxStretcheable::StretchToContent(long double &change)
{
    const bool grows = m_stretchMode != smDontStretch;
    if (!grows && !m_canShrink)
        return false;
    const long double h0 = Height();
    const long double h = CalcHeight();
    if (!((grows && h > h0) || (m_canShrink && h < h0)))
        return false;
    change = h - h0;
    // Within the engine's tolerance of positions the height stays as it is.
    if (std::fabs(double(h - Height())) > 1e-4)
        SetHeight(h);
    return true;
}

// ---------------------------------------------------------------------------
TvdxCustomMemoView::TvdxCustomMemoView(TvdComponent *owner)
    : TvdxStretcheable(owner)
{
    TvdxComponentStyle style = vdComponentStyle();
    style.setFlag(csDefaultDiff, false);
    style.setFlag(csHandlesNestedProperties, true);
    SetvdComponentStyle(style);
}

TvdxCustomMemoView::~TvdxCustomMemoView() = default;

TvdxFormatCollection *TvdxCustomMemoView::Formats() const
{
    if (!m_formats)
        m_formats = std::make_unique<TvdxFormatCollection>(const_cast<TvdxCustomMemoView *>(this));
    return m_formats.get();
}

TvdxHighlightCollection *TvdxCustomMemoView::Highlights() const
{
    if (!m_highlights)
        m_highlights = std::make_unique<TvdxHighlightCollection>(const_cast<TvdxCustomMemoView *>(this));
    return m_highlights.get();
}

int TvdxCustomMemoView::formatCount() const { return m_formats ? m_formats->Count() : 0; }

int TvdxCustomMemoView::highlightCount() const { return m_highlights ? m_highlights->Count() : 0; }

void TvdxCustomMemoView::SetFlag(int index, bool value)
{
    if (index < 0 || index > 15)
        return;
    if (value)
        m_flags |= 1u << index;
    else
        m_flags &= ~(1u << index);
}

int TvdxCustomMemoView::ReducedAngle() const
{
    const int r = m_rotation % 360;
    return r < 0 ? r + 360 : r;
}

void TvdxCustomMemoView::SetUnderlines(bool v)
{
    if (!v)
        m_underlinesTextMode = ulmNone;
    else if (m_underlinesTextMode == ulmNone)
        m_underlinesTextMode = ulmUnderlinesAll;
}

QString TvdxCustomMemoView::Text() const
{
    qsizetype size = 0;
    for (const QString &line : m_memo)
        size += line.size() + 2;
    QString s;
    if (size > 0)
        s.reserve(size);
    for (const QString &line : m_memo) {
        s += line;
        s += QLatin1String("\r\n");
    }
    return s;
}

void TvdxCustomMemoView::SetText(const QString &text) { assignLines(m_memo, text); }

TvdxFormat *TvdxCustomMemoView::DisplayFormat()
{
    if (Formats()->Count() == 0)
        m_formats->Add();
    return m_formats->GetItem(0);
}

const TvdxFormat *TvdxCustomMemoView::displayFormatRead() const
{
    return formatCount() > 0 ? m_formats->GetItem(0) : vdDefaultPart<TvdxFormat>();
}

void TvdxCustomMemoView::SetDisplayFormat(const TvdxFormat *f) { DisplayFormat()->Assign(f); }

TvdxHighlight *TvdxCustomMemoView::Highlight()
{
    if (Highlights()->Count() == 0)
        m_highlights->Add();
    return m_highlights->GetItem(0);
}

void TvdxCustomMemoView::SetHighlight(const TvdxHighlight *h) { Highlight()->Assign(h); }

void TvdxCustomMemoView::SetFlowTo(TvdxCustomMemoView *v)
{
    if (m_flowTo == v)
        return;
    if (m_flowTo)
        m_flowTo->RemoveFreeNotification(this);
    m_flowTo = v;
    if (m_flowTo)
        m_flowTo->FreeNotification(this);
}

void TvdxCustomMemoView::Notification(TvdComponent *component, Operation operation)
{
    TvdxStretcheable::Notification(component, operation);
    if (operation == opRemove && component == m_flowTo)
        m_flowTo = nullptr;
}

TvdxDataLink *TvdxCustomMemoView::DataLink()
{
    if (!m_dataLink)
        m_dataLink = std::make_unique<TvdxDataLink>();
    return m_dataLink.get();
}

void TvdxCustomMemoView::SetDataLink(TvdxDataLink *v) { DataLink()->Assign(v); }

const TvdPersistent *TvdxCustomMemoView::PeekPart(const char *propName) const
{
    // Asked for every part of every text object a large selection lists.
    switch (propName[0]) {
    case 'D':
        if (qstrcmp(propName, "DataLink") == 0)
            return m_dataLink ? m_dataLink.get() : vdDefaultPart<TvdxDataLink>();
        if (qstrcmp(propName, "DisplayFormat") == 0)
            return displayFormatRead();
        break;
    case 'H':
        // The first highlight, made on reading.
        if (qstrcmp(propName, "Highlight") == 0)
            return highlightCount() > 0 ? m_highlights->GetItem(0) : vdDefaultPart<TvdxHighlight>();
        break;
    }
    return TvdxStretcheable::PeekPart(propName);
}

bool TvdxCustomMemoView::LoadDataFromStream(QIODevice &stream, const QString &link)
{
    Q_UNUSED(link)
    if (!stream.isReadable())
        return false;
    // Read in blocks: a failed read leaves the text as it was.
    QByteArray bytes, block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = stream.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(block.constData(), n);
    }
    SetText(QString::fromUtf8(bytes)); // as a string stream reads its bytes
    return true;
}

QString TvdxCustomMemoView::GetLink(TvdxDataLink::TvdxDataLinkLoadMethod method) const
{
    return TvdxDataLink::GetLink(m_dataLink.get(), method);
}

bool TvdxCustomMemoView::IsExpressionLink() const { return TvdxDataLink::IsExpressionLink(m_dataLink.get()); }

bool TvdxCustomMemoView::LoadDataStream(QIODevice &stream)
{
    if (!stream.isOpen() || !stream.isReadable())
        return false;
    QByteArray bytes;
    // In blocks, so a huge stream is not asked for at once.
    constexpr qint64 kBlock = 1 << 20;
    for (;;) {
        const QByteArray block = stream.read(kBlock);
        if (block.isEmpty()) {
            if (!stream.atEnd() && stream.isOpen() && !stream.isSequential())
                return false;
            break;
        }
        bytes += block;
    }
    SetText(AnsiToWideStr(bytes, DEFAULT_CHARSET));
    return true;
}

QByteArray TvdxCustomMemoView::AnsiText() const
{
    return WideToAnsiStr(Text(), Font() ? Font()->Charset() : DEFAULT_CHARSET);
}

void TvdxCustomMemoView::SetAnsiText(const QByteArray &text)
{
    SetText(AnsiToWideStr(text, Font() ? Font()->Charset() : DEFAULT_CHARSET));
}

bool TvdxCustomMemoView::IsPropertyStored(const char *propName) const
{
    // Asked for every value of every object written: the first letter picks
    // the one name worth comparing. Floats and texts are written only when
    // they differ from a new object's.
    const auto floatStored = [](double v, double fresh) { return std::abs(v - fresh) > 1e-12; };
    switch (propName[0]) {
    case 'C':
        if (qstrcmp(propName, "CharSpacing") == 0)
            return floatStored(m_charSpacing, 0);
        break;
    case 'D':
        if (qstrcmp(propName, "DisplayFormat") == 0)
            return formatCount() == 1;
        if (qstrcmp(propName, "DataLink") == 0)
            return m_dataLink && TvdxDataLink::IsDataLinkStored(m_dataLink.get(), vdComponentState());
        break;
    case 'E':
        if (qstrcmp(propName, "ExpressionDelimiters") == 0)
            return m_expressionDelimiters != QLatin1String("[,]");
        break;
    case 'G':
        if (qstrcmp(propName, "GapX") == 0)
            return floatStored(m_gapX, 2);
        if (qstrcmp(propName, "GapY") == 0)
            return floatStored(m_gapY, 1);
        break;
    case 'H':
        if (qstrcmp(propName, "Highlight") == 0) {
            if (highlightCount() != 1)
                return false;
            QString c = m_highlights->GetItem(0)->Condition();
            while (!c.isEmpty() && c.front().unicode() < 33)
                c.remove(0, 1);
            while (!c.isEmpty() && c.back().unicode() < 33)
                c.chop(1);
            return !c.isEmpty();
        }
        break;
    case 'L':
        if (qstrcmp(propName, "LineSpacing") == 0)
            return floatStored(m_lineSpacing, 2);
        break;
    case 'P':
        if (qstrcmp(propName, "ParagraphGap") == 0)
            return floatStored(m_paragraphGap, 0);
        break;
    default:
        break;
    }
    return TvdxStretcheable::IsPropertyStored(propName);
}

void TvdxCustomMemoView::WriteNestedProperties(TvdXMLItem *item, TvdPersistent *ancestor)
{
    if (formatCount() > 1)
        SaveCollectionToXMLItem(m_formats.get(), QStringLiteral("Formats"), item, true, nullptr, this);
    if (highlightCount() > 1) {
        auto *a = qobject_cast<TvdxCustomMemoView *>(ancestor);
        SaveCollectionToXMLItem(m_highlights.get(), QStringLiteral("Highlights"), item, true,
                                a ? a->m_highlights.get() : nullptr, this);
    }
}

bool TvdxCustomMemoView::ReadNestedProperty(TvdXMLItem *item)
{
    const QString name = item->Name();
    if (name.compare(QLatin1String("Formats"), Qt::CaseInsensitive) == 0) {
        LoadCollectionFromXMLItem(Formats(), item, this, nullptr);
        return true;
    }
    if (name.compare(QLatin1String("Highlights"), Qt::CaseInsensitive) == 0) {
        LoadCollectionFromXMLItem(Highlights(), item, this, nullptr);
        return true;
    }
    return false;
}

bool TvdxCustomMemoView::charsetConversion() const
{
    return Font() && Font()->Charset() != DEFAULT_CHARSET && !UseDefaultCharset();
}

QString TvdxCustomMemoView::FormatData(const Variant &value, const TvdxFormat *format)
{
    if (!format)
        format = displayFormatRead();
    return vdxFormatData(value, format, charsetConversion(), Font() ? Font()->Charset() : DEFAULT_CHARSET);
}

Variant TvdxCustomMemoView::Calc(const QString &expr)
{
    if (vdxMemoCalcHook())
        return vdxMemoCalcHook()(this, expr);
    if (TvdxReport *report = Report())
        return report->Calc(expr);
    throw Exception(QStringLiteral("No expression evaluator for \"%1\"").arg(expr));
}

namespace {

// Where an expression's inline format (" #N0.00") starts, or -1 when it has none.
qsizetype inlineFormatAt(const QString &expr)
{
    const qsizetype hash = expr.indexOf(QStringLiteral(" #"));
    return hash >= 0 && !QStringView(expr).sliced(hash + 2).contains(u')') ? hash : -1;
}

// The names answered by the text placeholders that post-processing fills in.
bool isPlaceholderName(const QString &expr)
{
    return expr.compare(QStringLiteral("TOTALPAGES#"), Qt::CaseInsensitive) == 0
           || expr.compare(QStringLiteral("COPYNAME#"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString TvdxCustomMemoView::CalcAndFormat(const QString &expression, const TvdxFormat *format)
{
    QString expr = expression;
    std::unique_ptr<TvdxFormat> inlineFormat;
    const qsizetype hash = inlineFormatAt(expr);
    if (hash >= 0) {
        QString f = expr.mid(hash + 2);
        expr = expr.left(hash);
        inlineFormat = std::make_unique<TvdxFormat>();
        const QChar kind = f.isEmpty() ? QChar() : f[0];
        if (kind == u'N' || kind == u'n') {
            inlineFormat->SetKind(TvdxFormat::fkNumeric);
            for (qsizetype i = 1; i < f.size(); ++i) {
                const QChar c = f[i];
                // A "-" right after "%" is the left-justify flag.
                const bool flag = c == u'-' && f[i - 1] == u'%';
                if ((c == u',' || c == u'-' || c == u'.') && !flag) {
                    inlineFormat->SetDecimalSeparator(QString(c));
                    f[i] = u'.';
                }
            }
        } else if (kind == u'D' || kind == u'T' || kind == u'd' || kind == u't')
            inlineFormat->SetKind(TvdxFormat::fkDateTime);
        else if (kind == u'B' || kind == u'b')
            inlineFormat->SetKind(TvdxFormat::fkBoolean);
        inlineFormat->SetFormatStr(f.mid(1, 255));
        format = inlineFormat.get();
    }
    Variant value;
    if (expr.compare(QStringLiteral("TOTALPAGES#"), Qt::CaseInsensitive) == 0)
        value = Variant::fromString(QStringLiteral("[TotalPages#]"));
    else if (expr.compare(QStringLiteral("COPYNAME#"), Qt::CaseInsensitive) == 0)
        value = Variant::fromString(QStringLiteral("[CopyName#]"));
    else
        return calcAndFormatValue(expr, format);
    m_value = value;
    if (HideZeros() && isHiddenZero(value))
        return QString();
    return FormatData(value, format);
}

// An expression without inline format or placeholder name: its value, formatted.
QString TvdxCustomMemoView::calcAndFormatValue(const QString &expression, const TvdxFormat *format)
{
    const Variant value = charsetConversion()
                              ? Calc(AnsiToWideStr(WideToAnsiStr(expression, Font()->Charset()), DEFAULT_CHARSET))
                              : Calc(expression);
    m_value = value;
    if (HideZeros() && isHiddenZero(value))
        return QString();
    return FormatData(value, format);
}

bool TvdxCustomMemoView::isHiddenZero(const Variant &v) const
{
    if (v.isNull() || v.isString())
        return false;
    double precision = 1e-17;
    if (TvdxReport *r = Report())
        precision = double(r->EngineOptions()->ZeroPrecisionValue());
    try {
        return sameAsZero(v.toDouble(), precision);
    } catch (const std::exception &) {
        return false;
    }
}

struct TvdxCustomMemoView::ExpressionPlaces {
    QString text; // as Text() gave it
    QString delimiters;
    QString open;
    // The lines the text was joined from, where the text is the lines: the
    // same lines again (shared, as every row restores them) need no joining.
    std::optional<QStringList> lines;
    // Any expression to expand: the text is set again after, even when
    // none of its open delimiters is closed.
    bool expands = false;
    struct Place {
        qsizetype at, end; // first and last character of the bracketed text
        QString expression;
        // Neither an inline format nor a placeholder name: only its value.
        bool plain;
    };
    QList<Place> places;
    // The lines of the text as last expanded. Once the object holds its own
    // lines again nothing else holds them, and the next expansion goes into
    // that list and the room of its line instead of new ones.
    mutable QStringList expanded;
};

std::shared_ptr<TvdxCustomMemoView::ExpressionPlaces>
TvdxCustomMemoView::findExpressions(const QString &text, const QString &delimiters)
{
    auto found = std::make_shared<ExpressionPlaces>();
    found->text = text;
    found->delimiters = delimiters;
    const qsizetype comma = delimiters.indexOf(u',');
    const QString open = comma < 0 ? QString() : delimiters.left(comma);
    const QString close = comma < 0 ? QString() : delimiters.mid(comma + 1, 255);
    const QString &s = found->text;
    found->open = open;
    if (open.isEmpty() || close.isEmpty() || !s.contains(open))
        return found;
    found->expands = true;
    // Expanding an expression leaves the text after it as it was, so where
    // the next one stands does not depend on the values.
    int i = 0;
    for (;;) {
        while (i < s.size() - 1 && !QStringView(s).mid(i).startsWith(open))
            ++i;
        int j = i;
        QString expr = GetBracketedText(s, open, close, i, j);
        if (i == j)
            break;
        const bool plain = inlineFormatAt(expr) < 0 && !isPlaceholderName(expr);
        found->places.append({i, j, std::move(expr), plain});
        i = j + 1;
    }
    return found;
}

void TvdxCustomMemoView::ExpandExpressions()
{
    const bool ownLines = TextIsLines();
    if (!(ownLines && m_expressionPlaces && m_expressionPlaces->lines && *m_expressionPlaces->lines == m_memo
          && m_expressionPlaces->delimiters == m_expressionDelimiters)) {
        if (ownLines && !anyLineOpens(m_memo, m_expressionDelimiters)) {
            // Nothing to expand: the lines are not joined into a text that
            // would be kept beside them (a fixed text may be huge).
            auto none = std::make_shared<ExpressionPlaces>();
            none->delimiters = m_expressionDelimiters;
            none->lines = m_memo;
            m_expressionPlaces = std::move(none);
            return;
        }
        // What Text() gives: a table cell bound to its record gives the record's.
        const QString current = Text();
        if (!m_expressionPlaces || m_expressionPlaces->text != current
            || m_expressionPlaces->delimiters != m_expressionDelimiters)
            m_expressionPlaces = findExpressions(current, m_expressionDelimiters);
        if (ownLines)
            m_expressionPlaces->lines = m_memo;
        else
            m_expressionPlaces->lines.reset();
    }
    // Held here: an expression's script may set this text and find it anew.
    const std::shared_ptr<const ExpressionPlaces> found = m_expressionPlaces;
    if (!found->expands)
        return;
    const QString &text = found->text;
    QString s;
    QStringList &expanded = found->expanded;
    if (ownLines && expanded.size() == 1 && expanded.isDetached() && expanded[0].isDetached()) {
        s = std::move(expanded[0]);
        s.resize(0);
    }
    qsizetype from = 0; // where the text not yet taken over starts
    // Whatever was expanded stays when an expression fails.
    struct Commit {
        TvdxCustomMemoView *self;
        QString &s;
        const QString &text;
        qsizetype &from;
        QStringList &expanded;
        ~Commit()
        {
            if (from < text.size()) {
                // A text ending in its one line break: that break adds no
                // line to a value that ends in none, so the lines are set
                // from the value alone, without a copy of it.
                const QStringView rest = QStringView(text).sliced(from);
                if (!(rest == QLatin1String("\r\n") && self->TextIsLines() && !s.isEmpty() && !s.endsWith(u'\r')
                      && !s.endsWith(u'\n')))
                    s += rest;
            }
            // SetText splits into lines where the text is the lines.
            if (self->TextIsLines()) {
                assignLines(expanded, s);
                self->m_memo = expanded;
            } else
                self->SetText(s);
        }
    } commit{this, s, text, from, expanded};
    int k = 0;
    for (const ExpressionPlaces::Place &place : found->places) {
        const TvdxFormat *f = k < formatCount() ? m_formats->GetItem(k) : nullptr;
        const QString result = place.plain ? calcAndFormatValue(place.expression, f) : CalcAndFormat(place.expression, f);
        // A text that is one expression becomes its value, which stays
        // shared with where it came from (a field may be huge): the lines of
        // value + CR LF are those of a value that is not empty and ends in no
        // line break.
        if (s.isEmpty() && place.at == from && place.end == text.size() - 3 && text.endsWith(QLatin1String("\r\n"))
            && !result.isEmpty() && !result.endsWith(u'\r') && !result.endsWith(u'\n')
            && !QStringView(text).sliced(place.end + 1).startsWith(found->open)) {
            s = result;
            from = text.size();
            break;
        }
        // Room for the text around the first value at once; later values
        // of a text with several may still grow it. The last row's room is
        // mostly enough (reserve would make it anew at its exact size).
        if (s.isEmpty() && s.capacity() < text.size() + result.size())
            s.reserve(text.size() + result.size());
        s += QStringView(text).sliced(from, place.at - from);
        s += result;
        from = place.end + 1;
        if (k < formatCount() - 1)
            ++k;
    }
}

void TvdxCustomMemoView::BeforePrint()
{
    TvdxStretcheable::BeforePrint();
    if (!IsDataField())
        m_tempMemo = m_memo;
    if (m_dataLink)
        TvdxDataLink::SaveState(m_dataLink.get());
}

void TvdxCustomMemoView::fillFromDataField()
{
    TvdxDataSet *ds = DataSet();
    const QString field = DataField();
    const bool convert = charsetConversion();
    const int charset = Font() ? Font()->Charset() : DEFAULT_CHARSET;
    if (ds->IsBlobField(field)) {
        TvdWideStrings lines;
        ds->AssignBlobTo(field, lines);
        if (lines.Strings().isEmpty()) {
            // Data sets that hand blobs out as a stream of bytes.
            TvdStringStream stream;
            stream.open(QIODevice::ReadWrite);
            ds->AssignBlobTo(field, &stream);
            QByteArray bytes = stream.data();
            lines.SetText(convert ? AnsiToWideStr(bytes, charset) : QString::fromUtf8(bytes));
        }
        m_memo = lines.Strings();
        return;
    }
    m_value = ds->GetValue(field);
    if (displayFormatRead()->Kind() != TvdxFormat::fkText)
        SetText(FormatData(m_value));
    else {
        QString text = ds->GetDisplayText(field);
        if (convert)
            text = AnsiToWideStr(WideToAnsiStr(text, DEFAULT_CHARSET), charset);
        SetText(text);
    }
    if (HideZeros() && isHiddenZero(m_value))
        m_memo.clear();
}

void TvdxCustomMemoView::applyHighlights()
{
    if (highlightCount() == 0)
        return;
    if (TvdxReport *r = Report())
        r->SetLocalValue(m_value);
    for (int i = 0; i < m_highlights->Count(); ++i) {
        TvdxHighlight *h = m_highlights->GetItem(i);
        if (h->Condition().trimmed().isEmpty())
            continue;
        const Variant result = Calc(h->Condition());
        bool isTrue = false;
        try {
            isTrue = Variant::equals(result, Variant(true));
        } catch (const std::exception &) {
            isTrue = false;
        }
        if (!isTrue)
            continue;
        if (!Flag(mbfHighlightActivated)) {
            TvdxMemoRare &saved = rare();
            saved.tempFill.reset(vdxCreateFill(FillType()));
            if (saved.tempFill)
                saved.tempFill->Assign(Fill());
            saved.tempFont = std::make_unique<TvdFont>();
            saved.tempFont->Assign(Font());
            saved.tempFrame = std::make_unique<TvdxFrame>();
            saved.tempFrame->Assign(Frame());
            saved.tempVisible = Visible();
            SetFlag(mbfHighlightActivated, true);
        }
        ApplyHighlight(h);
        break;
    }
}

void TvdxCustomMemoView::ApplyHighlight(const TvdxHighlight *h)
{
    if (!h)
        return;
    if (h->ApplyFont())
        SetFont(h->Font());
    if (h->ApplyFill())
        SetFill(h->Fill());
    if (h->ApplyFrame())
        SetFrame(h->Frame());
    SetVisible(h->Visible());
}

void TvdxCustomMemoView::ApplyPreviewHighlight()
{
    // A new highlight is not active: none is made for asking.
    if (highlightCount() == 0)
        return;
    TvdxHighlight *h = Highlight();
    if (h->Active())
        ApplyHighlight(h);
}

void TvdxCustomMemoView::restoreAppearance()
{
    if (!Flag(mbfHighlightActivated))
        return;
    TvdxMemoRare &saved = rare();
    if (saved.tempFill)
        SetFill(saved.tempFill.get());
    if (saved.tempFont)
        SetFont(saved.tempFont.get());
    if (saved.tempFrame)
        SetFrame(saved.tempFrame.get());
    SetVisible(saved.tempVisible);
    saved.tempFill.reset();
    saved.tempFont.reset();
    saved.tempFrame.reset();
    SetFlag(mbfHighlightActivated, false);
}

void TvdxCustomMemoView::GetData()
{
    TvdxStretcheable::GetData();
    if (IsDataField())
        fillFromDataField();
    else if (AllowExpressions())
        ExpandExpressions();
    applyHighlights();
    if (SuppressRepeated()) {
        const QString text = Text();
        std::optional<QString> &last = rare().lastValue;
        if (last && *last == text)
            m_memo.clear();
        else
            last = text;
    }
    if (m_flowTo && m_flowTo != this) {
        InitPart();
        DrawPart();
        m_flowTo->SetText(PartMemo());
        m_flowTo->SetAllowExpressions(false);
    }
    if (ClearEmptyLines())
        for (qsizetype i = m_memo.size(); i-- > 0;)
            if (m_memo[i].isEmpty())
                m_memo.removeAt(i);
}

TvdxCustomMemoView::TvdxMemoRare &TvdxCustomMemoView::rare()
{
    if (!m_rare)
        m_rare = std::make_unique<TvdxMemoRare>();
    return *m_rare;
}

void TvdxCustomMemoView::ResetSuppress()
{
    // Without a block no text was kept: an empty last text suppresses only
    // an empty text, which clearing leaves as it was.
    if (m_rare)
        m_rare->lastValue = QString();
}

void TvdxCustomMemoView::AfterPrint()
{
    if (!IsDataField())
        m_memo = m_tempMemo;
    restoreAppearance();
    if (m_dataLink)
        TvdxDataLink::RestoreState(m_dataLink.get());
    TvdxStretcheable::AfterPrint();
}

bool TvdxCustomMemoView::IsPostProcessAllowed() const
{
    return TvdxStretcheable::IsPostProcessAllowed() || m_duplicates != dmShow;
}

void TvdxCustomMemoView::SaveContentToDictionary(TvdxReport *aReport, TvdxPostProcessor *postProcessor)
{
    if (!postProcessor)
        return;
    QString content;
    if (IsDataField()) {
        if (formatCount() > 0 && m_formats->GetItem(0)->Kind() != TvdxFormat::fkText)
            content = FormatData(m_value);
        else if (aReport)
            content = VarToStr(aReport->Calc(DataSetName() + QStringLiteral(".\"") + DataField() + u'"'));
        else
            content = VarToStr(m_value);
    } else
        content = Text();
    if (content.endsWith(QStringLiteral("\r\n")))
        content.chop(2);
    const auto at = processingRead()->ProcessAt();
    TvdxComponent *parent = Parent();
    const bool suppressed =
        (at != TvdxObjectProcessing::paDefault || m_duplicates != dmShow) && parent && !parent->Name().isEmpty();
    const int index = postProcessor->Add(parent ? parent->Name() : QString(), Name(), content, at, this, suppressed,
                                         false);
    if (index != -1)
        SetText(QString::number(index));
}

bool TvdxCustomMemoView::LoadContentFromDictionary(TvdxReport *, TvdxMacrosItem *aItem)
{
    if (!aItem || Flag(mbfMacroLoaded) || m_memo.isEmpty())
        return false;
    bool ok = false;
    const int n = m_memo.first().trimmed().toInt(&ok);
    // An index the item does not hold leaves the text as it is.
    if (!ok || n < 0 || n >= aItem->Count())
        return false;
    SetFlag(mbfMacroLoaded, true);
    const bool repeat = n == aItem->LastIndex;
    if (m_duplicates == dmClear && repeat)
        SetText(QString());
    else
        SetText(aItem->GetItem(n));
    bool result = false;
    if (repeat && (m_duplicates == dmHide || m_duplicates == dmClear || m_duplicates == dmMerge)) {
        if (m_duplicates == dmMerge) {
            if (auto *first = qobject_cast<TvdxView *>(aItem->Component); first && first != this)
                first->SetHeight(AbsTop() - first->AbsTop() + Height());
        }
        result = m_duplicates != dmClear;
    } else if (!repeat)
        aItem->Component = this;
    aItem->LastIndex = n;
    return result;
}

void TvdxCustomMemoView::ProcessDictionary(TvdxMacrosItem *aItem, TvdxReport *aReport, TvdxPostProcessor *)
{
    if (!aItem)
        return;
    const QStringList savedText = m_memo;
    const QString savedObject = aReport ? aReport->CurObject() : QString();
    struct Restore {
        TvdxCustomMemoView *self;
        TvdxReport *report;
        const QStringList &text;
        const QString &object;
        ~Restore()
        {
            self->m_memo = text;
            if (report)
                report->SetCurObject(object);
        }
    } restore{this, aReport, savedText, savedObject};
    if (aReport)
        aReport->SetCurObject(Name());
    GetData();
    if (aReport)
        aReport->DoNotifyEvent(this, OnAfterData());
    QString text = Text();
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    if (aItem->Count() > 0)
        aItem->SetItem(aItem->Count() - 1, text);
}

QString TvdxCustomMemoView::GetComponentText()
{
    QString s = Text();
    if (!AllowExpressions())
        return s;
    const QString marker = QStringLiteral("[TOTALPAGES#]");
    const QString pages = QString::number(m_totalPages);
    qsizetype at = 0;
    while ((at = s.indexOf(marker, at, Qt::CaseInsensitive)) >= 0) {
        s.replace(at, marker.size(), pages);
        at += pages.size();
    }
    return s;
}

void TvdxCustomMemoView::ExtractMacros()
{
    if (!AllowExpressions())
        return;
    // Both markers end in "#]" and never span lines: most texts hold neither
    // and are not joined and searched once per exported memo.
    const auto hasMarkerEnd = [](const QString &line) {
        for (qsizetype at = line.indexOf(u'#'); at >= 0 && at + 1 < line.size(); at = line.indexOf(u'#', at + 1))
            if (line.at(at + 1) == u']')
                return true;
        return false;
    };
    if (std::none_of(m_memo.cbegin(), m_memo.cend(), hasMarkerEnd))
        return;
    QString s = Text();
    bool changed = false;
    const QString pagesMarker = QStringLiteral("[TOTALPAGES#]");
    const QString pages = QString::number(m_totalPages);
    qsizetype at = 0;
    while ((at = s.indexOf(pagesMarker, at, Qt::CaseInsensitive)) >= 0) {
        s.replace(at, pagesMarker.size(), pages);
        changed = true;
    }
    const QString copyMarker = QStringLiteral("[COPYNAME#]");
    at = 0;
    while ((at = s.indexOf(copyMarker, at, Qt::CaseInsensitive)) >= 0) {
        const QString name = QStringLiteral("CopyName") + QString::number(m_copyNo);
        QString value;
        TvdxVariables *vars = vdxGlobalVariables();
        if (vars && vars->IndexOf(name) >= 0) {
            try {
                value = vars->GetVariable(name).toString();
            } catch (const std::exception &) {
            }
        }
        s.replace(at, copyMarker.size(), value);
        at += value.size();
        changed = true;
    }
    if (changed)
        SetText(s);
}

QString TvdxCustomMemoView::DiffText(TvdxComponent *)
{
    if (m_memo.isEmpty())
        return QStringLiteral(" u=\"\"");
    if (m_textAside && m_memo.size() == 1 && !m_memo.first().isEmpty()) {
        *m_textAside = m_memo.first();
        return QStringLiteral(" u=\"\"");
    }
    QString s;
    if (m_memo.size() == 1)
        vdxDiffAttr(s, "u", EscapeXMLAttr(m_memo.first()));
    else {
        QString t = Text();
        t.chop(2);
        vdxDiffAttr(s, "u", EscapeXMLAttr(t));
    }
    return s;
}

void TvdxCustomMemoView::DiffDisplayFormat(QString &s, const TvdxCustomMemoView *a) const
{
    if (formatCount() <= 1)
        vdxDiffDisplayFormat(s, displayFormatRead(), a->displayFormatRead());
}

QString TvdxCustomMemoView::Diff(TvdxComponent *aComponent)
{
    QString s = TvdxStretcheable::Diff(aComponent);
    auto *m = qobject_cast<TvdxCustomMemoView *>(aComponent);
    if (m) {
        if (AutoWidth() != m->AutoWidth())
            vdxDiffAttr(s, "AutoWidth", vdxBoolText(AutoWidth()));
        if (vdxDiffers(m_charSpacing, m->m_charSpacing))
            vdxDiffAttr(s, "CharSpacing", floatText(m_charSpacing));
        if (vdxDiffers(m_gapX, m->m_gapX))
            vdxDiffAttr(s, "GapX", floatText(m_gapX));
        if (vdxDiffers(m_gapY, m->m_gapY))
            vdxDiffAttr(s, "GapY", floatText(m_gapY));
        if (m_hAlign != m->m_hAlign)
            vdxDiffAttr(s, "HAlign", QString::number(int(m_hAlign)));
        if (vdxDiffers(m_lineSpacing, m->m_lineSpacing))
            vdxDiffAttr(s, "LineSpacing", floatText(m_lineSpacing));
        if (UseDefaultCharset() != m->UseDefaultCharset())
            vdxDiffAttr(s, "UseDefaultCharset", vdxBoolText(UseDefaultCharset()));
    }
    // Taken over where nothing differed before it; else room for a long
    // text and the few attributes after it in one step, the size it needs:
    // a text may be huge.
    QString text = DiffText(aComponent);
    if (s.isEmpty())
        s = std::move(text);
    else {
        if (text.size() >= vdxLongText)
            s.reserve(s.size() + text.size() + 256);
        s += text;
    }
    if (!Hint().isEmpty())
        vdxDiffAttr(s, "Hint", EscapeXMLAttr(Hint()));
    if (m) {
        if (vdxDiffers(m_paragraphGap, m->m_paragraphGap))
            vdxDiffAttr(s, "ParagraphGap", floatText(m_paragraphGap));
        if (m_rotation != m->m_rotation)
            vdxDiffAttr(s, "Rotation", QString::number(m_rotation));
        if (RTLReading() != m->RTLReading())
            vdxDiffAttr(s, "RTLReading", vdxBoolText(RTLReading()));
        if (m_underlinesTextMode != m->m_underlinesTextMode)
            vdxDiffAttr(s, "UnderlinesTextMode", QString::number(int(m_underlinesTextMode)));
        if (m_vAlign != m->m_vAlign)
            vdxDiffAttr(s, "VAlign", QString::number(int(m_vAlign)));
        if (WordWrap() != m->WordWrap())
            vdxDiffAttr(s, "WordWrap", vdxBoolText(WordWrap()));
        DiffDisplayFormat(s, m);
    }
    if (FirstParaBreak())
        s += QStringLiteral(" FirstParaBreak=\"1\"");
    if (LastParaBreak())
        s += QStringLiteral(" LastParaBreak=\"1\"");
    // The next part starts with the paragraph state this one ended with.
    SetFirstParaBreak(LastParaBreak());
    SetLastParaBreak(false);
    return s;
}

void TvdxCustomMemoView::MirrorContent(TvdxMirrorControlModes modes)
{
    TvdxStretcheable::MirrorContent(modes);
    if (modes.testFlag(mcmRTLContent)) {
        if (m_hAlign == haLeft)
            m_hAlign = haRight;
        else if (m_hAlign == haRight)
            m_hAlign = haLeft;
    }
    if (modes.testFlag(mcmBTTContent)) {
        if (m_vAlign == vaTop)
            m_vAlign = vaBottom;
        else if (m_vAlign == vaBottom)
            m_vAlign = vaTop;
    }
    if (modes.testFlag(mcmRTLSpecial))
        SetRTLReading(true);
}

// ---------------------------------------------------------------------------
TvdxMemoView::TvdxMemoView(TvdComponent *owner) : TvdxCustomMemoView(owner) {}

QString TvdxMemoView::GetDescription() const { return GetResStrByName(QStringLiteral("obText")); }

TvdxSysMemoView::TvdxSysMemoView(TvdComponent *owner) : TvdxCustomMemoView(owner) {}

QString TvdxSysMemoView::GetDescription() const { return GetResStrByName(QStringLiteral("obSysText")); }

namespace {
struct MemoClasses {
    MemoClasses()
    {
        vdRegisterClass<TvdxMemoView>();
        vdRegisterClass<TvdxSysMemoView>();
    }
} memoClasses;
} // namespace
