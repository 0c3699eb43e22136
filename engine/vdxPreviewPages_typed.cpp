// Typed records of streamed pages. A streamed page is built again as soon as
// it is final, so writing each placed object as attribute text and reading
// that text back cost most of a label. Instead a record carries the values
// its attributes would set, taken in the order the text would hold them,
// and building the page sets them on an object holding its source's stored
// values: the same properties, with the values reading them back gives. The
// record keeps its place in the page item (the engine counts, cuts and moves
// records). Once the page is written its objects have what the record set put
// back and serve the next page, as the page last written serves the next one
// where records are text. Classes whose records are not mirrored here keep
// the text.
#include "engine/vdxPreviewPages.h"

#include "core/vdxXMLSerializer.h"
#include "engine/vdxPreviewPages_p.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_fill.h"
#include "report/vdxClass_format.h"
#include "report/vdxClass_frame.h"
#include "report/vdxClass_hyperlink.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_postprocessor.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_view.h"
#include "report/vdxDiffText.h"
#include "report/vdxDsgnIntf.h"

#include <array>
#include <cmath>


namespace {

using CopiedProperty = TvdxXMLSerializer::CopiedProperty;

// The objects a component holds through its published properties.
std::vector<const void *> heldObjects(TvdPersistent *obj)
{
    std::vector<const void *> held;
    for (const TvdPropInfo &info : vdPublishedProperties(obj->metaObject()))
        if (info.kind == TvdPropKind::Object && info.prop.isReadable())
            held.push_back(vdGetObjectProp(obj, info));
    return held;
}

// Takes what reading one attribute of a record sets: Name="value" with the
// value as the record's writer formats it. False where reading would refuse
// the value (the text then says so as it always did).
bool isBarcodeClass(const QMetaObject *meta)
{
    const char *name = meta->className();
    return qstrcmp(name, "TvdxBarCodeView") == 0 || qstrcmp(name, "TvdxBarcode2DView") == 0;
}

// A barcode's Text property, found once per class instead of by name on
// every label (a label mostly holds barcodes of two classes in turn).
const TvdPropInfo *barcodeText(const QMetaObject *meta)
{
    return vdxPerClass<const TvdPropInfo *>(meta, [meta]() -> const TvdPropInfo * {
        const TvdPropInfo *text = vdFindProperty(meta, QStringLiteral("Text"));
        return text && text->kind == TvdPropKind::String && text->prop.isWritable() ? text : nullptr;
    });
}

#ifndef NDEBUG
bool sameTypedValues(const std::vector<TvdxXMLSerializer::TypedValue> &a,
                     const std::vector<TvdxXMLSerializer::TypedValue> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i];
        const auto &y = b[i];
        if (x.kind != y.kind || x.property.depth != y.property.depth || x.ordinal != y.ordinal
            || !(x.number == y.number || (std::isnan(x.number) && std::isnan(y.number))) || x.text != y.text
            || !std::equal(x.property.path, x.property.path + x.property.depth, y.property.path))
            return false;
    }
    return true;
}
#endif

// The properties of a barcode that the engine itself sets while it outputs
// one: its text and what follows from it (the zoom of a fitted symbol), the
// expanded tag, hint and hyperlink, and the bounds that stretching, shifting
// and fitting move. The symbol's own settings count where their class reads
// any of them from the encoded symbol (settingsPlaces).
const std::vector<bool> &engineSetProperties(const QMetaObject *meta)
{
    thread_local QHash<const QMetaObject *, std::vector<bool>> cache;
    auto it = cache.find(meta);
    if (it != cache.end())
        return *it;
    static const char *const names[] = {"Text", "Zoom",    "TagStr",  "Hint",      "Hyperlink", "Left",   "Top",
                                        "Width", "Height", "Visible", "Formats",   "ErrorText", "HexData"};
    const QList<TvdPropInfo> &list = vdPublishedProperties(meta);
    std::vector<bool> set(size_t(list.size()), false);
    for (const char *name : names)
        if (const TvdPropInfo *info = vdFindProperty(meta, QLatin1String(name)))
            if (info >= list.constData() && info < list.constData() + list.size())
                set[size_t(info - list.constData())] = true;
    return *cache.insert(meta, std::move(set));
}

// Places in a class's published list of the objects a view diffs itself
// (-1: not published, always looked at).
struct HeldPlaces {
    int frame = -1, fill = -1, fillType = -1, hyperlink = -1;
    size_t count = 0; // the list's length
};

HeldPlaces heldPlaces(const QMetaObject *meta)
{
    return vdxPerClass<HeldPlaces>(meta, [meta] {
        const QList<TvdPropInfo> &list = vdPublishedProperties(meta);
        auto place = [&](const char *name) {
            const TvdPropInfo *info = vdFindProperty(meta, QLatin1String(name));
            return info && info >= list.constData() && info < list.constData() + list.size()
                       ? int(info - list.constData())
                       : -1;
        };
        return HeldPlaces{place("Frame"), place("Fill"), place("FillType"), place("Hyperlink"), size_t(list.size())};
    });
}

