#include "designer/editing/vdxUndoBuffer.h"

#include "core/vdPictureCache.h"
#include "platform/Exception.h"
#include "core/vdPersistent.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include "core/vdxXMLSerializer.h"
#include "report/vdxClass_view.h"
#include "report/vdxSnapshotLines.h"

#include <QBuffer>
#include <QHash>
#include <cstring>

namespace {

// A snapshot's lines without their line ends (the writer ends each element
// of a tree on a line of its own).
QList<QByteArrayView> snapshotLines(const QByteArray &text)
{
    QList<QByteArrayView> lines;
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        lines.append(QByteArrayView(p, (stop > p && stop[-1] == '\r' ? stop - 1 : stop) - p));
        p = nl ? nl + 1 : end;
    }
    return lines;
}

// A line that holds one element without children, as the writer puts it:
// indented two blanks a level, the class, then name="value" pairs (a value
// holds no quote: the writer escapes them), Name first.
struct LeafLine {
    int depth = 0;
    QByteArrayView cls;
    QByteArrayView name;
    // Each attribute's name and its whole pair.
    QList<std::pair<QByteArrayView, QByteArrayView>> attributes;
};

bool readLeafLine(QByteArrayView line, LeafLine &leaf)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i % 2 != 0 || line.size() - i < 4 || line[i] != '<' || !line.endsWith("/>"))
        return false;
    leaf.depth = int(i / 2);
    const qsizetype end = line.size() - 2;
    qsizetype p = i + 1;
    while (p < end && line[p] != ' ')
        ++p;
    leaf.cls = line.sliced(i + 1, p - (i + 1));
    if (leaf.cls.isEmpty() || leaf.cls.front() == '/' || leaf.cls.front() == '?' || leaf.cls.front() == '!')
        return false;
    leaf.attributes.clear();
    while (p < end) {
        if (line[p] != ' ')
            return false;
        const qsizetype n = ++p;
        while (p < end && line[p] != '=' && line[p] != '"' && line[p] != ' ')
            ++p;
        if (p == n || end - p < 3 || line[p] != '=' || line[p + 1] != '"')
            return false;
        const char *close = static_cast<const char *>(std::memchr(line.data() + p + 2, '"', size_t(end - (p + 2))));
        if (!close)
            return false;
        const qsizetype after = close - line.data() + 1;
        leaf.attributes.append({line.sliced(n, p - n), line.sliced(n, after - n)});
        p = after;
    }
    if (leaf.attributes.isEmpty() || leaf.attributes.front().first != "Name")
        return false;
    const QByteArrayView pair = leaf.attributes.front().second;
    leaf.name = pair.sliced(6, pair.size() - 7);
    return true;
}

// The levels between a component and the root of its tree (none when the
// root is not above it).
int depthBelow(TvdxComponent *c, TvdxComponent *root)
{
    int depth = 0;
    for (; c && c != root; c = c->Parent())
        ++depth;
    return c == root ? depth : -1;
}

// While a snapshot is written, pictures are written as their cache index.
class UndoPictureFlags {
public:
    explicit UndoPictureFlags(TvdxComponent *component)
    {
        const QList<TvdxComponent *> all = component->AllObjects();
        for (TvdxComponent *c : all)
            if (auto *p = qobject_cast<TvdxPictureView *>(c)) {
                p->SetIsPictureStored(false);
                p->SetIsImageIndexStored(true);
                FViews.append(p);
            }
    }
    ~UndoPictureFlags()
    {
        for (const QPointer<TvdxPictureView> &p : FViews)
            if (p) {
                p->SetIsPictureStored(true);
                p->SetIsImageIndexStored(false);
            }
    }
    UndoPictureFlags(const UndoPictureFlags &) = delete;
    UndoPictureFlags &operator=(const UndoPictureFlags &) = delete;

private:
    QList<QPointer<TvdxPictureView>> FViews;
};

QString undoErrorText(const std::exception &e)
{
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

} // namespace

TvdxUndoBuffer::~TvdxUndoBuffer() = default;

bool TvdxUndoBuffer::addTo(std::vector<QByteArray> &list, TvdxComponent *component)
{
    FLastError.clear();
    if (!component) {
        FLastError = QStringLiteral("Nothing to take a snapshot of");
        return false;
    }
    QBuffer buf;
    // An edit changes a snapshot's size little: the last one's size and a
    // margin spare the buffer its regrowth from nothing.
    if (const auto &last = !list.empty() ? list : FUndo; !last.empty())
        buf.buffer().reserve(last.back().size() + last.back().size() / 8 + 256);
    buf.open(QIODevice::WriteOnly);
    try {
        UndoPictureFlags flags(component);
        component->SaveToStream(buf, true, false, false);
    } catch (const std::exception &e) {
        FLastError = QStringLiteral("The snapshot could not be written: %1").arg(undoErrorText(e));
        return false;
    }
    list.push_back(buf.buffer());
    return true;
}

