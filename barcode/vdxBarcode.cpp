// Engine core: module widths, the common input rules, the check-digit helpers
// and the Code 128 family with its automatic subsets and GS1 conversion.
#include "barcode/vdxBarcode.h"
#include "core/vdFormatSettings.h"
#include "core/vdVariant.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

namespace {

// Facts about a symbology: its display name, and whether MakeModules() trims its text and applies
// the rule against parentheses.
struct TBCdata {
    const char *name;
    bool num;
};

// Indexed directly by the type value, so the rows must stay in the order of the enumeration. A
// missing row would leave a null name at the end of the table.
const TBCdata BCdata[TvdxBarcode::TypeCount] = {
    {"2_5_interleaved", true},   {"2_5_industrial", true},   {"2_5_matrix", true},   {"ITF_14", true},
    {"Code11", false},           {"Code39", false},          {"Code39 Extended", false},
    {"Code128", false},          {"Code128A", false},        {"Code128B", false},    {"Code128C", true},
    {"Code93", false},           {"Code93 Extended", false}, {"MSI", true},          {"PostNet", true},
    {"Codebar", false},          {"EAN8", true},             {"EAN13", true},        {"UPC_A", true},
    {"UPC_E0", true},            {"UPC_E1", true},           {"UPC Supp2", true},    {"UPC Supp5", true},
    {"EAN128", false},           {"EAN128A", false},         {"EAN128B", false},     {"EAN128C", true},
    {"USPS Intelligent Mail", true}, {"Plessey", false},     {"GS1 Code128", false}, {"Pharmacode", true},
    {"Deutsche Post Identcode", true}, {"Deutsche Post Leitcode", true},
};

// Code 128: width patterns of values 0..105 (bar, space, bar, space, bar, space).
const char *const Code128Patterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
// The stop pattern has seven widths that add up to 13 modules, where the patterns above have six
// that add up to 11. That is why code128() treats value 106 apart.
const char *const Code128Stop = "2331112";

// Subset A holds codes 32..95 and 0..31, subset B codes 32..126: the
// program's table has a space where code 127 would be.
// The first row holding the character, as a lookup in the table would find it.
int code128ValueA(unsigned char ch)
{
    // 'A' (65) gives 33; these characters have the same value in subset B.
    if (ch >= 32 && ch <= 95)
        return ch - 32;
    // Control characters follow after the printable ones: a tab (9) gives 73.
    if (ch < 32)
        return ch + 64;
    // -1 tells the caller that the subset lacks the character; code128() turns it into an error.
    return -1;
}
int code128ValueB(unsigned char ch)
{
    // 'a' (97) gives 65, a value that stands for a control character in subset A.
    if (ch >= 32 && ch <= 126)
        return ch - 32;
    return -1;
}
// Tells whether a three-character escape such as "&A;" starts at p. Small letters count too, but
// the list in letters has to be in capitals, since only the text is converted.
bool isEscapeAt(const QByteArray &d, qsizetype p, const char *letters)
{
    // The length test comes first, so the two reads after it stay inside the array.
    if (p + 2 >= d.size() || d[p] != '&' || d[p + 2] != ';')
        return false;
    char c = d[p + 1];
    if (c >= 'a' && c <= 'z')
        c = char(c - 'a' + 'A');
    for (const char *l = letters; *l; ++l)
        if (*l == c)
            return true;
    return false;
}

// The GS1 application-identifier table; "X" matches any character.
struct TvdxAICodesData {
    const char *AI;
    // Checked only for rows with FNC1 set. The other rows have equal minimum and maximum, and
    // ConvertGS1() takes exactly DataMaxSize characters for them.
    int DataMinSize;
    int DataMaxSize;
    // True for data of checked length that needs a separator when another field follows.
    bool FNC1;
};

// Order matters, because findAI() returns the first match. Exact rows have to stand before the
// pattern that covers them: "712" finds its own row before "71X", while "715" falls through to
// "71X". In the same way "90" stands before "9X".
const TvdxAICodesData AICodes[] = {
    {"00", 18, 18, false},   {"01", 14, 14, false},   {"02", 14, 14, false},   {"10", 1, 20, true},
    {"11", 6, 6, false},     {"12", 6, 6, false},     {"13", 6, 6, false},     {"15", 6, 6, false},
    {"16", 6, 6, false},     {"17", 6, 6, false},     {"20", 2, 2, false},     {"21", 1, 20, true},
    {"22", 1, 20, true},     {"240", 1, 30, true},    {"241", 1, 30, true},    {"242", 1, 6, true},
    {"243", 1, 20, true},    {"250", 1, 30, true},    {"251", 1, 30, true},    {"253", 13, 30, true},
    {"254", 1, 20, true},    {"255", 13, 25, true},   {"30", 1, 8, true},      {"31XX", 6, 6, false},
    {"32XX", 6, 6, false},   {"33XX", 6, 6, false},   {"34XX", 6, 6, false},   {"35XX", 6, 6, false},
    {"36XX", 6, 6, false},   {"37", 1, 8, true},      {"390X", 1, 15, true},   {"391X", 3, 18, true},
    {"392X", 1, 15, true},   {"393X", 3, 18, true},   {"394X", 4, 4, true},    {"400", 1, 30, true},
    {"401", 1, 30, true},    {"402", 17, 17, true},   {"403", 1, 30, true},    {"41X", 13, 13, false},
    {"420", 1, 20, true},    {"421", 3, 12, true},    {"422", 3, 3, true},     {"423", 3, 15, true},
    {"424", 3, 3, true},     {"425", 3, 15, true},    {"426", 3, 3, true},     {"7001", 13, 13, true},
    {"7002", 1, 30, true},   {"7003", 10, 10, true},  {"7004", 1, 4, true},    {"7005", 1, 12, true},
    {"7006", 6, 6, true},    {"7007", 6, 12, true},   {"7008", 1, 3, true},    {"7009", 1, 10, true},
    {"7010", 1, 2, true},    {"7020", 1, 20, true},   {"7021", 1, 20, true},   {"7022", 1, 20, true},
    {"7023", 1, 30, true},   {"703X", 3, 30, true},   {"710", 1, 20, true},    {"711", 1, 20, true},
    {"712", 1, 20, true},    {"713", 1, 20, true},    {"71X", 1, 20, true},    {"8001", 14, 14, true},
    {"8002", 1, 20, true},   {"8003", 14, 30, true},  {"8004", 1, 30, true},   {"8005", 6, 6, true},
    {"8006", 18, 18, true},  {"8007", 1, 34, true},   {"8008", 8, 12, true},   {"8010", 1, 30, true},
    {"8011", 1, 12, true},   {"8012", 1, 20, true},   {"8013", 1, 30, true},   {"8017", 18, 18, true},
    {"8018", 18, 18, true},  {"8019", 1, 10, true},   {"8020", 1, 25, true},   {"8110", 1, 70, true},
    {"8111", 4, 4, true},    {"8112", 1, 70, true},   {"8200", 1, 70, true},   {"90", 1, 30, true},
    {"9X", 1, 90, true},
};
static_assert(std::size(AICodes) == 89);

// The row whose identifier starts at p, or null.
const TvdxAICodesData *findAI(const QByteArray &s, qsizetype p)
{
    for (const auto &row : AICodes) {
        const qsizetype n = qsizetype(std::strlen(row.AI));
        // Skips identifiers longer than the rest of the text, which keeps the index p + i below
        // within bounds.
        if (s.size() - p < n)
            continue;
        bool ok = true;
        for (qsizetype i = 0; i < n && ok; ++i)
            ok = row.AI[i] == 'X' || row.AI[i] == s[p + i];
        if (ok)
            return &row;
    }
    return nullptr;
}

enum CharClass { ccA, ccB, ccBoth };

// Sorts a character for AutoSubsets(). Codes 32 to 95 fit both subsets, 96 to 126 only B, and
// control characters only A.
CharClass classOf(unsigned char ch)
{
    const bool a = code128ValueA(ch) >= 0;
    const bool b = code128ValueB(ch) >= 0;
    if (a && b)
        return ccBoth;
    if (b)
        return ccB;
    return ccA; // also characters of neither column: they fail later
}

// Compares plain character codes, so the result depends neither on the locale nor on char being
// signed.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// ---------------------------------------------------------------------------
TvdxBarcode::TvdxBarcode(QObject *owner) : QObject(owner), m_barcodeText(std::make_unique<TvdxBarcodeText>()) {}

TvdxBarcode::~TvdxBarcode() = default;

// Changing the type also resets the module width, so a caller that wants its own Modul has to set
// it after the type.
void TvdxBarcode::SetTyp(TvdxBarcodeType value)
{
    m_typ = value;
    Modul = value == bcCodeUSPSIntelligentMail ? 3 : 1;
}

void TvdxBarcode::Assign(const TvdxBarcode *source)
{
    if (!source)
        return;
    Height = source->Height;
    Text = source->Text;
    TextSup = source->TextSup;
    Top = source->Top;
    Left = source->Left;
    Modul = source->Modul;
    Ratio = source->Ratio;
    // Written directly and not through SetTyp(), which would overwrite the Modul just copied.
    m_typ = source->m_typ;
    Checksum = source->Checksum;
    Angle = source->Angle;
    Color = source->Color;
    ColorBar = source->ColorBar;
    CheckSumMethod = source->CheckSumMethod;
    // Copies between the two text objects; each barcode keeps owning its own.
    m_barcodeText->Assign(source->m_barcodeText.get());
}

const char *TvdxBarcode::TypeName(TvdxBarcodeType t)
{
    // The cast turns a negative type into a large number, so one comparison covers both ends of
    // the table.
    return unsigned(t) < unsigned(TypeCount) ? BCdata[t].name : "";
}

bool TvdxBarcode::IsDigitsOnly(TvdxBarcodeType t) { return unsigned(t) < unsigned(TypeCount) && BCdata[t].num; }

bool TvdxBarcode::IsCode128Family(TvdxBarcodeType t)
{
    // The ranges rely on the order of the enumeration: a type inserted between their ends would
    // count as Code 128.
    return (t >= bcCode128 && t <= bcCode128C) || (t >= bcCodeEAN128 && t <= bcCodeEAN128C) || t == bcGS1Code128;
}

bool TvdxBarcode::IsEanUpc(TvdxBarcodeType t) { return t >= bcCodeEAN8 && t <= bcCodeUPC_E1; }

// Throws and thus never returns. Callers build on that: code128() would otherwise go on with start
// and subset unset.
void TvdxBarcode::fail(const QString &message) const { throw EBarcodeError(message); }

// Fills m_modules, the four widths that module characters refer to. It also writes the limited
// value back to Ratio, so a caller can find Ratio changed after encoding.
void TvdxBarcode::deriveModules()
{
    // Width classes beyond narrow stay 1-4 for the symbologies whose patterns
    // are written in module counts, whatever the ratio.
    switch (m_typ) {
    case bcCode_2_5_matrix:
        Ratio = std::clamp(Ratio, 2.25, 3.0);
        break;
    case bcCode11: case bcCode128: case bcCode128A: case bcCode128B: case bcCode128C: case bcCode93:
    case bcCode93Extended: case bcCodeMSI: case bcCodePostNet: case bcCodeUSPSIntelligentMail: case bcCodePlessey:
    case bcPharmacode: case bcCodeEAN128: case bcCodeEAN128A: case bcCodeEAN128B: case bcCodeEAN128C:
    case bcGS1Code128:
        break;
    default:
        Ratio = std::clamp(Ratio, 2.0, 3.0);
        break;
    }
    // std::clamp returns NaN unchanged, and the types that skip the clamp can still hold an
    // infinity. Neither could be converted to int below.
    if (!std::isfinite(Ratio))
        Ratio = 2.0;
    // These patterns are written in widths of 1 to 4 modules. With a ratio of 2 the four classes
    // come out as exact multiples, for example 1, 2, 3 and 4 for Modul 1.
    const bool fixedWidths = m_typ == bcCode93 || m_typ == bcCode93Extended || IsCode128Family(m_typ);
    const double ratio = fixedWidths ? 2.0 : std::clamp(Ratio, 0.0, 40.0);
    const int modul = std::clamp(Modul, 1, 20);
    // The limit of 60 keeps the widest class, wide * 2 = 120, within an int8_t. With Modul 1 and
    // Ratio 3, wide is 3 and the four widths are 1, 3, 4 and 6, as 9 / 2 is cut to 4.
    const int wide = std::clamp(int(RoundHalfEven(modul * ratio)), 0, 60);
    m_modules = {std::int8_t(modul), std::int8_t(wide), std::int8_t(wide * 3 / 2), std::int8_t(wide * 2)};
}

// An empty text passes, so an encoder that needs digits has to check the length itself.
void TvdxBarcode::checkDigits(const QByteArray &s) const
{
    for (char c : s)
        if (!isDigit(c))
            fail(QStringLiteral("Barcode must be numeric"));
}

// Turns Text into module characters, one for each bar or space. Width() and DecodeModule() read
// these with the widths set here. Text that cannot be encoded raises EBarcodeError or, from the
// check-digit helper, EConvertError.
QByteArray TvdxBarcode::MakeModules()
{
    deriveModules();
    if (IsDigitsOnly(m_typ)) {
        // Cuts blanks and control characters from both ends and stores the result in Text itself,
        // so the property changes for good.
        qsizetype b = 0, e = Text.size();
        while (b < e && (unsigned char)Text[b] <= 32)
            ++b;
        while (e > b && (unsigned char)Text[e - 1] <= 32)
            --e;
        Text = Text.mid(b, e - b);
        // The two subset C types may hold parentheses, because Code128Tokens() turns "(" into FNC1
        // and drops ")".
        if (m_typ != bcCode128C && m_typ != bcCodeEAN128C && (Text.contains('(') || Text.contains(')')))
            fail(QStringLiteral("Barcode must be numeric"));
    }
    switch (m_typ) {
    case bcCode_2_5_interleaved: return code2of5Interleaved();
    case bcCode_2_5_industrial: return code2of5Industrial();
    case bcCode_2_5_matrix: return code2of5Matrix();
    case bcCode_ITF_14: return codeITF14();
    case bcCode11: return code11();
    case bcCode39: return code39();
    case bcCode39Extended: return code39Extended();
    case bcCode93: return code93();
    case bcCode93Extended: return code93Extended();
    case bcCodeMSI: return codeMSI();
    case bcCodePostNet: return codePostNet();
    case bcCodeCodabar: return codeCodabar();
    case bcCodeEAN8: return codeEAN8();
    case bcCodeEAN13: return codeEAN13();
    case bcCodeUPC_A: return codeUPC_A();
    case bcCodeUPC_E0: case bcCodeUPC_E1: return codeUPC_E();
    case bcCodeUPC_Supp2: return codeSupp2();
    case bcCodeUPC_Supp5: return codeSupp5();
    case bcCodeUSPSIntelligentMail: return codeIntelligentMail();
    case bcCodePlessey: return codePlessey();
    case bcPharmacode: return codePharmacode();
    case bcDeutsche_Post_Identcode: case bcDeutsche_Post_Leitcode: return codeDeutschePost();
    default:
        if (IsCode128Family(m_typ))
            return code128();
        fail(QStringLiteral("%1: wrong BarcodeType").arg(className()));
    }
}

// Encodes the text and adds up the widths, then adds a fixed 2 that does not grow with Modul. For
// Code 128 with text "A" and Modul 1, start, character and check symbol take 11 each and the stop
// 13: 46, and 48 is returned.
int TvdxBarcode::Width()
{
    // Which of the four module widths each module character takes (-1: none),
    // as DecodeModule reads them; summed without the kinds.
    struct WidthIndex {
        signed char of[256];
        constexpr WidthIndex() : of{}
        {
            for (int c = 0; c < 256; ++c)
                of[c] = -1;
            // Spaces, bars and short bars of the same class share an index: '1', '6' and 'B' all
            // give 1. This table has to stay in step with DecodeModule().
            for (int i = 0; i < 4; ++i) {
                of['0' + i] = static_cast<signed char>(i);
                of['5' + i] = static_cast<signed char>(i);
                of['A' + i] = static_cast<signed char>(i);
            }
            of[int('F')] = of[int('G')] = of[int('H')] = 0;
        }
    };
    // Built at compile time, so calls pay only for the lookups.
    static constexpr WidthIndex index;
    const QByteArray s = MakeModules();
    int total = 0;
    for (char c : s) {
        const int i = index.of[uchar(c)];
        if (i < 0) {
            int w = 0, kind = 0;
            DecodeModule(c, w, kind); // raises its error
            total += w;
            continue;
        }
        total += m_modules[i];
    }
    return total + 2;
}

// Raises the error that encoding would raise, without giving a result. Plain Code 128 text takes a
// short way, since AutoSubsets() finds a subset for each of its characters.
void TvdxBarcode::CheckText()
{
    // Subsets A and B together hold every character below 127; "&" may start
    // an escape, and an empty text has no start character.
    if (m_typ == bcCode128 && !Text.isEmpty() &&
        std::all_of(Text.cbegin(), Text.cend(), [](char c) { return uchar(c) < 127 && c != '&'; })) {
        // Encoding would have updated Ratio and m_modules, so the short way has to do it as well.
        deriveModules();
        return;
    }
    (void)Width();
}

// Splits a module character into its width and its kind. The result depends on m_modules, so
// MakeModules() or another call that runs deriveModules() has to come first.
void TvdxBarcode::DecodeModule(char ch, int &width, int &kind) const
{
    switch (ch) {
    case '0': case '1': case '2': case '3':
        width = m_modules[ch - '0'];
        kind = mkSpace;
        return;
    case '5': case '6': case '7': case '8':
        width = m_modules[ch - '5'];
        kind = mkBar;
        return;
    case 'A': case 'B': case 'C': case 'D':
        width = m_modules[ch - 'A'];
        kind = mkShort;
        return;
    case 'F': width = m_modules[0]; kind = mkTracker; return;
    case 'G': width = m_modules[0]; kind = mkAscender; return;
    case 'H': width = m_modules[0]; kind = mkDescender; return;
    default:
        fail(QStringLiteral("%1: internal Error").arg(className()));
    }
}

// Appends the modulo 10 check digit, with weights 3 and 1 alternating from the right. For
// "590123412345" the sum is 83, the remainder 3 and the digit 7. An empty input gives "0".
QByteArray TvdxBarcode::AddModulo10Digit(const QByteArray &digits)
{
    int sum = 0;
    bool three = true;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const char c = digits[i];
        if (!isDigit(c))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(QChar::fromLatin1(c)));
        sum += (c - '0') * (three ? 3 : 1);
        three = !three;
    }
    const int r = sum % 10;
    // A remainder of 0 needs its own case, as 10 - 0 is not a single digit. "1234567" adds up to
    // 60 and gets a 0.
    return digits + char('0' + (r == 0 ? 0 : 10 - r));
}

