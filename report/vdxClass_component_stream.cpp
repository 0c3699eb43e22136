// Loading, saving and copying of components, and the difference texts that
// prepared pages keep for each object against its template object.
#include "core/vdFormatSettings.h"
#include "core/vdXML.h"
#include "core/vdXMLReadBack.h"
#include "core/vdxXMLSerializer.h"
#include "core/vdxNamedRoot.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDiffText.h"
#include "report/vdxLongTexts.h"
#include "report/vdxSnapshotLines.h"

#include <QBuffer>
#include <QMutexLocker>
#include <cmath>
#include <memory>

namespace {

QString floatDiffText(long double v) { return FloatToStr(double(v), XMLFormatSettings()); }




// Elements below item: at most the number of components a load names.
qsizetype elementCount(const TvdXMLItem *item, int depth)
{
    qsizetype n = item->Count();
    if (depth < 256)
        for (int i = 0; i < item->Count(); ++i)
            if (item->Items(i)->Count() > 0)
                n += elementCount(item->Items(i), depth + 1);
    return n;
}

// Sets a state flag for the life of the guard (cleared also on failure).
class StateMark {
public:
    StateMark(TvdxComponent *c, TvdxComponent::TvdxComponentStateFlag flag) : m_c(c), m_flag(flag)
    {
        if (m_c)
            m_c->SetvdComponentState(m_c->vdComponentState() | m_flag);
    }
    ~StateMark()
    {
        if (m_c)
            m_c->SetvdComponentState(m_c->vdComponentState() & ~TvdxComponent::TvdxComponentState(m_flag));
    }
    StateMark(const StateMark &) = delete;
    StateMark &operator=(const StateMark &) = delete;

private:
    TvdxComponent *m_c;
    TvdxComponent::TvdxComponentStateFlag m_flag;
};

} // namespace

// LoadFromStream reading Stream or, when given, a document written in memory.
static void loadDocument(TvdxComponent *self, QIODevice *stream, TvdXMLDocument *written)
{
    if (!self->AncestorOnlyStream())
        self->Clear();
    TvdxReport *report = self->Report();
    TvdxXMLSerializer ser(stream);
    ser.HandleNestedProperties = true;
    ser.SetOwner(report);
    struct Reset {
        TvdxReport *r;
        TvdxXMLSerializer *prev;
        ~Reset()
        {
            if (r)
                r->SetXMLSerializer(prev);
        }
    } reset{report, report ? report->XMLSerializer() : nullptr};
    if (report) {
        report->SetXMLSerializer(&ser);
        ser.OnGetCustomDataEvent = report->OnGetCustomData;
    }
    auto addErrors = [&] {
        if (report)
            for (const QString &e : ser.Errors())
                report->AddError(e);
    };
    auto read = [&] {
        TvdXMLDocument own;
        TvdXMLDocument &doc = written ? *written : own;
        if (!written) {
            doc.LoadFromStream(*stream, false);
            ser.TakeItemTexts = true;
        }
        ser.OldFormat = doc.OldVersion();
        const QString rootName = doc.Root()->Name();
        // Another kind of file (a prepared report, a style sheet) is no
        // template of this object: nothing of it is read.
        if (!self->AcceptsRootElement(rootName))
            throw TvdInvalidXMLException(
                QStringLiteral("Invalid file format: %1 cannot be read as %2").arg(rootName, self->ClassName()));
        // The tables grow once instead of doubling through a large template.
        if (report && report == self)
            report->ReserveNames(report->GetSortedObjects()->Count() + elementCount(doc.Root(), 0));
        ser.ReadRootComponent(self, doc.Root());
    };
    try {
        if (report && report->IsThreadSafe()) {
            QMutexLocker lock(&vdxGlobalLock());
            read();
        } else {
            read();
        }
    } catch (...) {
        addErrors();
        throw;
    }
    addErrors();
}

void TvdxComponent::LoadFromStream(QIODevice &stream) { loadDocument(this, &stream, nullptr); }

void TvdxComponent::vdxWriteNestedProperties(TvdXMLItem *item, TvdPersistent *ancestor)
{
    if (m_vdStyle.testFlag(csHandlesNestedProperties))
        WriteNestedProperties(item, ancestor);
}

