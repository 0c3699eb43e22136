/*
 * Writes the objects that a PDF/A document needs beside its pages: attached files, the structure
 * tree, XMP metadata and the colour output intent. Each writing method stores the numbers of its
 * objects, and CatalogEntries turns them into lines of the document catalog, so it has to run
 * after them. Files are queued first and their streams are used up on writing. An attached invoice
 * also leaves an XML description that WriteMetadata puts into the packet, so it must be added
 * before the metadata is written. The free functions supply the names, the escaped text and the
 * embedded resources used on the way.
 */
#include "export/pdf/pdfa/vdxPDFA.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>

// At global scope: the resource's initialiser is declared where this runs.
static void vdxPDFAInitResources()
{
    // A static local runs its initialiser once, however often it is reached. The explicit call
    // matters when the code is linked as a static library, where the linker may otherwise drop the
    // resource.
    static const bool done = [] {
        Q_INIT_RESOURCE(vdxPDFA);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {

QByteArray readPdfaResource(const QString &name)
{
    vdxPDFAInitResources();
    QFile f(QStringLiteral(":/vdpdfa/") + name);
    // A resource that cannot be opened gives an empty array instead of an error. WriteOutputIntent
    // checks for that and throws.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text for an XML element or attribute value.
QString xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Going character by character keeps the ampersands of the entities just written from being
    // escaped again. Text that arrives already escaped is escaped a second time, so callers must
    // pass plain text.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default:
            // Controls other than tab and line breaks are not XML characters.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                continue;
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray EmbeddedRelationName(TEmbeddedRelation relation)
{
    switch (relation) {
    case TEmbeddedRelation::erData: return "Data";
    case TEmbeddedRelation::erSource: return "Source";
    case TEmbeddedRelation::erAlternative: return "Alternative";
    case TEmbeddedRelation::erSupplement: return "Supplement";
    case TEmbeddedRelation::erUnspecified: return "Unspecified";
    }
    // Reached only by a value outside the enumerators. Without a default in the switch, a compiler
    // can warn when a new enumerator lacks its case.
    return "Unspecified";
}

QString ZUGFeRDLevelName(TZUGFeRD_ConformanceLevel level)
{
    switch (level) {
    case TZUGFeRD_ConformanceLevel::clMINIMUM: return QStringLiteral("MINIMUM");
    case TZUGFeRD_ConformanceLevel::clBASIC: return QStringLiteral("BASIC");
    case TZUGFeRD_ConformanceLevel::clCOMFORT: return QStringLiteral("COMFORT");
    case TZUGFeRD_ConformanceLevel::clEXTENDED: return QStringLiteral("EXTENDED");
    }
    // A value outside the enumerators counts as BASIC.
    return QStringLiteral("BASIC");
}

QByteArray SRGBProfile() { return readPdfaResource(QStringLiteral("Profile")); }

QByteArray XMPTemplate() { return readPdfaResource(QStringLiteral("Metafile")); }

// Both values go in with one arg call, which replaces the markers in a single pass, so a file name
// containing "%1" or "%2" stays intact. The name is escaped because it stands inside a quoted
// attribute.
QString ZUGFeRDDescriptionFor(const QString &fileName, TZUGFeRD_ConformanceLevel level)
{
    return QStringLiteral("<rdf:Description xmlns:zf=\"urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#\" "
                          "rdf:about=\"\" zf:ConformanceLevel=\"%1\" zf:DocumentFileName=\"%2\" "
                          "zf:DocumentType=\"INVOICE\" zf:Version=\"1.0\"/>")
        .arg(ZUGFeRDLevelName(level), xmlEscaped(fileName));
}

// Line breaks are taken out of the template before the values go in, so breaks inside a title or
// subject survive in either mode.
QByteArray BuildXMPMetadata(const TvdxXMPValues &values, bool compressed)
{
    QByteArray text = XMPTemplate();
    if (compressed) {
        // One line: each line break goes with the blanks after it.
        QByteArray joined;
        joined.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Only a CR LF pair counts as a break, and only spaces after it are dropped; a lone LF
            // or a tab stays. Nothing takes the place of the break, so the template must not rely
            // on one to separate two words.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                i += 2;
                while (i < text.size() && text[i] == ' ')
                    ++i;
                // The loop's own increment follows, so step back by one. In "a", CR LF, three
                // spaces, "b", i goes from 1 to 3, on to 6, back to 5, and the next round reads
                // "b" at 6.
                --i;
                continue;
            }
            joined += text[i];
        }
        text = joined;
    }
    // The packet names the author as creator, as the information dictionary
    // does; the invoice element is XML already.
    const std::pair<const char *, QString> fills[] = {
        {"{Creator}", xmlEscaped(values.Author)},
        {"{CreatorTool}", xmlEscaped(values.Creator)},
        {"{1}", xmlEscaped(values.Subject)},
        {"{2}", xmlEscaped(values.Title)},
        {"{3}", xmlEscaped(values.CreationDateTimeMeta)},
        {"{4}", xmlEscaped(values.Keywords)},
        {"{5}", xmlEscaped(values.Producer)},
        {"{PDFVersion}", xmlEscaped(values.PDFVersion)},
        {"{6}", xmlEscaped(values.FileID)},
        {"{7}", xmlEscaped(values.FileID)},
        {"{8}", xmlEscaped(values.Part)},
        {"{9}", xmlEscaped(values.Conformance)},
        {"{10}", values.ZUGFeRDDescription},
    };
    // Each placeholder is replaced wherever it occurs. The braces belong to it, so "{1}" does not
    // match inside "{10}". Values go in as UTF-8.
    for (const auto &[placeholder, value] : fills)
        text.replace(placeholder, value.toUtf8());
    return text;
}

// Takes over the stream but reads nothing yet, so its data must stay available until
// WriteEmbeddedFiles. An entry with a null stream is accepted here and passed over there.
void TvdxPDFAWriter::AddEmbeddedFile(const QString &name, const QString &description, const QDateTime &modDate,
                                     TEmbeddedRelation relation, const QString &mime,
                                     std::unique_ptr<QIODevice> fileStream)
{
    auto file = std::make_unique<TEmbeddedFile>();
    file->FName = name;
    file->FDescription = description;
    file->FModDate = modDate;
    file->FRelation = relation;
    file->FMIME = mime;
    file->FFileStream = std::move(fileStream);
    FEmbeddedFiles.push_back(std::move(file));
}

// Attaches an invoice and keeps the XML that describes it for the metadata. There is one such
// description, so a later call replaces the earlier one. A description given by the caller is used
// unchanged and must already be valid XML; an empty one is built from the name and level.
void TvdxPDFAWriter::AddEmbeddedXML(const QString &name, const QString &description, const QDateTime &modDate,
                                    std::unique_ptr<QIODevice> fileStream, TZUGFeRD_ConformanceLevel level,
                                    const QString &zugferdDescription)
{
    FZUGFeRDDescription = zugferdDescription.isEmpty() ? ZUGFeRDDescriptionFor(name, level) : zugferdDescription;
    AddEmbeddedFile(name, description, modDate, TEmbeddedRelation::erAlternative, QStringLiteral("text/xml"),
                    std::move(fileStream));
    // AddEmbeddedFile has just appended the entry, so back() is this file.
    FEmbeddedFiles.back()->FZUGFeRD_ConformanceLevel = level;
}

// Each file becomes two objects: a stream with its bytes, and a file specification that points to
// it and gives its name and relation. Then come a name tree, for lookup by name, and an array of
// the same specifications for /AF.
void TvdxPDFAWriter::WriteEmbeddedFiles(TPDFObjectsHelper &poh, bool compressed)
{
    // Reset first, so that a document without attachments does not refer to objects of an earlier
    // one.
    FAttachmentsNamesId = FAttachmentsListId = 0;
    QIODevice &pdf = *poh.FpdfStream;
    QList<TEmbeddedFile *> written;
    for (const auto &file : FEmbeddedFiles) {
        // A file whose bytes went into an earlier document has none left.
        if (!file->FFileStream)
            continue;
        const int32_t streamNo = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(streamNo));
        QIODevice &bytes = *file->FFileStream;
        if (!bytes.isOpen() && !bytes.open(QIODevice::ReadOnly))
            throw EPDFExportError(QStringLiteral("Cannot read the attached file \"%1\"").arg(file->FName));
        const QByteArray date = "D:" + file->FModDate.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
        // The size is that of the bytes before any compression, and it has to be read before the
        // stream is handed over below.
        WriteLine(pdf, "<< /Params << /ModDate " + HexAnsiString(date, streamNo) + " /Size "
                           + QByteArray::number(bytes.size()) + " >>");
        QByteArray mime = file->FMIME.toLatin1();
        // A slash would start a new PDF name, so it is written as its hex code: text/xml becomes
        // text#2fxml.
        mime.replace("/", "#2f");
        WriteLine(pdf, "/Subtype /" + mime);
        WriteLine(pdf, "/Type /EmbeddedFile");
        // The stream moves out of the entry, so a later call skips this file, and the reference
        // bytes must not be used after this line. The dictionary begun above is still open here,
        // its end being left to WriteStream.
        WriteStream(pdf, std::move(file->FFileStream), false, true, false, nullptr, compressed, streamNo);

        file->FXRef = poh.UpdateXRef();
        WriteLine(pdf, ObjHeader(file->FXRef));
        WriteLine(pdf, "<< /AFRelationship /" + EmbeddedRelationName(file->FRelation));
        WriteLine(pdf, "/Desc " + HexUnicodeString(file->FDescription, file->FXRef));
        WriteLine(pdf, "/EF << /F " + ObjRef(streamNo) + " /UF " + ObjRef(streamNo) + " >>");
        // A name with parentheses or backslashes stays one string.
        WriteLine(pdf, "/F (" + EscapeLiteral(file->FName.toLatin1()) + ')');
        WriteLine(pdf, "/Type /Filespec");
        WriteLine(pdf, "/UF <" + HexUTF16FEFF(file->FName) + '>');
        WriteLine(pdf, ">>");
        WriteLine(pdf, "endobj");
        written.append(file.get());
    }
    // Both numbers are still 0 here, which makes CatalogEntries leave out the attachment line.
    if (written.isEmpty())
        return;

    // A name tree's keys go in byte order of the strings written, or readers
    // that search it miss files; /AF below keeps the order the files were added.
    QList<TEmbeddedFile *> byName = written;
    // The keys compared are the Latin-1 names written below, so "Z.xml" comes before "a.xml".
    // Files of equal name keep the order in which they were added.
    std::stable_sort(byName.begin(), byName.end(), [](const TEmbeddedFile *a, const TEmbeddedFile *b) {
        return a->FName.toLatin1() < b->FName.toLatin1();
    });
    FAttachmentsNamesId = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(FAttachmentsNamesId));
    WriteRaw(pdf, "<< /Names [");
    for (const TEmbeddedFile *file : byName)
        WriteRaw(pdf, " (" + EscapeLiteral(file->FName.toLatin1()) + ") " + ObjRef(file->FXRef));
    WriteLine(pdf, " ] >>");
    WriteLine(pdf, "endobj");

    FAttachmentsListId = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(FAttachmentsListId));
    WriteRaw(pdf, "[ ");
    for (const TEmbeddedFile *file : written)
        WriteRaw(pdf, ObjRef(file->FXRef) + ' ');
    WriteLine(pdf, "]");
    WriteLine(pdf, "endobj");
}