bool placeOpen(const std::vector<bool> *visit, int place)
{
    return !visit || place < 0 || (*visit)[size_t(place)];
}

// Places in a barcode class's published list of its symbol's settings and
// of the bar type that replaces them (-1: none).
struct SettingsPlaces {
    int settings = -1, type = -1;
};

SettingsPlaces settingsPlaces(const QMetaObject *meta)
{
    return vdxPerClass<SettingsPlaces>(meta, [meta] {
        const QList<TvdPropInfo> &list = vdPublishedProperties(meta);
        auto place = [&](const char *name, TvdPropKind kind) {
            const TvdPropInfo *info = vdFindProperty(meta, QLatin1String(name));
            return info && info->kind == kind && info >= list.constData() && info < list.constData() + list.size()
                       ? int(info - list.constData())
                       : -1;
        };
        return SettingsPlaces{place("BarProperties", TvdPropKind::Object), place("BarType", TvdPropKind::Enumeration)};
    });
}

// Whether a symbol's settings object holds what it was set to and nothing
// read from the symbol encoded last: its class says so.
bool onlySettings(const TvdPersistent *settings)
{
    if (!settings)
        return true;
    const QMetaObject *meta = settings->metaObject();
    const int at = meta->indexOfClassInfo("values");
    return at >= 0 && qstrcmp(meta->classInfo(at).value(), "settings") == 0;
}

std::vector<int> placesOf(const std::vector<bool> &visit)
{
    std::vector<int> places;
    for (size_t i = 0; i < visit.size(); ++i)
        if (visit[i])
            places.push_back(int(i));
    return places;
}

} // namespace

bool TvdxPreviewPages::hostMayWrite() const
{
    // Handlers of the host program run in the middle of an object's output
    // and may change any of it without a script.
    return FReport && (FReport->OnBeforePrint || FReport->OnAfterPrint || FReport->OnUserFunction ||
                       FReport->OnGetValue || FReport->OnNewGetValue || FReport->OnObjectManualBuild);
}

const TvdxPreviewPages::WatchedObject *TvdxPreviewPages::propertiesToCompare(TvdxComponent *obj)
{
    if (!FWriteWatch || hostMayWrite() || FWriteWatch->AnythingWritten())
        return nullptr;
    auto it = FWatched.find(obj);
    if (it == FWatched.end())
        return nullptr;
    if (it->object.data() != obj) {
        FWatched.erase(it);
        return nullptr;
    }
    WatchedObject &w = *it;
    if (w.whole)
        return nullptr;
    bool opened = false;
    TvdxWriteWatch::Marks marks;
    if (FWriteWatch->Take(obj, marks)) {
        const QList<TvdPropInfo> &list = vdPublishedProperties(obj->metaObject());
        const SettingsPlaces settings = settingsPlaces(obj->metaObject());
        w.whole = marks.any;
        for (const TvdPropInfo *info : marks.props) {
            if (info < list.constData() || info >= list.constData() + list.size())
                info = vdFindProperty(obj->metaObject(), QLatin1String(info->name()));
            if (!info || info < list.constData() || info >= list.constData() + list.size()) {
                w.whole = true;
                break;
            }
            const int place = int(info - list.constData());
            w.visit[size_t(place)] = true;
            // Another bar type comes with settings of its own.
            if (place == settings.type && settings.settings >= 0)
                w.visit[size_t(settings.settings)] = true;
        }
        if (w.whole)
            return nullptr;
        opened = true;
    }
    // A frame or a font written by a script: whose is not known.
    if (!w.heldOpen && FWriteWatch->HeldObjectWritten()) {
        const QList<TvdPropInfo> &list = vdPublishedProperties(obj->metaObject());
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].kind == TvdPropKind::Object)
                w.visit[size_t(i)] = true;
        w.heldOpen = true;
        opened = true;
    }
    if (opened)
        w.places = placesOf(w.visit);
    return &w;
}

