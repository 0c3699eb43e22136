#include "designer/editing/vdxUndoBuffer.h"

#include "core/vdPictureCache.h"
#include "platform/Exception.h"
#include "core/vdPersistent.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_options.h"
#include "report/vdxClass_report.h"

#include <QBuffer>

namespace {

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