// The role map comes first because the structure root refers to it by number. Either branch sets
// FStructId, which CatalogEntries needs in both cases; a null tree is treated like an empty one.
void TvdxPDFAWriter::WriteStructTree(TPDFObjectsHelper &poh, TvdxPDFStructTree *tree, int pageCount)
{
    QIODevice &pdf = *poh.FpdfStream;
    const int32_t roleMapNo = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(roleMapNo));
    WriteLine(pdf, "<<");
    // Each entry maps a structure type that PDF does not define to a standard one, so a reader
    // that does not know "Worksheet" treats it as a "Part".
    for (const char *entry : {"/Footnote /Note", "/Endnote /Note", "/Textbox /Sect", "/Header /Sect", "/Footer /Sect",
                              "/InlineShape /Sect", "/Annotation /Sect", "/Artifact /Sect", "/Workbook /Document",
                              "/Worksheet /Part", "/Macrosheet /Part", "/Chartsheet /Part", "/Dialogsheet /Part",
                              "/Slide /Part", "/Chart /Sect", "/Diagram /Figure"})
        WriteLine(pdf, entry);
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
    // Only a tree with elements makes the document a tagged one; the bare
    // root says nothing to assistive software.
    FMarked = tree && !tree->IsEmpty();
    if (FMarked) {
        FStructId = tree->Write(poh, roleMapNo, pageCount);
        return;
    }
    FStructId = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(FStructId));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /StructTreeRoot");
    WriteLine(pdf, "/RoleMap " + ObjRef(roleMapNo));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
}