QByteArray TvdxBarcode::ApplyCheckSum(const QByteArray &digits) const
{
    return CheckSumMethod == csmNone ? digits : AddModulo10Digit(digits);
}

// Pads on the left only: "12" with n = 5 becomes "00012". A longer text comes back whole, so the
// caller still has to check its length.
QByteArray TvdxBarcode::PadWithZeros(int n) const
{
    if (Text.size() >= n)
        return Text;
    return QByteArray(n - Text.size(), '0') + Text;
}

// Removes subset choices and, if functions is true, FNC escapes too. "&B;12&1;34" becomes "1234"
// with functions and "12&1;34" without.
QByteArray TvdxBarcode::StripEscapes(const QByteArray &text, bool functions)
{
    QByteArray out;
    out.reserve(text.size());
    const char *letters = functions ? "ABCS1234" : "ABCS";
    for (qsizetype p = 0; p < text.size();) {
        if (isEscapeAt(text, p, letters)) {
            p += 3;
            continue;
        }
        out += text[p++];
    }
    return out;
}

// Rewrites "(AI)data" fields as Code 128 text with FNC1 marks: "(01)12345678901231(10)AB(21)7"
// becomes "&1;011234567890123110AB&1;217". Faulty input gives an empty array and no exception
// here; the empty token string then makes code128() raise "Invalid Barcode".
QByteArray TvdxBarcode::ConvertGS1(const QByteArray &s)
{
    if (s.size() <= 2)
        return {};
    QByteArray out("&1;");
    qsizetype p = 0;
    while (s.size() - p >= 2) {
        // Each field has to open with "(" and have at least three characters after it, enough for
        // the shortest identifier and its ")".
        if (s[p] != '(' || s.size() - p - 1 <= 2)
            return {};
        const TvdxAICodesData *row = findAI(s, p + 1);
        if (!row)
            return {};
        const qsizetype idLen = qsizetype(std::strlen(row->AI));
        const qsizetype close = p + 1 + idLen;
        if (close >= s.size() || s[close] != ')')
            return {};
        const qsizetype start = close + 1;
        const qsizetype r = s.size() - start;
        out += s.mid(p + 1, idLen);
        if (!row->FNC1) {
            // A field of fixed length takes exactly that many characters and needs no FNC1 after
            // it. What follows has to open the next field.
            if (r < row->DataMaxSize)
                return {};
            out += s.mid(start, row->DataMaxSize);
            p = start + row->DataMaxSize;
            continue;
        }
        qsizetype end = start;
        while (end < s.size()) {
            // A "(" ends the data only if a known identifier follows, so "(10)A(B" keeps "A(B" as
            // its data.
            if (s[end] == '(' && findAI(s, end + 1))
                break;
            ++end;
        }
        const qsizetype len = end - start;
        if (len < row->DataMinSize || len > row->DataMaxSize)
            return {};
        out += s.mid(start, len);
        // The separator is written only between fields; after the last one the symbol ends anyway.
        if (end < s.size())
            out += "&1;";
        p = end;
    }
    return out;
}

