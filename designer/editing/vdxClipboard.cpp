/*
 * Copies the designer's selection to the clipboard as a header line followed by XML elements, and
 * builds objects from such text again. Paste works in two stages: the text is checked, parsed and
 * turned into objects that PastedObjects holds outside the report, and then these get their
 * parents, names and place in the selection. A failure in the first stage goes through fail and
 * frees what was read. Clipboard contents without the header are left to the designer's own
 * InternalPaste.
 */
#include "designer/editing/vdxClipboard.h"

#include "core/vdPersistent.h"
#include "core/vdPictureCache.h"
#include "core/vdXML.h"
#include "core/vdxXMLSerializer.h"
#include "designer/editing/vdxClipboardText.h"
#include "platform/Exception.h"
#include "platform/UiProvider.h"
#include "report/vdxClass_band.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_dialog.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_line.h"
#include "report/vdxClass_memo.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_page_dialog.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "report/vdxClass_shape.h"
#include "report/vdxDMPClass.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <memory>
#include <vector>

namespace vdx_clipboard {

// Elements nest no deeper than a table's cells; anything far deeper is no copy of ours.
constexpr int kMaxNesting = 64;

// Works on the class description, so a class can be judged before an object of it exists. A null
// class inherits nothing.
bool inherits(const QMetaObject *cls, const QMetaObject &base) { return cls && cls->inherits(&base); }

bool isDMPObject(const QMetaObject *cls)
{
    return inherits(cls, TvdxDMPMemoView::staticMetaObject) || inherits(cls, TvdxDMPLineView::staticMetaObject)
           || inherits(cls, TvdxDMPCommand::staticMetaObject);
}

// One-per-page bands: a second one of the kind is not pasted.
bool isSingletonBand(const QMetaObject *cls)
{
    return inherits(cls, TvdxReportTitle::staticMetaObject) || inherits(cls, TvdxReportSummary::staticMetaObject)
           || inherits(cls, TvdxPageHeader::staticMetaObject) || inherits(cls, TvdxPageFooter::staticMetaObject)
           || inherits(cls, TvdxColumnHeader::staticMetaObject) || inherits(cls, TvdxColumnFooter::staticMetaObject);
}

// Checks the tag structure of the element sequence before anything is read:
// every tag closed, every element ended, no deeper than kMaxNesting. Empty
// when sound, else why not.
QString checkElements(const QString &s)
{
    // One counter follows the nesting: an element holding a self-closed one goes to 1, stays there
    // and returns to 0. The limit also bounds the recursion of checkNested, which runs later on
    // the same elements.
    int depth = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (s.at(i) != u'<') {
            ++i;
            continue;
        }
        // A comment is skipped whole, since brackets and quotes inside it are plain text.
        if (s.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype e = s.indexOf(QLatin1String("-->"), i + 4);
            if (e < 0)
                return QStringLiteral("a comment is not closed");
            i = e + 3;
            continue;
        }
        const bool closing = i + 1 < n && s.at(i + 1) == u'/';
        const bool special = i + 1 < n && (s.at(i + 1) == u'?' || s.at(i + 1) == u'!');
        qsizetype j = i + 1;
        // The quote that is open, or null outside a value. A closing bracket inside a quoted value
        // does not end the tag, and a value ends only at the kind of quote that began it.
        QChar quote;
        while (j < n) {
            const QChar c = s.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
            ++j;
        }
        if (j >= n)
            return QStringLiteral("a tag is not closed");
        const bool selfClosed = s.at(j - 1) == u'/';
        // Declarations and processing instructions have no end tag, so they leave the depth alone.
        if (!special) {
            if (closing) {
                // Tested at once, as a later start tag would otherwise bring the count back to 0
                // and hide the stray end tag.
                if (--depth < 0)
                    return QStringLiteral("an end tag has no element");
            } else if (!selfClosed) {
                if (++depth > kMaxNesting)
                    return QStringLiteral("the elements are nested too deeply");
            }
        }
        i = j + 1;
    }
    if (depth != 0)
        return QStringLiteral("an element is not closed");
    return QString();
}