// Takes the values by copy, so filling in the invoice description leaves the caller's set
// unchanged. A description already in the values is overwritten by the one from AddEmbeddedXML,
// even when that is empty. Here compressed only folds the packet's lines.
void TvdxPDFAWriter::WriteMetadata(TPDFObjectsHelper &poh, TvdxXMPValues values, bool compressed)
{
    QIODevice &pdf = *poh.FpdfStream;
    values.ZUGFeRDDescription = FZUGFeRDDescription;
    auto data = std::make_unique<QBuffer>();
    data->setData(BuildXMPMetadata(values, compressed) + "\r\n");
    data->open(QIODevice::ReadOnly);
    FMetaFileId = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(FMetaFileId));
    WriteRaw(pdf, "<< /Type /Metadata /Subtype /XML ");
    // Readers look for the packet in the plain bytes: never deflated.
    WriteStream(pdf, std::move(data), false, true, false, nullptr, false, FMetaFileId);
}

void TvdxPDFAWriter::WriteOutputIntent(TPDFObjectsHelper &poh, bool compressed)
{
    QIODevice &pdf = *poh.FpdfStream;
    const QByteArray profile = SRGBProfile();
    // Checked before an object number is taken, so a failure leaves no half-written object here.
    if (profile.isEmpty())
        throw EPDFExportError(QStringLiteral("The sRGB colour profile of PDF/A documents is missing"));
    const int32_t profileNo = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(profileNo));
    WriteLine(pdf, "<<");
    // The number of colour components in the profile: three for RGB.
    WriteLine(pdf, "/N 3");
    auto data = std::make_unique<QBuffer>();
    data->setData(profile);
    data->open(QIODevice::ReadOnly);
    WriteStream(pdf, std::move(data), false, true, false, nullptr, compressed, profileNo);

    FColorProfileId = poh.UpdateXRef();
    WriteLine(pdf, ObjHeader(FColorProfileId));
    WriteLine(pdf, "<<");
    WriteLine(pdf, "/Type /OutputIntent");
    // PDF/A uses this identifier for its output intent in its later parts too, not only in the
    // first.
    WriteLine(pdf, "/S /GTS_PDFA1");
    WriteLine(pdf, "/OutputCondition (sRGB IEC61966-2.1)");
    WriteLine(pdf, "/OutputConditionIdentifier (sRGB IEC61966-2.1)");
    WriteLine(pdf, "/Info (sRGB IEC61966-2.1)");
    WriteLine(pdf, "/DestOutputProfile " + ObjRef(profileNo));
    WriteLine(pdf, ">>");
    WriteLine(pdf, "endobj");
}

// The metadata, output intent and structure tree lines are written without a check, so their three
// methods must have run for this document; otherwise the lines would name object 0 or one of an
// earlier document.
QList<QByteArray> TvdxPDFAWriter::CatalogEntries() const
{
    QList<QByteArray> lines;
    lines << "/Metadata " + ObjRef(FMetaFileId);
    // One test covers both numbers, since WriteEmbeddedFiles resets them together and sets both
    // once a file has been written.
    if (FAttachmentsListId != 0)
        lines << "/AF " + ObjRef(FAttachmentsListId) + " /Names << /EmbeddedFiles " + ObjRef(FAttachmentsNamesId) + " >>";
    lines << "/OutputIntents [ " + ObjRef(FColorProfileId) + " ]";
    lines << "/StructTreeRoot " + ObjRef(FStructId);
    // Set only when the structure tree has elements, so a document with the bare root does not
    // claim to be tagged.
    if (FMarked)
        lines << "/MarkInfo << /Marked true >>";
    return lines;
}