bool TvdxUndoBuffer::AddUndo(TvdxComponent *reportComponent) { return addTo(FUndo, reportComponent); }

bool TvdxUndoBuffer::AddRedo(TvdxComponent *reportComponent) { return addTo(FRedo, reportComponent); }

void TvdxUndoBuffer::restorePictures(TvdxComponent *component)
{
    if (!PictureCache)
        return;
    const QList<TvdxComponent *> all = component->AllObjects();
    for (TvdxComponent *c : all)
        if (auto *p = qobject_cast<TvdxPictureView *>(c))
            if (p->ImageIndex() > 0)
                PictureCache->GetPicture(*p->Picture(), p->ImageIndex());
}

bool TvdxUndoBuffer::load(const QByteArray &snapshot, const QByteArray *fallback, TvdxComponent *component)
{
    auto *report = qobject_cast<TvdxReport *>(component);
    auto loadOne = [&](const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        if (report)
            report->SetReloading(true);
        struct ResetReloading {
            TvdxReport *r;
            ~ResetReloading()
            {
                if (r)
                    r->SetReloading(false);
            }
        } reset{report};
        component->LoadFromStream(buf);
        // The snapshot's engine options are the design's, not running ones.
        if (report)
            if (const auto read = report->TakeTemplateEngineOptions())
                report->EngineOptions()->Assign(read.get());
        restorePictures(component);
    };
    try {
        loadOne(snapshot);
        return true;
    } catch (const std::exception &e) {
        FLastError = undoErrorText(e);
    }
    // The failed load may have left the design half read: put the state the
    // user last saw back.
    if (fallback) {
        try {
            loadOne(*fallback);
            FLastError = QStringLiteral("%1; the last state was restored").arg(FLastError);
        } catch (const std::exception &e) {
            FLastError = QStringLiteral("%1; the last state could not be restored: %2").arg(FLastError, undoErrorText(e));
        }
    }
    return false;
}

bool TvdxUndoBuffer::GetUndo(TvdxComponent *reportComponent)
{
    FLastError.clear();
    if (FUndo.size() < 2 || !reportComponent) {
        FLastError = QStringLiteral("Nothing to undo");
        return false;
    }
    if (!load(FUndo[FUndo.size() - 2], &FUndo.back(), reportComponent)) {
        FLastError = QStringLiteral("Undo failed: %1").arg(FLastError);
        return false;
    }
    FUndo.pop_back();
    return true;
}

bool TvdxUndoBuffer::GetRedo(TvdxComponent *reportComponent)
{
    FLastError.clear();
    if (FRedo.empty() || !reportComponent) {
        FLastError = QStringLiteral("Nothing to redo");
        return false;
    }
    const QByteArray *current = FUndo.empty() ? nullptr : &FUndo.back();
    if (!load(FRedo.back(), current, reportComponent)) {
        FLastError = QStringLiteral("Redo failed: %1").arg(FLastError);
        return false;
    }
    FRedo.pop_back();
    return true;
}

void TvdxUndoBuffer::RemoveLastUndo()
{
    if (!FUndo.empty())
        FUndo.pop_back();
}

QByteArray TvdxUndoBuffer::UndoEntry(int index) const
{
    return index >= 0 && index < UndoCount() ? FUndo[size_t(index)] : QByteArray();
}

QByteArray TvdxUndoBuffer::RedoEntry(int index) const
{
    return index >= 0 && index < RedoCount() ? FRedo[size_t(index)] : QByteArray();
}

void TvdxUndoBuffer::RemoveLastRedo()
{
    if (!FRedo.empty())
        FRedo.pop_back();
}