bool TvdxComponent::vdxReadNestedProperty(TvdXMLItem *item)
{
    if (m_vdStyle.testFlag(csHandlesNestedProperties) && ReadNestedProperty(item))
        return true;
    // A second element with a name already read in this load keeps its
    // content under a free name instead of overwriting the first object.
    TvdxReport *report = Report();
    if (!report || !report->XMLSerializer() || item->Name().compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0)
        return false;
    // No name and an empty one alike name nothing in the index.
    const QString name = item->GetProp(QStringLiteral("Name"));
    if (name.isEmpty())
        return false;
    TvdxNameIndex *index = report->GetSortedObjects();
    TvdxComponent *other = index->Find(name);
    if (!other || !other->HasState(csLoading) || other == report)
        return false;
    int n = 1;
    while (index->Contains(name + QString::number(n)))
        ++n;
    const QString fresh = name + QString::number(n);
    item->SetProp(QStringLiteral("Name"), fresh);
    report->XMLSerializer()->AddError(QStringLiteral("Duplicate name %1 (read as %2)").arg(name, fresh));
    return false;
}

// Sets Ser up to write C as saving does; true when the root element takes
// C's name (a copied object takes its source's name with it).
static bool setUpWriter(TvdxXMLSerializer &ser, TvdxComponent *c, bool saveDefaultValues, bool streaming)
{
    TvdxReport *report = c->Report();
    ser.HandleNestedProperties = true;
    ser.SaveAncestorOnly = c->AncestorOnlyStream();
    ser.SetOwner(report);
    ser.SerializeDefaultValues = saveDefaultValues;
    ser.IgnoreName = c->OriginalComponent() && c->vdComponentStyle().testFlag(TvdxComponent::csObjectsContainer);
    auto *self = qobject_cast<TvdxReport *>(c);
    if (report && (self || c->AncestorOnlyStream())) {
        if (!c->AncestorOnlyStream())
            ser.OnSaveCustomDataEvent = report->OnSaveCustomData;
        if (!streaming)
            ser.OnGetAncestor = [report](const QString &name, TvdPersistent *&ancestor) {
                report->GetAncestor(name, ancestor);
            };
    }
    return !self && !ser.IgnoreName && !c->Name().isEmpty();
}

// The document SaveToStream writes, as a tree.
static void writeDocument(TvdxComponent *c, TvdXMLDocument &doc, bool saveChildren, bool saveDefaultValues,
                          bool streaming)
{
    TvdxXMLSerializer ser;
    const bool named = setUpWriter(ser, c, saveDefaultValues, streaming);
    ser.WriteRootComponent(c, saveChildren, doc.Root());
    if (named) {
        TvdXMLItem *root = doc.Root();
        root->SetText(NamedRootAttributes(c->Name(), root->Text()));
    }
}

void TvdxComponent::SaveToStream(QIODevice &stream, bool saveChildren, bool saveDefaultValues, bool streaming)
{
    // Written as the objects are walked, without the document tree in
    // between: the same bytes, but no item and no copy of its text per
    // object (an undo snapshot after every edit writes the whole design).
    // Held until complete: a failure leaves the stream as it was.
    TvdXMLWriter writer(stream);
    writer.SetAutoIndent(true);
    writer.HoldOutput();
    try {
        TvdxXMLSerializer ser;
        const bool named = setUpWriter(ser, this, saveDefaultValues, streaming);
        writer.WriteHeader();
        ser.WriteRootComponent(this, saveChildren, writer, named ? Name() : QString());
        writer.Flush();
    } catch (...) {
        writer.Discard();
        throw;
    }
}

QByteArray vdxSnapshotElements(TvdxComponent *root, const QList<std::pair<TvdxComponent *, int>> &components)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    TvdXMLWriter writer(buf);
    writer.SetAutoIndent(true);
    writer.HoldOutput();
    TvdxXMLSerializer ser;
    setUpWriter(ser, root, false, false);
    for (const auto &[c, depth] : components)
        ser.WriteElement(c, writer, depth);
    writer.Flush();
    return buf.buffer();
}