// Text after the header line: lines end at CR, LF or CR LF; the rest is
// joined with CR LF.
QString bodyOf(const QString &text)
{
    // CR LF comes first in the pattern so that it counts as one break. Copy ends its header with
    // LF CR, which counts as two: the header goes, an empty line stays, and the elements follow
    // it.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines.join(QStringLiteral("\r\n"));
}

QString errorText(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

// Decides both how elementOf writes an object and whether Paste reads nested elements into it, so
// the two sides must go on using the same test.
bool isContainer(const TvdxComponent *c)
{
    return c->vdComponentStyle().testFlag(TvdxComponent::csContainer)
           || c->vdComponentStyle().testFlag(TvdxComponent::csObjectsContainer);
}

// Infinite or NaN values are refused before placing. A NaN top would fail each comparison in the
// search for a host band.
bool finiteBounds(TvdxComponent *c)
{
    return std::isfinite(double(c->Left())) && std::isfinite(double(c->Top())) && std::isfinite(double(c->Width()))
           && std::isfinite(double(c->Height()));
}

// A class that may stand anywhere in a pasted tree: a registered report
// object that is neither a page nor a report.
const TvdClassInfo *objectClass(const QString &name)
{
    const TvdClassInfo *info = vdFindClass(name);
    if (!info || !info->isComponent || !inherits(info->meta, TvdxComponent::staticMetaObject))
        return nullptr;
    if (inherits(info->meta, TvdxPage::staticMetaObject) || inherits(info->meta, TvdxReport::staticMetaObject))
        return nullptr;
    return info;
}

// Nested elements of a container: every class known and allowed. Empty when
// sound, else why not.
QString checkNested(const TvdXMLItem *item)
{
    for (int i = 0; i < item->Count(); ++i) {
        const TvdXMLItem *child = item->Items(i);
        // Asked before objectClass, which returns null for unknown and for forbidden classes
        // alike, so that the two cases get different messages.
        if (!vdFindClass(child->Name()))
            return QStringLiteral("Class %1 not found").arg(child->Name());
        if (!objectClass(child->Name()))
            return QStringLiteral("%1 cannot be pasted inside %2").arg(child->Name(), item->Name());
        const QString nested = checkNested(child);
        if (!nested.isEmpty())
            return nested;
    }
    return QString();
}

// Fresh names for pasted objects: the lowest free number of each base name,
// counting on from the last one given. Asking the report anew for every
// object costs a scan of all names each time, which a large paste feels.
class PasteNames {
public:
    void Give(TvdxComponent *obj)
    {
        TvdxNameIndex *index = obj->GetSortedObjects();
        const QString base = obj->BaseName();
        // Without an index, or when the base name plus a digit is no valid identifier, the object
        // finds its own name.
        if (!index || base.isEmpty() || !vdIsValidIdent(base + QLatin1Char('1'))) {
            obj->CreateUniqueName();
            return;
        }
        // Objects still waiting to be pasted are not in the index yet, but the
        // report holds their names too: it is asked where there is one.
        TvdxReport *report = obj->Report();
        // A name counts as free when the object that has it is the one being named. The index is
        // asked only when the report gives no answer.
        auto taken = [&](const QString &name) {
            TvdComponent *found = nullptr;
            if (report && report->vdxFindByName(name, found))
                return found != nullptr && found != obj;
            return index->Contains(name);
        };
        // With Memo1 and Memo2 taken, the first object of base name Memo gets Memo3 and FNext
        // keeps 4, where the search for the next one starts.
        int n = FNext.value(base, 1);
        while (taken(base + QString::number(n)))
            ++n;
        obj->SetName(base + QString::number(n));
        FNext.insert(base, n + 1);
    }

private:
    QHash<QString, int> FNext;
};

// Objects read from the clipboard that no page holds yet; freed unless taken.
struct PastedObjects {
    // Paste sets the pointer to null when it takes an object over, so the destructor deletes just
    // those not yet placed.
    std::vector<std::pair<TvdxComponent *, QString>> items; // object, element name
    ~PastedObjects()
    {
        for (auto &p : items)
            delete p.first;
    }
};

} // namespace vdx_clipboard