// Chooses the subsets for a text and writes the choices as escapes that code128() reads. "AB12345"
// becomes "&B;AB&C;1234&B;5": the digit run goes to subset C in pairs and the odd digit falls back
// to B.
QByteArray TvdxBarcode::AutoSubsets(const QByteArray &input)
{
    // Subset choices of the caller are dropped; function escapes stay.
    QByteArray d;
    if (!input.contains('&')) {
        d = input;
    } else {
        d.reserve(input.size());
        // Start of the stretch not yet copied; the text between two dropped escapes is appended in
        // one piece.
        qsizetype kept = 0;
        for (qsizetype p = 0; p < input.size();) {
            if (isEscapeAt(input, p, "ABCS")) {
                d.append(input.constData() + kept, p - kept);
                p += 3;
                kept = p;
            } else {
                ++p;
            }
        }
        d.append(input.constData() + kept, input.size() - kept);
    }
    const char *s = d.constData();
    const qsizetype n = d.size();

    // Length of the digit run at each place, so that a run is measured once.
    QVarLengthArray<int, 64> run(n + 1);
    // The extra entry at the end lets the loop read run[p + 1] for the last character.
    run[n] = 0;
    for (qsizetype p = n - 1; p >= 0; --p)
        run[p] = isDigit(s[p]) ? run[p + 1] + 1 : 0;
    // Subset C pays from four digits on, unless they end the text.
    auto digitRunAt = [&](qsizetype p) -> qsizetype {
        // Exactly four digits at the very end stay where they are, so "1234" gives "&B;1234",
        // while "12345678" goes to subset C.
        return p < n && n - p >= 5 && run[p] >= 4 ? run[p] : 0;
    };

    QByteArray out;
    out.reserve(n + 16);
    char current = 0;
    qsizetype p = 0;
    while (p < n) {
        char esc[3];
        qsizetype escLen = 0;
        // Holds a function escape back until the subset for the text after it is known, so that
        // the choice is written first. An escape met inside a run needs no such care: '&', '1' to
        // '4' and ';' fit both subsets and pass through as text.
        if (isEscapeAt(d, p, "1234")) {
            esc[0] = '&';
            esc[1] = char(std::toupper((unsigned char)s[p + 1]));
            esc[2] = ';';
            escLen = 3;
            p += 3;
        }
        if (const qsizetype digits = digitRunAt(p)) {
            // Clears the lowest bit, as subset C encodes pairs: of five digits it takes four, and
            // the next round handles the fifth.
            const qsizetype take = digits & ~qsizetype(1);
            if (current != 'C')
                out.append("&C;", 3);
            out.append(esc, escLen);
            out.append(s + p, take);
            p += take;
            current = 'C';
            continue;
        }
        const qsizetype begin = p;
        CharClass cls = ccBoth;
        while (p < n) {
            // Stops before digits worth a change to subset C; the outer loop picks them up.
            if (p > begin && digitRunAt(p))
                break;
            const CharClass c = classOf((unsigned char)s[p]);
            // Characters that fit both subsets leave the class open, and the first one that fits
            // only one settles it for the run.
            if (c != ccBoth) {
                if (cls == ccBoth)
                    cls = c;
                else if (c != cls)
                    break;
            }
            ++p;
        }
        // A run that fits both subsets stays in subset A when that is current.
        const char runSubset = cls == ccA ? 'A' : cls == ccB ? 'B' : (current == 'A' ? 'A' : 'B');
        // A single foreign character costs one shift instead of two changes: "ab", tab, "cd"
        // becomes "&B;ab&S;", tab, "cd", and current stays B. At the start and after subset C
        // there is no A or B to return to, so a real choice is written.
        if (p - begin == 1 && runSubset != current && (current == 'A' || current == 'B')) {
            out.append("&S;", 3);
            out.append(esc, escLen);
            out.append(s + begin, 1);
            continue;
        }
        // While current is still 0 this is always true, which gives the result the leading subset
        // choice that code128() demands.
        if (runSubset != current)
            out.append(runSubset == 'A' ? "&A;" : "&B;", 3);
        out.append(esc, escLen);
        out.append(s + begin, p - begin);
        current = runSubset;
    }
    return out;
}