void TvdxPreviewPages::noteCompared(TvdxComponent *obj, const std::vector<TvdxXMLSerializer::TypedValue> &values)
{
    if (!FWriteWatch || hostMayWrite() || FWriteWatch->AnythingWritten())
        return;
    // Written before this first comparison: this one saw it.
    TvdxWriteWatch::Marks marks;
    FWriteWatch->Take(obj, marks);
    const QMetaObject *meta = obj->metaObject();
    const QList<TvdPropInfo> &list = vdPublishedProperties(meta);
    WatchedObject w;
    w.object = obj;
    w.visit = engineSetProperties(meta);
    // The engine fills a hyperlink in only where it holds an expression: in
    // its value (this one's is filled in already) or as its expression, whose
    // first value may be the source's.
    const auto fillsLink = [](const TvdxView *v) {
        return v->Hyperlink()->Value().contains(QLatin1Char('[')) || !v->Hyperlink()->Expression().isEmpty();
    };
    const auto *from = qobject_cast<const TvdxView *>(obj->OriginalComponent());
    if (auto *view = qobject_cast<TvdxView *>(obj); view && !fillsLink(view) && (!from || !fillsLink(from)))
        if (const TvdPropInfo *link = vdFindProperty(meta, QStringLiteral("Hyperlink"));
            link && link >= list.constData() && link < list.constData() + list.size())
            w.visit[size_t(link - list.constData())] = false;
    // Settings read from the symbol change with its text.
    if (const int settings = settingsPlaces(meta).settings; settings >= 0)
        if (!onlySettings(vdGetObjectProp(obj, list[settings])))
            w.visit[size_t(settings)] = true;
    for (const TvdxXMLSerializer::TypedValue &v : values) {
        const TvdPropInfo *info = v.property.depth > 0 ? v.property.path[0] : nullptr;
        if (!info || info < list.constData() || info >= list.constData() + list.size()) {
            w.whole = true;
            break;
        }
        w.visit[size_t(info - list.constData())] = true;
    }
    w.places = placesOf(w.visit);
    FWatched.insert(obj, std::move(w));
}

class TvdxPreviewPages::RecordTaker {
public:
    RecordTaker(TvdxComponent *obj, TvdxPreviewPages::TypedRecord &r) : m_meta(obj->metaObject()), m_r(r) {}

    // A number written as digits.
    bool number(const char *name, qint64 v)
    {
        const TvdPropInfo *info = find(name);
        if (!info)
            return true;
        TvdxXMLSerializer::TypedValue &t = add(info);
        if (info->kind == TvdPropKind::Float) {
            t.kind = TvdxXMLSerializer::TypedValue::Float;
            t.number = double(v);
            return true;
        }
        t.kind = TvdxXMLSerializer::TypedValue::Ordinal;
        return TvdxXMLSerializer::OrdinalAsRead(*info, v, t.ordinal);
    }
    // A float written with 15 significant digits.
    bool decimal(const char *name, double v)
    {
        const TvdPropInfo *info = find(name);
        if (!info)
            return true;
        if (info->kind != TvdPropKind::Float)
            return false;
        TvdxXMLSerializer::TypedValue &t = add(info);
        t.kind = TvdxXMLSerializer::TypedValue::Float;
        t.number = TvdxXMLSerializer::StoredFloat(v);
        return true;
    }
    bool text(const char *name, const QString &v)
    {
        const TvdPropInfo *info = find(name);
        if (!info)
            return true;
        if (info->kind != TvdPropKind::String)
            return false;
        TvdxXMLSerializer::TypedValue &t = add(info);
        t.kind = TvdxXMLSerializer::TypedValue::Text;
        t.text = TvdxXMLSerializer::StoredText(v);
        return true;
    }
    void memoText(const QString &v)
    {
        TvdxPreviewPages::TypedStep &step = m_r.steps.emplace_back();
        step.value.kind = TvdxXMLSerializer::TypedValue::MemoText;
        step.value.text = v;
    }
    void bound(int which, long double v)
    {
        m_r.bounds[which] = TvdxXMLSerializer::StoredFloat(double(v));
        m_r.has[which] = true;
        TvdxPreviewPages::TypedStep &step = m_r.steps.emplace_back();
        step.kind = TvdxPreviewPages::TypedStep::Bound;
        step.bound = which;
    }
    // A part the record keeps as attribute text of its own.
    void attributes(const QString &text)
    {
        if (text.isEmpty())
            return;
        TvdxPreviewPages::TypedStep &step = m_r.steps.emplace_back();
        step.kind = TvdxPreviewPages::TypedStep::AttrText;
        step.text = text;
    }

private:
    const TvdPropInfo *find(const char *name) const
    {
        const TvdPropInfo *info = vdFindProperty(m_meta, QLatin1String(name));
        return info && info->prop.isWritable() ? info : nullptr;
    }
    TvdxXMLSerializer::TypedValue &add(const TvdPropInfo *info)
    {
        TvdxPreviewPages::TypedStep &step = m_r.steps.emplace_back();
        step.value.property.path[0] = info;
        step.value.property.depth = 1;
        return step.value;
    }
    const QMetaObject *m_meta;
    TvdxPreviewPages::TypedRecord &m_r;
};