TvdxUndoBuffer::Overlay TvdxUndoBuffer::overlay(const QByteArray &current, const QByteArray &target,
                                                 TvdxComponent *root, bool check)
{
    auto *report = qobject_cast<TvdxReport *>(root);
    // Reports that load in ways of their own (compressed, kept aside while
    // they run, read for their description only, inherited) load whole.
    if (!report || report->IsReportActionRunning() || report->ReportOptions()->Info()
        || !report->ParentReport().isEmpty() || !current.startsWith("<?xml") || !target.startsWith("<?xml"))
        return Overlay::NotDone;
    const QList<QByteArrayView> from = snapshotLines(current);
    const QList<QByteArrayView> to = snapshotLines(target);
    if (from.size() != to.size())
        return Overlay::NotDone;
    // Every line that differs must be one view without children in both,
    // under the same name, with the same attributes in the same order: the
    // tree, every other object and the report itself are as they are.
    struct Change {
        TvdxComponent *c;
        int depth;
        qsizetype line;
        QString attributes;
    };
    std::vector<Change> changes;
    // The objects by name, made when a line first differs; a name two
    // objects share names none of them.
    QHash<QString, TvdxComponent *> byName;
    bool named = false;
    LeafLine a, b;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (from[i] == to[i])
            continue;
        if (!readLeafLine(from[i], a) || !readLeafLine(to[i], b) || a.depth != b.depth || a.depth < 2 ||
            a.cls != b.cls || a.name != b.name || a.attributes.size() != b.attributes.size() || a.name.isEmpty() ||
            a.name.contains('&'))
            return Overlay::NotDone;
        QByteArray changed;
        for (qsizetype k = 0; k < a.attributes.size(); ++k) {
            if (a.attributes[k].first != b.attributes[k].first)
                return Overlay::NotDone;
            // The loader's marker of a part read later has meanings of its own.
            if (b.attributes[k].first == "ld")
                return Overlay::NotDone;
            if (a.attributes[k].second != b.attributes[k].second) {
                if (!changed.isEmpty())
                    changed += ' ';
                changed += b.attributes[k].second;
            }
        }
        if (!named) {
            named = true;
            const QList<TvdxComponent *> all = report->GetAllObjects();
            byName.reserve(all.size());
            for (TvdxComponent *c : all) {
                auto it = byName.find(c->Name());
                if (it == byName.end())
                    byName.insert(c->Name(), c);
                else
                    it.value() = nullptr;
            }
        }
        auto *view = qobject_cast<TvdxView *>(byName.value(QString::fromUtf8(a.name)));
        if (!view || qobject_cast<TvdxPictureView *>(view) || view->IsAncestor() || view->Objects().Count() > 0 ||
            QByteArrayView(view->metaObject()->className()) != a.cls || depthBelow(view, report) != a.depth)
            return Overlay::NotDone;
        changes.push_back({view, a.depth, i, QString::fromUtf8(changed)});
    }
    // As a load reads them: the report loading, each object loading and not
    // yet designed, then told it was loaded.
    report->ClearErrors();
    TvdxXMLSerializer ser;
    ser.HandleNestedProperties = true;
    ser.SetOwner(report);
    std::vector<bool> designing;
    designing.reserve(changes.size());
    report->SetState(TvdComponent::csLoading);
    for (const Change &ch : changes) {
        designing.push_back(ch.c->IsDesigning());
        ch.c->SetIsDesigning(false);
        ch.c->SetState(TvdComponent::csLoading);
    }
    for (const Change &ch : changes)
        try {
            ser.XMLToObj(ch.attributes, ch.c);
        } catch (const Exception &e) {
            ser.AddError(e.message());
        }
    report->SetState(TvdComponent::csLoading, false);
    for (size_t k = 0; k < changes.size(); ++k) {
        TvdxComponent *c = changes[k].c;
        c->SetState(TvdComponent::csLoading, false);
        try {
            c->Loaded();
        } catch (const Exception &e) {
            ser.AddError(e.message());
        }
        c->SetIsDesigning(designing[k]);
    }
    // References set by name would have been set with the whole tree read.
    if (!ser.Errors().isEmpty() || !ser.Fixups().isEmpty())
        return Overlay::Spoiled;
    if (check && !changes.empty()) {
        QList<std::pair<TvdxComponent *, int>> written;
        written.reserve(qsizetype(changes.size()));
        for (const Change &ch : changes)
            written.append({ch.c, ch.depth});
        const QByteArray text = vdxSnapshotElements(report, written);
        const QList<QByteArrayView> lines = snapshotLines(text);
        if (lines.size() != qsizetype(changes.size()))
            return Overlay::Spoiled;
        for (size_t k = 0; k < changes.size(); ++k)
            if (lines[qsizetype(k)] != to[changes[k].line])
                return Overlay::Spoiled;
    }
    restorePictures(report);
    return Overlay::Done;
}

bool TvdxUndoBuffer::Undo(TvdxComponent *reportComponent, const std::function<void()> &beforeReplace, bool *replaced)
{
    if (replaced)
        *replaced = false;
    FLastError.clear();
    if (FUndo.size() < 2 || !reportComponent) {
        FLastError = QStringLiteral("Nothing to undo");
        return false;
    }
    if (!AddRedo(reportComponent))
        return false;
    // The redo snapshot just written is the design as it is.
    Overlay laid = Overlay::NotDone;
    try {
        laid = overlay(FRedo.back(), FUndo[FUndo.size() - 2], reportComponent, true);
    } catch (const std::exception &) {
        laid = Overlay::Spoiled;
    }
    if (laid == Overlay::Done) {
        FUndo.pop_back();
        return true;
    }
    if (beforeReplace)
        beforeReplace();
    if (replaced)
        *replaced = true;
    // A design the overlay left half changed comes back from the redo
    // snapshot when the load fails.
    const QByteArray *fallback = laid == Overlay::Spoiled ? &FRedo.back() : &FUndo.back();
    if (!load(FUndo[FUndo.size() - 2], fallback, reportComponent)) {
        FLastError = QStringLiteral("Undo failed: %1").arg(FLastError);
        FRedo.pop_back();
        return false;
    }
    FUndo.pop_back();
    return true;
}