// Brings the Code 128 types into one form: a subset choice, then text and escapes. It works on a
// copy, so Text keeps what the user entered.
QByteArray TvdxBarcode::Code128Tokens() const
{
    QByteArray d = Text;
    if (d.contains("&FNC1;"))
        d.replace("&FNC1;", "&1;");
    switch (m_typ) {
    case bcCode128A: case bcCodeEAN128A: d = "&A;" + d; break;
    case bcCode128B: case bcCodeEAN128B: d = "&B;" + d; break;
    case bcCode128C: case bcCodeEAN128C:
        // "(01)12" becomes "&C;&1;0112".
        d.replace("(", "&1;");
        d.replace(")", "");
        d = "&C;" + d;
        break;
    case bcGS1Code128: d = AutoSubsets(ConvertGS1(d)); break;
    default: d = AutoSubsets(d); break;
    }
    if (m_typ >= bcCodeEAN128 && m_typ <= bcCodeEAN128C) {
        // The first three characters are the subset choice, so FNC1 belongs at index 3. The test
        // avoids a second one if the text already brings it.
        if (d.mid(3, 3) != "&1;")
            d.insert(3, "&1;");
        if (Checksum) {
            // Escapes are stripped first, because '&' and ';' are not digits and
            // AddModulo10Digit() would raise EConvertError.
            const QByteArray k = ApplyCheckSum(StripEscapes(d, true));
            if (!k.isEmpty())
                d += k.back();
        }
    }
    return d;
}