namespace {

// Which typed record a class could take, found once per class: every placed
// object asks on every label.
enum class TypedKind : quint8 { None, Band, Memo, Barcode };

struct TypedClass {
    TypedKind kind = TypedKind::None;
    bool view = false;
};

TypedClass typedClassOf(const QMetaObject *meta)
{
    return vdxPerClass<TypedClass>(meta, [meta] {
        TypedKind kind = TypedKind::None;
        if (meta->inherits(&TvdxBand::staticMetaObject)) {
            kind = vdxClassInherits(meta, "TvdxGroupHeader") ? TypedKind::None : TypedKind::Band;
        } else if (meta == &TvdxMemoView::staticMetaObject || meta == &TvdxSysMemoView::staticMetaObject) {
            kind = TypedKind::Memo;
        } else if (isBarcodeClass(meta)) {
            kind = TypedKind::Barcode;
        }
        return TypedClass{kind, meta->inherits(&TvdxView::staticMetaObject)};
    });
}

} // namespace

bool TvdxPreviewPages::typedClass(TvdxComponent *obj) const
{
    const bool generic = obj->vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff);
    switch (typedClassOf(obj->metaObject()).kind) {
    case TypedKind::Band:
    case TypedKind::Memo:
        return !generic;
    case TypedKind::Barcode:
        return generic;
    case TypedKind::None:
        break;
    }
    return false;
}