// A memo copy whose lines read back as the source's holds the source's
// lines, shared, instead of the copy the text made: a fixed text may be huge.
static void shareMemoLines(TvdxComponent *target, TvdxComponent *source)
{
    auto *to = qobject_cast<TvdxCustomMemoView *>(target);
    auto *from = qobject_cast<TvdxCustomMemoView *>(source);
    if (to && from && to->TextIsLines() && from->TextIsLines() && to->Lines() == from->Lines())
        to->SetMemo(from->Memo());
}

// Target reads what saving Source with every value writes.
static void copyComponent(TvdxComponent *target, TvdxComponent *source, bool withChildren, bool streaming)
{
    // A copy reads what saving the source with every value would write. The
    // document goes straight from writer to reader where the text in between
    // would bring nothing back changed: prepared pages copy every object of a
    // page. A report saves and loads in ways of its own.
    // A long text of an object copied alone is not written and read at all:
    // the copy, of the same class, takes the lines.
    TvdxComponent *alone = !withChildren && target->metaObject() == source->metaObject() ? source : nullptr;
    if (!qobject_cast<TvdxReport *>(source) && !qobject_cast<TvdxReport *>(target)) {
        TvdXMLDocument doc;
        TvdxLongTexts texts(alone, false);
        writeDocument(source, doc, withChildren, true, streaming);
        texts.PutBack();
        if (vdXMLAsReadBack(doc.Root())) {
            loadDocument(target, nullptr, &doc);
            texts.GiveTo(target);
            shareMemoLines(target, source);
            return;
        }
    }
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    TvdxLongTexts texts(alone, false);
    source->SaveToStream(buf, withChildren, true, streaming);
    texts.PutBack();
    buf.seek(0);
    target->LoadFromStream(buf);
    texts.GiveTo(target);
    shareMemoLines(target, source);
}

void TvdxComponent::Assign(const TvdPersistent *source)
{
    auto *src = qobject_cast<TvdxComponent *>(const_cast<TvdPersistent *>(source));
    if (!src || src == this)
        return;
    copyComponent(this, src, false, false);
}

void TvdxComponent::AssignAll(TvdxComponent *source, bool streaming)
{
    if (!source || source == this)
        return;
    copyComponent(this, source, true, streaming);
}

static void assignOriginalsWalk(TvdxComponent *dst, TvdxComponent *src, int depth)
{
    if (depth > 512)
        return;
    dst->AssignOriginals(src);
    const int n = std::min(dst->Objects().Count(), src->Objects().Count());
    for (int i = 0; i < n; ++i)
        assignOriginalsWalk(dst->Objects()[i], src->Objects()[i], depth + 1);
}

void TvdxComponent::AssignAllWithOriginals(TvdxComponent *source, bool streaming)
{
    AssignAll(source, streaming);
    if (source)
        assignOriginalsWalk(this, source, 0);
}

void TvdxComponent::AssignOriginals(TvdxComponent *source)
{
    if (!source)
        return;
    m_aliasName = source->m_aliasName;
    m_originalComponent = source->m_originalComponent;
}

void TvdxComponent::AssignToDict(TvdxComponent *source)
{
    StateMark mark(source, csVdxSerializeToDict);
    Assign(source);
}

bool TvdxComponent::AssignToDictFresh(TvdxComponent *source, std::vector<TvdxXMLSerializer::TypedValue> &room)
{
    if (!source || source == this || source->metaObject() != metaObject())
        return false;
    // Content written as child elements goes through the text.
    if (m_vdStyle.testFlag(csHandlesNestedProperties)) {
        auto *memo = qobject_cast<TvdxCustomMemoView *>(source);
        if (!memo || memo->formatCount() > 1 || memo->highlightCount() > 1)
            return false;
    }
    room.clear();
    {
        StateMark mark(source, csVdxSerializeToDict);
        // Read back outside any report, a reference finds nothing to name
        // and stays unset: a band's link to its child band does not stop
        // the typed copy there.
        if (!TvdxXMLSerializer::CopyDifferences(source, nullptr, nullptr, room, !Report()))
            return false;
    }
    SetState(csLoading);
    try {
        for (const TvdxXMLSerializer::TypedValue &v : room)
            // The caller names the copy, without the checks a load makes.
            if (v.property.depth != 1 || v.kind != TvdxXMLSerializer::TypedValue::Text
                || qstrcmp(v.property.path[0]->name(), "Name") != 0)
                TvdxXMLSerializer::ApplyTyped(this, v);
    } catch (...) {
        SetState(csLoading, false);
        throw;
    }
    SetState(csLoading, false);
    try {
        Loaded();
    } catch (const Exception &e) {
        if (TvdxReport *report = Report())
            report->AddError(e.message());
    }
    shareMemoLines(this, source);
    return true;
}