using namespace vdx_clipboard;

// Without a text source the system clipboard is used. Only the pointer is kept, so a source passed
// in must live as long as it is used here.
TvdxClipboard::TvdxClipboard(TvdxCustomDesigner *aDesigner, IvdxClipboardText *text)
    : FDesigner(aDesigner), FText(text ? text : &vdxSystemClipboardText())
{
}

bool TvdxClipboard::PageAccepts(const TvdxPage *page, const QMetaObject *cls)
{
    if (!page || !cls || !inherits(cls, TvdxComponent::staticMetaObject))
        return false;
    if (inherits(cls, TvdxPage::staticMetaObject) || inherits(cls, TvdxReport::staticMetaObject))
        return false;
    const bool band = inherits(cls, TvdxBand::staticMetaObject);
    const bool view = inherits(cls, TvdxView::staticMetaObject);
    // Tested before TvdxReportPage, so a page that is both follows this rule. The two are
    // opposites: here a view must be one of the DMP classes, there it must not be.
    if (qobject_cast<const TvdxDMPPage *>(page))
        return band || isDMPObject(cls);
    if (qobject_cast<const TvdxReportPage *>(page))
        return (band || view) && !isDMPObject(cls);
    if (qobject_cast<const TvdxDialogPage *>(page))
        return inherits(cls, TvdxDialogControl::staticMetaObject);
    // A data page takes its components and also line, memo and shape views, except the DMP ones.
    if (qobject_cast<const TvdxDataPage *>(page))
        return inherits(cls, TvdxDialogComponent::staticMetaObject)
               || ((inherits(cls, TvdxCustomLineView::staticMetaObject)
                    || inherits(cls, TvdxCustomMemoView::staticMetaObject)
                    || inherits(cls, TvdxShapeView::staticMetaObject))
                   && !isDMPObject(cls));
    return false;
}

bool TvdxClipboard::holdsObjects() const
{
    return FText->HasText() && FText->Text().startsWith(QLatin1String(Header));
}

bool TvdxClipboard::PasteAvailable() const
{
    if (holdsObjects())
        return true;
    return FDesigner && FDesigner->InternalIsPasteAvailable();
}

QString TvdxClipboard::elementOf(TvdxComponent *obj, long double minLeft, long double minTop)
{
    TvdxXMLSerializer ser;
    ser.SetOwner(obj->Report());
    // A container is written by the serializer as one element with its contents. Its name is
    // removed, so Paste gives it a fresh one.
    if (isContainer(obj)) {
        TvdXMLItem item;
        ser.WriteRootComponent(obj, true, &item);
        item.DeleteProp(QStringLiteral("Name"));
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        {
            TvdXMLWriter writer(buf);
            writer.SetAutoIndent(false);
            writer.WriteRootItem(&item);
        }
        return QString::fromUtf8(buf.data()).trimmed();
    }
    QString attrs;
    auto *picture = qobject_cast<TvdxPictureView *>(obj);
    if (picture) {
        // The element carries the picture's index in the cache instead of the picture, and Paste
        // fetches the picture by that index. The flags belong to the object itself and are put
        // back on both ways out; left switched, they would still apply the next time it is
        // written.
        picture->SetIsPictureStored(false);
        picture->SetIsImageIndexStored(true);
    }
    try {
        attrs = ser.ObjToXML(obj);
    } catch (...) {
        if (picture) {
            picture->SetIsPictureStored(true);
            picture->SetIsImageIndexStored(false);
        }
        throw;
    }
    if (picture) {
        picture->SetIsPictureStored(true);
        picture->SetIsImageIndexStored(false);
    }
    // The position is the one relative to the selection's corner, whatever the parent.
    TvdXMLItem item;
    // The attributes are loaded into an item so that single ones can be replaced. Name is taken
    // out because it is written separately at the front of the element.
    item.SetText(attrs.trimmed());
    item.DeleteProp(QStringLiteral("Name"));
    // With the selection's corner at (40, 20), an object at (55, 30) on the page is written with
    // Left 15 and Top 10.
    item.SetPropAsFloat(QStringLiteral("Left"), double(obj->AbsLeft() - minLeft));
    item.SetPropAsFloat(QStringLiteral("Top"), double(obj->AbsTop() - minTop));
    if (picture)
        item.SetPropAsInteger(QStringLiteral("ImageIndex"), picture->ImageIndex());
    return QLatin1Char('<') + obj->ClassName() + QStringLiteral(" Name=\"") + EscapeXMLAttr(obj->Name())
           + QStringLiteral("\" ") + item.Text() + QStringLiteral("/>");
}