// Encodes the tokens as start symbol, data, check symbol and stop, and follows the subset in force
// along the way.
QByteArray TvdxBarcode::code128()
{
    const QByteArray d = Code128Tokens();
    const QString invalid = QStringLiteral("Invalid Barcode");
    // Without a leading subset choice there is no start symbol, so an empty token string fails
    // here too.
    const char first = isEscapeAt(d, 0, "ABC") ? char(std::toupper((unsigned char)d[1])) : 0;
    int start;
    char subset;
    if (first == 'A') { start = 103; subset = 'A'; }
    else if (first == 'B') { start = 104; subset = 'B'; }
    else if (first == 'C') { start = 105; subset = 'C'; }
    else fail(invalid);

    // Width digits become module characters as they are appended: bars at
    // even places ("5".."8"), spaces at odd ones ("0".."3").
    // The module characters of every pattern, built once: bars at even
    // places ("5".."8"), spaces at odd ones ("0".."3").
    struct Table {
        // Seven characters of the stop pattern and the closing zero set the row size; row 106 is
        // the stop.
        char cell[107][8];
        Table()
        {
            for (int v = 0; v < 107; ++v) {
                const char *pattern = v < 106 ? Code128Patterns[v] : Code128Stop;
                int i = 0;
                // Value 0, "212222", becomes "606161": a bar of width 2 is '6', a space of width 1
                // is '0'.
                for (; pattern[i]; ++i)
                    cell[v][i] = char((i % 2 == 0 ? '5' : '0') + (pattern[i] - '1'));
                cell[v][i] = 0;
            }
        }
    };
    // Built on the first call and shared by later ones; C++ guards the initialization of a local
    // static between threads.
    static const Table table;
    // At most one codeword per token character, start and check included.
    QByteArray out(qsizetype(d.size() + 2) * 6 + 7, Qt::Uninitialized);
    char *at = out.data();
    auto append = [&at](int v) {
        // Only the stop has seven characters. Copying six would lose its last bar.
        const int n = v < 106 ? 6 : 7;
        std::memcpy(at, table.cell[v], size_t(n));
        at += n;
    };
    append(start);
    // The start symbol counts once, and the first symbol after it has weight 1 too. For "&B;A" the
    // sum is 104 + 33 = 137, which leaves check value 34.
    long long sum = start;
    long long weight = 1;
    qsizetype p = 3;
    char shifted = 0;
    while (p < d.size()) {
        // A shift holds for one codeword only, so it is read and cleared before the next token is
        // looked at.
        const char s = shifted ? shifted : subset;
        shifted = 0;
        int v = -1;
        if (isEscapeAt(d, p, "ABCS1234")) {
            const char e = char(std::toupper((unsigned char)d[p + 1]));
            p += 3;
            switch (e) {
            case 'A': v = 101; subset = 'A'; break;
            case 'B': v = 100; subset = 'B'; break;
            case 'C': v = 99; subset = 'C'; break;
            case 'S': v = 98; shifted = subset == 'A' ? 'B' : 'A'; break;
            case '1': v = 102; break;
            case '2': v = 97; break;
            case '3': v = 96; break;
            // FNC4 uses the value that would otherwise choose the subset already in force: 101 in
            // A, 100 in B.
            default: v = s == 'A' ? 101 : 100; break; // FNC4
            }
        } else if (s == 'C') {
            // Subset C needs two digits here. A lone last digit or another character leaves v at
            // -1 and fails below.
            if (p + 1 < d.size() && isDigit(d[p]) && isDigit(d[p + 1]))
                v = (d[p] - '0') * 10 + (d[p + 1] - '0');
            p += 2;
        } else {
            v = s == 'A' ? code128ValueA((unsigned char)d[p]) : code128ValueB((unsigned char)d[p]);
            ++p;
        }
        if (v < 0)
            fail(invalid);
        // Escapes go through here as well, so subset changes and FNC symbols count in the check
        // sum like data.
        append(v);
        sum += v * weight;
        ++weight;
    }
    // The remainder is at most 102, so it is always a valid row of the pattern table.
    append(int(sum % 103));
    append(106);
    // The buffer was sized for the worst case. Subset C and escapes use several token characters
    // for one codeword, so the unused rest is cut off.
    out.truncate(at - out.data());
    return out;
}