// The record TvdxComponent::AllDiff or Diff would write, in its order.
bool TvdxPreviewPages::recordTyped(TvdxComponent *obj, TvdxComponent *source, TypedRecord &r)
{
    r.source = source;
    const bool generic = obj->vdComponentStyle().testFlag(TvdxComponent::csDefaultDiff);
    const std::vector<bool> *visit = nullptr;
    if (generic) {
        std::vector<TvdxXMLSerializer::TypedValue> &values = FComparedValues;
        values.clear();
        const WatchedObject *watched = propertiesToCompare(obj);
        visit = watched ? &watched->visit : nullptr;
        const bool taken =
            watched ? TvdxXMLSerializer::CopyDifferences(obj, source, &FSourceValues, values, watched->places)
                    : TvdxXMLSerializer::CopyDifferences(obj, source, &FSourceValues, values);
        if (!taken)
            return false;
#ifndef NDEBUG
        // What was left out must not have differed.
        if (visit) {
            std::vector<TvdxXMLSerializer::TypedValue> all;
            const bool allTaken = TvdxXMLSerializer::CopyDifferences(obj, source, &FSourceValues, all);
            Q_ASSERT_X(allTaken && sameTypedValues(all, values), "TvdxPreviewPages::recordTyped",
                       qPrintable(QStringLiteral("%1 changed where its record did not look").arg(obj->Name())));
        }
#endif
        if (!visit)
            noteCompared(obj, values);
        r.steps.reserve(values.size() + 4);
        for (auto &v : values)
            r.steps.emplace_back().value = std::move(v);
        values.clear();
    }
    RecordTaker take(obj, r);
    bool ok = true;
    // Only objects of the typed classes come here, their sources of the same class.
    const TypedClass &cls = typedClassOf(obj->metaObject());

    // The component's own part.
    auto *memo = cls.kind == TypedKind::Memo ? static_cast<TvdxCustomMemoView *>(obj) : nullptr;
    if (vdxDiffers(obj->Left(), source->Left()) && obj->IsLeftStored())
        take.bound(0, obj->Left());
    if ((cls.kind == TypedKind::Band || vdxDiffers(obj->Top(), source->Top())) && obj->IsTopStored())
        take.bound(1, obj->Top());
    if (vdxDiffers(obj->Width(), source->Width()) && obj->IsWidthStored() && !(memo && memo->AutoWidth()))
        take.bound(2, obj->Width());
    if (vdxDiffers(obj->Height(), source->Height()) && obj->IsHeightStored())
        take.bound(3, obj->Height());
    if (obj->Visible() != source->Visible())
        ok = ok && take.number("Visible", obj->Visible() ? 1 : 0);
    if (!obj->ParentFont())
        take.attributes(TvdxComponent::DiffFont(obj->Font(), source->Font(), QStringLiteral(" ")));
    if (obj->ParentFont() != source->ParentFont())
        ok = ok && take.number("ParentFont", obj->ParentFont() ? 1 : 0);
    if (obj->Tag() != source->Tag())
        ok = ok && take.number("Tag", obj->Tag());
    if (obj->AllowMirrorMode() != source->AllowMirrorMode())
        ok = ok && take.number("AllowMirrorMode", obj->AllowMirrorMode() ? 1 : 0);

    // The view's part.
    auto *v = cls.view ? static_cast<TvdxView *>(obj) : nullptr;
    auto *a = cls.view ? static_cast<TvdxView *>(source) : nullptr;
    if (v && a) {
        // What the comparison above left out is the source's: its frame,
        // fill and hyperlink need no second look.
        const HeldPlaces &held = heldPlaces(obj->metaObject());
        if (visit && visit->size() != held.count)
            visit = nullptr;
        const bool frameOpen = placeOpen(visit, held.frame);
        const bool fillOpen = placeOpen(visit, held.fill) || placeOpen(visit, held.fillType);
        const bool linkOpen = placeOpen(visit, held.hyperlink);
#ifndef NDEBUG
        Q_ASSERT_X((frameOpen || v->Frame()->Diff(a->Frame()).isEmpty()) &&
                       (fillOpen || (v->FillType() == a->FillType() &&
                                     v->Fill()->Diff(a->Fill(), QStringLiteral("Fill")).isEmpty())) &&
                       (linkOpen || v->Hyperlink()->Diff(a->Hyperlink(), QStringLiteral("Hyperlink")).isEmpty()),
                   "TvdxPreviewPages::recordTyped",
                   qPrintable(QStringLiteral("%1 changed where its record did not look").arg(obj->Name())));
#endif
        if (v->Align() != a->Align())
            ok = ok && take.number("Align", int(v->Align()));
        if (frameOpen)
            take.attributes(v->Frame()->Diff(a->Frame()));
        if (v->Cursor() != a->Cursor())
            ok = ok && take.number("Cursor", v->Cursor());
        if (v->Visibility() != a->Visibility())
            ok = ok && take.number("Visibility", int(v->Visibility()));
        if (v->TagStr() != a->TagStr())
            ok = ok && take.text("TagStr", v->TagStr());
        if (fillOpen) {
            if (v->FillType() != a->FillType())
                ok = ok && take.number("FillType", int(v->FillType()));
            take.attributes(v->Fill()->Diff(a->Fill(), QStringLiteral("Fill")));
        }
        if (linkOpen)
            take.attributes(v->Hyperlink()->Diff(a->Hyperlink(), QStringLiteral("Hyperlink")));
        if (v->Editable() != a->Editable())
            ok = ok && take.number("Editable", int(v->Editable()));
    }

    if (memo) {
        auto *m = static_cast<TvdxCustomMemoView *>(source);
        if (m) {
            if (memo->AutoWidth() != m->AutoWidth())
                ok = ok && take.number("AutoWidth", memo->AutoWidth() ? 1 : 0);
            if (vdxDiffers(memo->CharSpacing(), m->CharSpacing()))
                ok = ok && take.decimal("CharSpacing", memo->CharSpacing());
            if (vdxDiffers(memo->GapX(), m->GapX()))
                ok = ok && take.decimal("GapX", memo->GapX());
            if (vdxDiffers(memo->GapY(), m->GapY()))
                ok = ok && take.decimal("GapY", memo->GapY());
            if (memo->HAlign() != m->HAlign())
                ok = ok && take.number("HAlign", int(memo->HAlign()));
            if (vdxDiffers(memo->LineSpacing(), m->LineSpacing()))
                ok = ok && take.decimal("LineSpacing", memo->LineSpacing());
            if (memo->UseDefaultCharset() != m->UseDefaultCharset())
                ok = ok && take.number("UseDefaultCharset", memo->UseDefaultCharset() ? 1 : 0);
        }
        // The text always; a single line as it is.
        const QStringList lines = memo->Memo();
        if (lines.isEmpty())
            take.memoText(QString());
        else if (lines.size() == 1)
            take.memoText(lines.first());
        else
            take.memoText(TvdxXMLSerializer::StoredText(memo->Text().chopped(2)));
        if (!memo->Hint().isEmpty())
            ok = ok && take.text("Hint", memo->Hint());
        if (m) {
            if (vdxDiffers(memo->ParagraphGap(), m->ParagraphGap()))
                ok = ok && take.decimal("ParagraphGap", memo->ParagraphGap());
            if (memo->Rotation() != m->Rotation())
                ok = ok && take.number("Rotation", memo->Rotation());
            if (memo->RTLReading() != m->RTLReading())
                ok = ok && take.number("RTLReading", memo->RTLReading() ? 1 : 0);
            if (memo->UnderlinesTextMode() != m->UnderlinesTextMode())
                ok = ok && take.number("UnderlinesTextMode", int(memo->UnderlinesTextMode()));
            if (memo->VAlign() != m->VAlign())
                ok = ok && take.number("VAlign", int(memo->VAlign()));
            if (memo->WordWrap() != m->WordWrap())
                ok = ok && take.number("WordWrap", memo->WordWrap() ? 1 : 0);
            QString s;
            memo->DiffDisplayFormat(s, m);
            take.attributes(s);
        }
        if (memo->FirstParaBreak())
            ok = ok && take.number("FirstParaBreak", 1);
        if (memo->LastParaBreak())
            ok = ok && take.number("LastParaBreak", 1);
        if (!ok)
            return false;
        // As writing the record does: the next part starts with the
        // paragraph state this one ended with.
        memo->SetFirstParaBreak(memo->LastParaBreak());
        memo->SetLastParaBreak(false);
        return true;
    }

    // A barcode emptied against its template says so.
    if (generic && cls.kind == TypedKind::Barcode)
        if (const TvdPropInfo *text = barcodeText(obj->metaObject());
            text && vdGetStrProp(obj, *text).isEmpty() && !vdGetStrProp(source, *text).isEmpty())
            ok = ok && take.text("Text", QString());
    return ok;
}