// Appends the object and then its children as separate elements, one after another and not nested.
// Paste needs the band ahead of its objects, because it looks for a host among the bands already
// placed.
void TvdxClipboard::writeObject(TvdxComponent *obj, QString &out, long double minLeft, long double minTop)
{
    out += elementOf(obj, minLeft, minTop);
    if (!qobject_cast<TvdxBand *>(obj) && !obj->IsAcceptControls())
        return;
    const QList<TvdxComponent *> children = obj->Objects().List();
    // One selected child is enough to leave out the children here, as Copy writes the selected
    // ones itself. A band selected alone brings all its objects; a band selected with one of its
    // three memos brings that memo only.
    for (TvdxComponent *c : children)
        if (FDesigner->SelectedObjects()->IndexOf(c) >= 0)
            return;
    for (TvdxComponent *c : children)
        writeObject(c, out, minLeft, minTop);
}

void TvdxClipboard::Copy()
{
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    // Contained objects, judged by the first one selected, are copied by the designer in its own
    // way.
    if (sel->Count() > 0 && sel->Items(0)->vdComponentStyle().testFlag(TvdxComponent::csContained)) {
        FDesigner->InternalCopy();
        return;
    }
    QString text = QLatin1String(Header) + QStringLiteral("\n\r");
    long double minLeft = 100000, minTop = 100000;
    // Absolute positions are compared, since the selected objects may have different parents.
    for (int i = 0; i < sel->Count(); ++i) {
        minLeft = std::min(minLeft, sel->Items(i)->AbsLeft());
        minTop = std::min(minTop, sel->Items(i)->AbsTop());
    }
    if (TvdxPage *page = FDesigner->Page()) {
        // Walks the page and not the selection, so the order of the elements does not depend on
        // the order of selecting.
        const QList<TvdxComponent *> all = page->AllObjects();
        for (TvdxComponent *c : all)
            if (sel->IndexOf(c) >= 0 && !c->vdComponentStyle().testFlag(TvdxComponent::csContained))
                writeObject(c, text, minLeft, minTop);
    }
    FText->SetText(text);
    // The text is remembered with its corner so that CopiedPlace can tell whether the clipboard
    // still holds this very copy; after any other text the corner no longer applies.
    FCopiedText = text;
    FCopiedPlace = QPointF(double(minLeft), double(minTop));
}

bool TvdxClipboard::CopiedPlace(QPointF &topLeft) const
{
    if (FCopiedText.isEmpty() || FText->Text() != FCopiedText)
        return false;
    topLeft = FCopiedPlace;
    return true;
}

// The message is kept whether or not it is shown, so a caller with ShowErrors off can still get at
// the reason.
void TvdxClipboard::fail(const QString &message)
{
    FLastError = QStringLiteral("Nothing was pasted: %1").arg(message);
    if (ShowErrors)
        vdUiProvider().MessageDlg(FLastError, TvdMsgDlgType::Error, mbOK);
}