bool TvdxUndoBuffer::Redo(TvdxComponent *reportComponent, const std::function<void()> &beforeReplace, bool *replaced)
{
    if (replaced)
        *replaced = false;
    FLastError.clear();
    if (FRedo.empty() || !reportComponent) {
        FLastError = QStringLiteral("Nothing to redo");
        return false;
    }
    // The last undo snapshot is the design as it is; the undo snapshot
    // taken afterwards tells whether the values laid over it gave the redo
    // state exactly.
    Overlay laid = Overlay::NotDone;
    if (!FUndo.empty())
        try {
            laid = overlay(FUndo.back(), FRedo.back(), reportComponent, false);
        } catch (const std::exception &) {
            laid = Overlay::Spoiled;
        }
    if (laid == Overlay::Done) {
        if (!AddUndo(reportComponent))
            return false;
        if (FUndo.back() == FRedo.back()) {
            FRedo.pop_back();
            return true;
        }
        FUndo.pop_back();
        laid = Overlay::Spoiled;
    }
    if (beforeReplace)
        beforeReplace();
    if (replaced)
        *replaced = true;
    const QByteArray *current = FUndo.empty() ? nullptr : &FUndo.back();
    if (!load(FRedo.back(), current, reportComponent)) {
        FLastError = QStringLiteral("Redo failed: %1").arg(FLastError);
        return false;
    }
    FRedo.pop_back();
    AddUndo(reportComponent);
    return true;
}

TvdxPage *TvdxUndoBuffer::newPageLike(TvdxPage *current)
{
    const TvdClassInfo *info = vdFindClass(QString::fromLatin1(current->metaObject()->className()));
    TvdPersistent *made = info && info->create ? info->create(nullptr) : nullptr;
    auto *page = qobject_cast<TvdxPage *>(made);
    if (!page)
        delete made;
    return page;
}

void TvdxUndoBuffer::replacePage(TvdxPage *current, TvdxPage *fresh)
{
    TvdxComponent *parent = current->Parent();
    const int index = parent ? parent->Objects().IndexOf(current) : -1;
    delete current;
    if (!parent)
        return;
    fresh->SetParent(parent);
    const int at = parent->Objects().IndexOf(fresh);
    if (index >= 0 && at >= 0 && at != index)
        parent->Objects().Move(at, index);
}

TvdxPage *TvdxUndoBuffer::UndoPage(TvdxPage *current)
{
    FLastError.clear();
    if (!current || FUndo.size() < 2) {
        FLastError = QStringLiteral("Nothing to undo");
        return nullptr;
    }
    TvdxPage *fresh = newPageLike(current);
    if (!fresh) {
        FLastError = QStringLiteral("Undo failed: no page of class %1").arg(QString::fromLatin1(current->metaObject()->className()));
        return nullptr;
    }
    if (!AddRedo(current)) {
        delete fresh;
        return nullptr;
    }
    // Loaded without the fallback: on failure the old page is simply kept.
    if (!load(FUndo[FUndo.size() - 2], nullptr, fresh)) {
        FLastError = QStringLiteral("Undo failed: %1; the page was kept").arg(FLastError);
        delete fresh;
        FRedo.pop_back();
        return nullptr;
    }
    FUndo.pop_back();
    replacePage(current, fresh);
    return fresh;
}

TvdxPage *TvdxUndoBuffer::RedoPage(TvdxPage *current)
{
    FLastError.clear();
    if (!current || FRedo.empty()) {
        FLastError = QStringLiteral("Nothing to redo");
        return nullptr;
    }
    TvdxPage *fresh = newPageLike(current);
    if (!fresh) {
        FLastError = QStringLiteral("Redo failed: no page of class %1").arg(QString::fromLatin1(current->metaObject()->className()));
        return nullptr;
    }
    if (!load(FRedo.back(), nullptr, fresh)) {
        FLastError = QStringLiteral("Redo failed: %1; the page was kept").arg(FLastError);
        delete fresh;
        return nullptr;
    }
    if (!AddUndo(fresh)) {
        delete fresh;
        return nullptr;
    }
    FRedo.pop_back();
    replacePage(current, fresh);
    return fresh;
}