bool TvdxPreviewPages::writeTyped(TvdxComponent *obj, TvdxComponent *source, TvdXMLItem *item)
{
    if (!typedClass(obj) || obj->metaObject() != source->metaObject() || !vdxObjectReusable(obj, FPostProcessor))
        return false;
    std::unique_ptr<TypedRecord> r = takeTypedRecord();
    if (!recordTyped(obj, source, *r)) {
        giveBackTypedRecord(std::move(r));
        return false;
    }
    item->SetName(obj->AliasName());
    item->SetDataPtr(r.get());
    FTypedRecordSet.insert(r.release());
    return true;
}

std::unique_ptr<TvdxPreviewPages::TypedRecord> TvdxPreviewPages::takeTypedRecord()
{
    if (FTypedRecordSpares.empty())
        return std::make_unique<TypedRecord>();
    std::unique_ptr<TypedRecord> r = std::move(FTypedRecordSpares.back());
    FTypedRecordSpares.pop_back();
    return r;
}

void TvdxPreviewPages::giveBackTypedRecord(std::unique_ptr<TypedRecord> r)
{
    // A page's worth of spares is all the next page takes.
    if (!r || FTypedRecordSpares.size() >= 256)
        return;
    r->source = nullptr;
    r->steps.clear();
    for (int i = 0; i < 4; ++i) {
        r->bounds[i] = 0;
        r->has[i] = false;
    }
    FTypedRecordSpares.push_back(std::move(r));
}

TvdxPreviewPages::TypedRecord *TvdxPreviewPages::typedRecord(const TvdXMLItem *rec) const
{
    auto *r = static_cast<TypedRecord *>(rec->Data());
    return r && FTypedRecordSet.contains(r) ? r : nullptr;
}

bool TvdxPreviewPages::hasTypedRecords(const TvdXMLItem *pageItem) const
{
    if (FTypedRecordSet.isEmpty())
        return false;
    for (int i = 0; i < pageItem->Count(); ++i)
        if (pageItem->Items(i)->Data())
            return true;
    return false;
}

bool TvdxPreviewPages::freeTyped(const TvdxComponent *obj) const
{
    const auto it = FTyped.constFind(const_cast<TvdxComponent *>(obj));
    return it != FTyped.constEnd() && it->free;
}

TvdxComponent *TvdxPreviewPages::buildTyped(TypedRecord &r, TvdxComponent *at, bool *reused)
{
    TvdxComponent *source = r.source;
    TvdxComponent *obj = nullptr;
    auto typed = FTyped.end();
    // The one already in place keeps its place (and what is below it).
    if (at) {
        typed = FTyped.find(at);
        if (typed != FTyped.end() && typed->free && typed->source == source)
            obj = at;
        else
            typed = FTyped.end();
    }
    if (!obj) {
        auto pooled = FTypedPool.find(source);
        if (pooled != FTypedPool.end() && !pooled->isEmpty()) {
            obj = pooled->takeLast();
            typed = FTyped.find(obj);
        }
    }
    if (obj) {
        if (typed != FTyped.end())
            typed->free = false;
        obj->SetState(TvdComponent::csLoading);
        if (typed == FTyped.end() || !restoreTyped(obj, *typed)) {
            obj->SetState(TvdComponent::csLoading, false);
            forgetTyped(obj);
            typed = FTyped.end();
            delete obj;
            obj = nullptr;
        } else if (reused) {
            *reused = true;
        }
    }
    if (!obj) {
        // As a record read whole: the stored values and the record in one load.
        const QString stored = source->BaseName().trimmed();
        const qsizetype sp = stored.indexOf(QLatin1Char(' '));
        const TvdClassInfo *info = vdFindClass(sp < 0 ? stored : stored.left(sp));
        if (!info || !info->isComponent)
            return nullptr;
        TvdPersistent *made = info->create(nullptr);
        obj = qobject_cast<TvdxComponent *>(made);
        if (!obj) {
            delete made;
            return nullptr;
        }
        obj->SetState(TvdComponent::csLoading);
        TvdxXMLSerializer ser;
        if (sp >= 0)
            ser.XMLToObj(stored.mid(sp + 1), obj);
        vdxTakeSourceText(source, obj, QString());
        noteFileErrors(ser);
        TypedObject t;
        t.source = source;
        t.held = heldObjects(obj);
        typed = FTyped.insert(obj, std::move(t));
    }
    TypedObject &t = *typed;
    t.changed.clear();
    t.mayReplace = false;
    try {
        for (const TypedStep &step : r.steps) {
            switch (step.kind) {
            case TypedStep::Value:
                TvdxXMLSerializer::ApplyTyped(obj, step.value);
                if (step.value.kind != TvdxXMLSerializer::TypedValue::MemoText)
                    t.changed.push_back(step.value.property);
                if (step.value.kind == TvdxXMLSerializer::TypedValue::Ordinal)
                    t.mayReplace = true;
                break;
            case TypedStep::Bound:
                obj->vdxSetBound("ltwh"[step.bound], double(r.bounds[step.bound]));
                break;
            case TypedStep::AttrText: {
                TvdxXMLSerializer ser;
                ser.XMLToObj(step.text, obj);
                noteFileErrors(ser);
                t.reusable = false;
                break;
            }
            }
        }
    } catch (...) {
        obj->SetState(TvdComponent::csLoading, false);
        forgetTyped(obj);
        delete obj;
        throw;
    }
    obj->SetState(TvdComponent::csLoading, false);
    obj->Loaded();
    if (obj->Name() != source->Name())
        vdxSetNameQuiet(obj, source->Name());
    obj->SetAliasName(source->AliasName());
    obj->SetOriginalComponent(source);
    return obj;
}