// Returns true when the clipboard held a text with the header, even if nothing could be pasted,
// and false when the work was left to the designer. FLastError tells how it went.
bool TvdxClipboard::Paste()
{
    FLastError.clear();
    if (!holdsObjects()) {
        FDesigner->InternalPaste();
        FDesigner->ReloadObjects(false);
        return false;
    }
    TvdxReport *report = FDesigner->Report();
    TvdxPage *page = FDesigner->Page();
    if (!report || !page) {
        fail(QStringLiteral("no page is shown"));
        return true;
    }

    // Everything is read and checked before the page changes: a text that
    // cannot be read whole leaves the design as it was.
    const QString body = bodyOf(FText->Text());
    const QString structure = checkElements(body);
    if (!structure.isEmpty()) {
        fail(QStringLiteral("the clipboard text is not well formed (%1)").arg(structure));
        return true;
    }
    QByteArray bytes = body.toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    std::vector<std::unique_ptr<TvdXMLItem>> elements;
    try {
        TvdXMLReader reader(stream);
        while (reader.Position() < reader.Size()) {
            auto item = std::make_unique<TvdXMLItem>();
            reader.ReadRootItem(item.get());
            // An item without a name means that no further element follows, for instance when only
            // blanks are left.
            if (item->Name().isEmpty())
                break;
            elements.push_back(std::move(item));
        }
    } catch (const std::exception &e) {
        fail(QStringLiteral("the clipboard text is not well formed (%1)").arg(errorText(e)));
        return true;
    }

    // From here on, each early return frees the objects read so far.
    PastedObjects read;
    int dropped = 0;
    for (const auto &item : elements) {
        const TvdClassInfo *info = vdFindClass(item->Name());
        // An unknown class stops the whole paste, while a known one that does not fit this page is
        // only counted and passed over.
        if (!info) {
            fail(QStringLiteral("Class %1 not found").arg(item->Name()));
            return true;
        }
        // Pages, reports, other classes and what this kind of page does not hold are left out.
        if (!objectClass(item->Name()) || !PageAccepts(page, info->meta)) {
            ++dropped;
            continue;
        }
        const QString nested = checkNested(item.get());
        if (!nested.isEmpty()) {
            fail(nested);
            return true;
        }
        // The name is taken out before the object is made and tried again at placing, when it is
        // known whether it is still free.
        const QString name = item->GetProp(QStringLiteral("Name"));
        item->DeleteProp(QStringLiteral("Name"));
        TvdxXMLSerializer ser;
        TvdxComponent *obj = nullptr;
        // An object the serializer made before it failed hangs under the report.
        const QList<TvdxComponent *> reportChildren = report->Objects().List();
        try {
            obj = qobject_cast<TvdxComponent *>(ser.ReadComponentStr(report, item->Name() + QLatin1Char(' ') + item->Text()));
            if (!obj)
                continue;
            // Held outside the report until everything has been read.
            obj->SetParent(nullptr);
            read.items.emplace_back(obj, name);
            // The first reading covers the element's own attributes; a container then gets its
            // nested elements in a second one. The errors of both are gathered in ser, so one
            // check below covers them.
            if (item->Count() > 0 && isContainer(obj)) {
                TvdxXMLSerializer children;
                children.IgnoreName = true;
                children.SetOwner(report);
                children.ReadRootComponent(obj, item.get());
                for (const QString &e : children.Errors())
                    ser.AddError(e);
            }
        } catch (const std::exception &e) {
            // Deletes what has appeared under the report since the list was taken. An object
            // already moved out of the report is not in this list and is freed by read.
            const QList<TvdxComponent *> now = report->Objects().List();
            for (TvdxComponent *c : now)
                if (!reportChildren.contains(c))
                    delete c;
            fail(QStringLiteral("%1: %2").arg(item->Name(), errorText(e)));
            return true;
        }
        if (!ser.Errors().isEmpty()) {
            fail(ser.Errors().join(QStringLiteral("; ")));
            return true;
        }
        if (!finiteBounds(obj)) {
            fail(QStringLiteral("%1 has no valid position or size").arg(item->Name()));
            return true;
        }
        const QList<TvdxComponent *> inner = obj->AllObjects();
        for (TvdxComponent *c : inner)
            if (!finiteBounds(c)) {
                fail(QStringLiteral("%1 has no valid position or size").arg(c->ClassName()));
                return true;
            }
    }

    // Placing cannot fail any more.
    TvdxSelectedObjectsList *sel = FDesigner->SelectedObjects();
    sel->Clear();
    QList<TvdxBand *> pastedBands;
    PasteNames names;
    const bool preview = FDesigner->IsPreviewDesigner;
    for (auto &entry : read.items) {
        TvdxComponent *obj = entry.first;
        // Ownership passes on before anything else happens, so the delete below for a surplus band
        // cannot be repeated by the destructor of read.
        entry.first = nullptr;
        const QMetaObject *cls = obj->metaObject();
        if (isSingletonBand(cls)) {
            bool taken = false;
            // Bands placed earlier in this loop are on the page by now, so the second of two
            // report titles in one text is dropped as well.
            for (TvdxComponent *c : page->Objects().List())
                if (c->metaObject() == cls || inherits(c->metaObject(), *cls)) {
                    taken = true;
                    break;
                }
            if (taken) {
                delete obj;
                ++dropped;
                continue;
            }
        }
        if (auto *picture = qobject_cast<TvdxPictureView *>(obj))
            if (PictureCache && picture->ImageIndex() > 0) {
                try {
                    PictureCache->GetPicture(*picture->Picture(), picture->ImageIndex());
                } catch (const std::exception &) {
                    // A picture the cache no longer has leaves the object empty.
                }
            }
        if (auto *band = qobject_cast<TvdxBand *>(obj)) {
            obj->SetParent(page);
            pastedBands.append(band);
        } else {
            TvdxBand *host = nullptr;
            // The bands just pasted are searched from the last to the first, so where two overlap
            // the later one wins. A band at 100 with a height of 50 takes an object at 120 but not
            // one at 150.
            for (qsizetype i = pastedBands.size() - 1; i >= 0; --i) {
                TvdxBand *b = pastedBands.at(i);
                if (b->Top() <= obj->Top() && obj->Top() < b->Top() + b->Height()) {
                    host = b;
                    break;
                }
            }
            if (host) {
                obj->SetParent(host);
                // The top was measured from the same corner as the band's and is now counted from
                // the band: 120 in a band at 100 becomes 20.
                obj->SetTop(obj->Top() - host->Top());
            } else {
                obj->SetParent(page);
            }
        }
        const QString &name = entry.second;
        TvdComponent *other = nullptr;
        // The copied name is kept if nobody has it, as after the object it came from was deleted.
        // In the preview designer the report itself is searched instead of its name index.
        if (!name.isEmpty())
            other = preview ? report->FindObject(name) : report->GetSortedObjects()->Find(name);
        bool named = false;
        if (!name.isEmpty() && !other) {
            try {
                obj->SetName(name);
                named = true;
            } catch (const std::exception &) {
                // Not a valid name: a fresh one follows.
            }
        }
        if (!named)
            names.Give(obj);
        const QList<TvdxComponent *> inner = obj->AllObjects();
        // Nested objects that still have no name get theirs here, after the parent is placed and
        // named.
        for (TvdxComponent *c : inner)
            if (c->Name().isEmpty())
                names.Give(c);
        // The group number that came with the copy is cleared, so the object arrives ungrouped.
        obj->SetGroupIndex(0);
        FDesigner->Objects().append(obj);
        // Objects inside a pasted band are left out of the selection, which holds just what sits
        // directly on the page.
        if (obj->Parent() == page)
            sel->Add(obj);
        // Called once parent, position and name are settled.
        obj->OnPaste();
    }
    // If nothing landed directly on the page, the page itself is selected, so the selection does
    // not end up empty.
    if (sel->Count() == 0)
        sel->Add(page);
    // Said, not shown: leaving out what a page cannot hold is the normal case.
    if (dropped > 0)
        FLastError = QStringLiteral("%1 of the copied objects cannot be placed on this page").arg(dropped);
    FDesigner->ReloadObjects(false);
    return true;
}
