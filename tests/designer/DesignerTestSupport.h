// A designer without a window for the editing tests: it keeps the change
// protocol of the real one (every Modified takes an undo snapshot and clears
// redo), rebuilds its object list on ReloadObjects, records the calls of its
// own copy and paste hooks, and holds a recording clipboard.
#pragma once
#include "core/vdPictureCache.h"
#include "designer/editing/vdxClipboard.h"
#include "designer/editing/vdxClipboardText.h"
#include "designer/editing/vdxUndoBuffer.h"
#include "report/vdxClass_bases.h"
#include "report/vdxClass_engine.h"
#include "report/vdxClass_page.h"
#include "report/vdxClass_picture.h"
#include "report/vdxClass_report.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>
#include <QSet>
#include <QStringList>

// A report whose next save or load fails, the way a full disk or a broken
// object would make it.
class FaultyUndoReport : public TvdxReport {
public:
    bool FailSave = false;
    bool FailLoad = false;
    void SaveToStream(QIODevice &stream, bool saveChildren = true, bool saveDefaultValues = false,
                      bool useGetAncestor = false) override
    {
        if (FailSave) {
            FailSave = false;
            stream.write("<TvdxReport");
            throw Exception(QStringLiteral("disk full"));
        }
        TvdxReport::SaveToStream(stream, saveChildren, saveDefaultValues, useGetAncestor);
    }
    void LoadFromStream(QIODevice &stream) override
    {
        if (FailLoad) {
            FailLoad = false;
            // Half read: the old tree is gone already.
            Clear();
            throw Exception(QStringLiteral("broken snapshot"));
        }
        TvdxReport::LoadFromStream(stream);
    }
};

class RecordingClipboardText : public IvdxClipboardText {
public:
    bool HasText() const override { return Has; }
    QString Text() const override { return Value; }
    void SetText(const QString &text) override
    {
        Value = text;
        Has = true;
        ++Writes;
    }
    QString Value;
    bool Has = false;
    int Writes = 0;
};

class EditingTestDesigner : public TvdxCustomDesigner {
public:
    explicit EditingTestDesigner(TvdxReport *report, bool previewDesigner = false)
        : TvdxCustomDesigner(nullptr, report, previewDesigner), Clipboard(this, &ClipText)
    {
        Undo.PictureCache = &Cache;
        Clipboard.PictureCache = &Cache;
        Clipboard.ShowErrors = false;
        if (report && report->PagesCount() > 0)
            SetPage(report->Pages(report->PagesCount() > 1 ? 1 : 0));
    }

    TvdxComponent *UndoTarget() const { return IsPreviewDesigner ? static_cast<TvdxComponent *>(Page()) : Report(); }

    void SetModified(bool value) override
    {
        TvdxCustomDesigner::SetModified(value);
        Undo.AddUndo(UndoTarget());
        Undo.ClearRedo();
    }

    // What the window does when a report was opened or created.
    void ReportLoaded()
    {
        Cache.Clear();
        for (TvdxComponent *c : Report()->AllObjects())
            if (auto *p = qobject_cast<TvdxPictureView *>(c))
                p->SetImageIndex(Cache.AddPicture(p->Picture()->Graphic()));
        Undo.ClearUndo();
        SetModified(false);
    }

    bool UndoCommand()
    {
        if (Undo.UndoCount() < 2)
            return false;
        const int pageIndex = pageIndexOf();
        if (IsPreviewDesigner) {
            TvdxPage *fresh = Undo.UndoPage(Page());
            if (fresh) {
                SetPage(fresh);
                ReloadObjects(true);
            }
            return fresh != nullptr;
        }
        Undo.AddRedo(UndoTarget());
        const bool ok = Undo.GetUndo(UndoTarget());
        if (!ok)
            Undo.RemoveLastRedo();
        restorePage(pageIndex);
        return ok;
    }

    bool RedoCommand()
    {
        if (Undo.RedoCount() < 1)
            return false;
        const int pageIndex = pageIndexOf();
        if (IsPreviewDesigner) {
            TvdxPage *fresh = Undo.RedoPage(Page());
            if (fresh) {
                SetPage(fresh);
                ReloadObjects(true);
            }
            return fresh != nullptr;
        }
        const bool ok = Undo.GetRedo(UndoTarget());
        if (ok)
            Undo.AddUndo(UndoTarget());
        restorePage(pageIndex);
        return ok;
    }

    // Save: the snapshot of the unmodified state adds no undo step.
    QByteArray SaveCommand()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        Report()->SaveToStream(out);
        SetModified(false);
        Undo.RemoveLastUndo();
        return out.data();
    }

    void ReloadObjects(bool resetSelection = true) override
    {
        if (resetSelection)
            SelectedObjects()->Clear();
        Objects().clear();
        if (Page())
            for (TvdxComponent *c : Page()->AllObjects())
                Objects().append(c);
        ++Reloads;
    }
    void InternalCopy() override { ++InternalCopies; }
    void InternalPaste() override { ++InternalPastes; }
    bool InternalIsPasteAvailable() override { return InternalPasteAvailable; }

    void Select(std::initializer_list<TvdxComponent *> objects)
    {
        SelectedObjects()->Clear();
        for (TvdxComponent *c : objects)
            SelectedObjects()->Add(c);
    }

    TvdxPictureCache Cache;
    TvdxUndoBuffer Undo;
    RecordingClipboardText ClipText;
    TvdxClipboard Clipboard;
    int Reloads = 0;
    int InternalCopies = 0;
    int InternalPastes = 0;
    bool InternalPasteAvailable = false;

private:
    int pageIndexOf() const
    {
        for (int i = 0; Report() && i < Report()->PagesCount(); ++i)
            if (Report()->Pages(i) == Page())
                return i;
        return -1;
    }
    void restorePage(int index)
    {
        if (index >= 0 && index < Report()->PagesCount())
            SetPage(Report()->Pages(index));
        else
            SetPage(nullptr);
        ReloadObjects(true);
    }
};

// The names of the objects below Root, lower-cased: names compare without case.
inline QStringList lowerCaseNames(TvdxComponent *root)
{
    QStringList names;
    for (TvdxComponent *c : root->AllObjects())
        if (!c->Name().isEmpty())
            names << c->Name().toLower();
    return names;
}

inline bool allDistinct(const QStringList &names)
{
    return QSet<QString>(names.begin(), names.end()).size() == names.size();
}

// The template text of a component, as a save writes it.
inline QByteArray designerTemplateText(TvdxComponent *c)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    c->SaveToStream(out);
    return out.data();
}