bool TvdxPreviewPages::restoreTyped(TvdxComponent *target, TypedObject &t)
{
    TvdxComponent *src = t.source;
    for (const CopiedProperty &c : t.changed) {
        TvdPersistent *to = target;
        TvdPersistent *from = src;
        for (int i = 0; i + 1 < c.depth && to && from; ++i) {
            to = vdGetObjectProp(to, *c.path[i]);
            from = vdGetObjectProp(from, *c.path[i]);
        }
        if (!to || !from || c.depth == 0 || to->metaObject() != from->metaObject())
            return false;
        TvdxXMLSerializer::CopyTyped(to, from, *c.path[c.depth - 1]);
    }
    t.changed.clear();
    // The export moves, sizes and fills in what it writes.
    target->SetLeft(src->Left());
    target->SetTop(src->Top());
    target->SetWidth(src->Width());
    target->SetHeight(src->Height());
    // A memo's record always sets its text. Only objects of the typed
    // classes are built here.
    switch (typedClassOf(target->metaObject()).kind) {
    case TypedKind::Memo: {
        auto *memo = static_cast<TvdxCustomMemoView *>(target);
        memo->SetTotalPages(0);
        memo->SetCopyNo(0);
        break;
    }
    case TypedKind::Barcode:
        if (const TvdPropInfo *text = barcodeText(target->metaObject()))
            TvdxXMLSerializer::CopyTyped(target, src, *text);
        break;
    default:
        break;
    }
    return true;
}

TvdxReportPage *TvdxPreviewPages::buildTypedPage(TvdXMLItem *item, int source)
{
    const QString settings = item->Text().size() > 10 ? item->Text() : QString();
    TvdxReportPage *page = nullptr;
    bool reused = false;
    if (FTypedSpare && FTypedSpare->source == source && FTypedSpare->settings == settings) {
        reused = true;
        TypedPage spare = *FTypedSpare;
        FTypedSpare.reset();
        page = spare.page;
        page->SetLeft(spare.left);
        page->SetTop(spare.top);
        FTypedBuilt = spare;
    } else {
        dropTypedSpare();
        page = newSourcedPage(item, FSourcePages[source]);
        if (!page)
            return nullptr;
        FTypedBuilt = TypedPage{page, source, settings, page->Left(), page->Top()};
    }
    readRecords(item, page, 0, reused);
    page->AlignChildren();
    return page;
}

void TvdxPreviewPages::recycleTyped(TvdxComponent *obj, int depth)
{
    if (depth > vdxMaxNesting)
        return;
    const QList<TvdxComponent *> children = obj->Objects().List();
    for (TvdxComponent *child : children)
        recycleTyped(child, depth + 1);
    auto it = FTyped.find(obj);
    // Built from text, or not to be set back: it goes with its page, the
    // pooled objects below it do not.
    if (it == FTyped.end() || !it->reusable || (it->mayReplace && it->held != heldObjects(obj))) {
        if (it != FTyped.end())
            FTyped.erase(it);
        for (TvdxComponent *child : children)
            poolTyped(child);
        return;
    }
    // It stays in its place, the pooled objects below it in theirs, for the
    // next page built from the same records; what else stayed below it
    // (built from text, or not to be set back) goes.
    it->free = true;
    for (qsizetype i = children.size() - 1; i >= 0; --i)
        if (!freeTyped(children[i]))
            delete children[i];
    obj->SetSerializedItem(nullptr);
}