QString TvdxComponent::Diff(TvdxComponent *aComponent) { return BaseDiff(aComponent); }

QString TvdxComponent::BaseDiff(TvdxComponent *a)
{
    QString s;
    if (!a)
        return s;
    if (vdxDiffers(Left(), a->Left()) && IsLeftStored())
        vdxDiffAttr(s, "l", floatDiffText(Left()));
    if ((qobject_cast<TvdxBand *>(this) || vdxDiffers(Top(), a->Top())) && IsTopStored())
        vdxDiffAttr(s, "t", floatDiffText(Top()));
    // A memo that sizes itself to its text keeps its width out, whether or
    // not its class publishes the flag.
    const auto *memo = qobject_cast<const TvdxCustomMemoView *>(this);
    if (vdxDiffers(Width(), a->Width()) && IsWidthStored() && !(memo && memo->AutoWidth()))
        vdxDiffAttr(s, "w", floatDiffText(Width()));
    if (vdxDiffers(Height(), a->Height()) && IsHeightStored())
        vdxDiffAttr(s, "h", floatDiffText(Height()));
    if (Visible() != a->Visible())
        vdxDiffAttr(s, "Visible", vdxBoolText(Visible()));
    if (!ParentFont())
        s += DiffFont(Font(), a->Font(), QStringLiteral(" "));
    if (ParentFont() != a->ParentFont())
        vdxDiffAttr(s, "ParentFont", vdxBoolText(ParentFont()));
    if (Tag() != a->Tag())
        vdxDiffAttr(s, "Tag", QString::number(Tag()));
    if (AllowMirrorMode() != a->AllowMirrorMode())
        vdxDiffAttr(s, "AllowMirrorMode", vdxBoolText(AllowMirrorMode()));
    return s;
}

QString TvdxComponent::DiffFont(const TvdFont *f, const TvdFont *af, const QString &prefix)
{
    QString s;
    if (!f || !af)
        return s;
    auto add = [&](const char *name, const QString &v) {
        s += prefix + QLatin1String(name) + QLatin1String("=\"") + v + QLatin1Char('"');
    };
    if (f->Name() != af->Name())
        add("Font.Name", EscapeXMLAttr(f->Name()));
    if (f->Size() != af->Size())
        add("Font.Size", QString::number(f->Size()));
    if (f->Color() != af->Color())
        add("Font.Color", QString::number(f->Color()));
    if (f->Style() != af->Style())
        add("Font.Style", QString::number(int(f->Style())));
    if (f->Charset() != af->Charset())
        add("Font.Charset", QString::number(f->Charset()));
    return s;
}

QString TvdxComponent::AllDiff(TvdxComponent *a, TvdxFixedAncestors *fixedAncestors)
{
    StateMark m1(this, csVdxSerializeToPreviewPages);
    StateMark m2(a, csVdxSerializeToPreviewPages);
    // The attribute text straight from the serializer: the engine asks for
    // it once per object it places.
    TvdxXMLSerializer ser;
    ser.SetOwner(Report());
    ser.FixedAncestors = fixedAncestors;
    QString s = ser.ObjToXML(this, QString(), a);
    if (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    if (a) {
        s += QLatin1Char(' ');
        s += Diff(a);
    }
    if (qobject_cast<TvdxNullBand *>(this))
        {
        vdxDiffAttr(s, "l", floatDiffText(Left()));
        vdxDiffAttr(s, "t", floatDiffText(Top()));
    }
    return s;
}