void TvdxPreviewPages::poolTyped(TvdxComponent *obj)
{
    auto it = FTyped.find(obj);
    if (it == FTyped.end() || !it->free)
        return;
    if (obj->Parent())
        obj->SetParent(nullptr);
    FTypedPool[it->source].append(obj);
}

bool TvdxPreviewPages::recycleTypedPage(TvdxReportPage *page)
{
    // Called by keepSparePage, with the page already out of the cache.
    if (!FTypedBuilt || FTypedBuilt->page != page)
        return false;
    const QList<TvdxComponent *> tops = page->Objects().List();
    for (TvdxComponent *top : tops)
        recycleTyped(top, 0);
    // What was built from text goes; pooled objects stay on the spare page.
    for (qsizetype i = tops.size() - 1; i >= 0; --i)
        if (!freeTyped(tops[i]))
            delete tops[i];
    dropTypedSpare();
    FTypedSpare = FTypedBuilt;
    FTypedBuilt.reset();
    return true;
}

void TvdxPreviewPages::forgetTyped(TvdxComponent *root, int depth)
{
    if (!root || FTyped.isEmpty() || depth > vdxMaxNesting)
        return;
    if (auto it = FTyped.find(root); it != FTyped.end()) {
        // Pooled below nothing: in the pool's list.
        if (it->free && !root->Parent())
            if (auto pooled = FTypedPool.find(it->source); pooled != FTypedPool.end())
                pooled->removeOne(root);
        FTyped.erase(it);
    }
    for (TvdxComponent *child : root->Objects().List())
        forgetTyped(child, depth + 1);
}

void TvdxPreviewPages::clearTypedRecords(TvdXMLItem *item, int depth)
{
    if (!item || depth > vdxMaxNesting + 4)
        return;
    item->SetDataPtr(nullptr);
    for (int i = 0; i < item->Count(); ++i)
        clearTypedRecords(item->Items(i), depth + 1);
}

void TvdxPreviewPages::dropTypedSpare()
{
    if (!FTypedSpare)
        return;
    forgetTyped(FTypedSpare->page);
    delete FTypedSpare->page;
    FTypedSpare.reset();
}

TvdXMLItem *TvdxPreviewPages::addRecordItem(TvdXMLItem *parent)
{
    if (!FSpareItems || FSpareItems->Count() == 0)
        return parent->Add();
    TvdXMLItem *item = FSpareItems->Items(FSpareItems->Count() - 1);
    parent->AddItem(item);
    return item;
}

void TvdxPreviewPages::spareRecordItems(TvdXMLItem *item, int depth)
{
    // Only while typed records are written: their items are never unloaded.
    constexpr int kMostSpares = 1024;
    if (!FTypedRecords || depth > vdxMaxNesting + 4)
        return;
    if (!FSpareItems)
        FSpareItems = std::make_unique<TvdXMLItem>();
    recordsTaken();
    // From the last one: each leaves the end of its parent's list.
    for (int i = item->Count() - 1; i >= 0; --i) {
        TvdXMLItem *rec = item->Items(i);
        spareRecordItems(rec, depth + 1);
        // One still holding something goes with its parent.
        if (rec->Count() > 0 || rec->Data() || !rec->Loaded() || rec->Unloadable() || rec->Modified() ||
            rec->Offset() != 0 || FSpareItems->Count() >= kMostSpares)
            continue;
        rec->SetName(QString());
        rec->SetText(QString());
        rec->SetValue(QString());
        FSpareItems->AddItem(rec);
    }
}

void TvdxPreviewPages::dropTyped()
{
    FTypedRecords = false;
    FSpareItems.reset();
    FWriteWatch.reset();
    FWatched.clear();
    FTypedBuilt.reset();
    dropTypedSpare();
    FTypedRecordSpares.clear();
    FComparedValues.clear();
    if (FTypedRecordSet.isEmpty() && FTyped.isEmpty())
        return;
    // Records left (a stopped run) no longer carry values.
    if (FXMLDoc)
        clearTypedRecords(FXMLDoc->Root(), 0);
    qDeleteAll(FTypedRecordSet);
    FTypedRecordSet.clear();
    // Objects in pages go with their pages, pooled ones with the pooled
    // object they are below; the others are freed here.
    QList<TvdxComponent *> roots;
    for (auto it = FTyped.cbegin(); it != FTyped.cend(); ++it)
        if (!it.key()->Parent())
            roots.append(it.key());
    FTyped.clear();
    FTypedPool.clear();
    qDeleteAll(roots);
}
