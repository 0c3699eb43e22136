// Undo and redo of the designer: whole snapshots of the design (the report,
// or one prepared page in a preview-page designer) as template text. Pictures
// stay in the designer's picture cache; a snapshot carries only their index.
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class TvdxComponent;
class TvdxPage;
class TvdxPictureCache;

class TvdxUndoBuffer {
public:
    TvdxUndoBuffer() = default;
    ~TvdxUndoBuffer();
    TvdxUndoBuffer(const TvdxUndoBuffer &) = delete;
    TvdxUndoBuffer &operator=(const TvdxUndoBuffer &) = delete;

    // Not owned: the designer's own cache, used to give pictures back after a load.
    TvdxPictureCache *PictureCache = nullptr;

    // Appends a snapshot of the component with all its children. A snapshot
    // that cannot be written is not kept: false, and LastError says why.
    bool AddUndo(TvdxComponent *reportComponent);
    bool AddRedo(TvdxComponent *reportComponent);
    // Loads the state before the current one and drops the current one.
    // When the load fails the component gets the current snapshot back, both
    // lists stay as they were, and the answer is false with LastError set.
    bool GetUndo(TvdxComponent *reportComponent);
    // Loads the last redo state and drops it; fails like GetUndo.
    bool GetRedo(TvdxComponent *reportComponent);
    void ClearUndo() { FUndo.clear(); }
    void ClearRedo() { FRedo.clear(); }
    void RemoveLastUndo();
    void RemoveLastRedo();

    // Undo and redo as the designer's commands run them: AddRedo then
    // GetUndo, GetRedo then AddUndo. Where the design and the state it goes
    // back (on) to differ only in values of objects without children that
    // both hold, the live objects take those values and stay, as a load
    // would leave them; otherwise the snapshot is loaded whole, after
    // BeforeReplace, and the objects are new ones (Replaced says which).
    // They fail as GetUndo and GetRedo do, with nothing added then.
    bool Undo(TvdxComponent *reportComponent, const std::function<void()> &beforeReplace, bool *replaced = nullptr);
    bool Redo(TvdxComponent *reportComponent, const std::function<void()> &beforeReplace, bool *replaced = nullptr);

    // Preview-page designer: the page is replaced by a new page of its class
    // that holds the earlier (later) state. The old page is freed only once
    // the new one has loaded; on failure it stays, the lists are unchanged
    // and the answer is nullptr with LastError set.
    TvdxPage *UndoPage(TvdxPage *current);
    TvdxPage *RedoPage(TvdxPage *current);

    int UndoCount() const { return int(FUndo.size()); }
    int RedoCount() const { return int(FRedo.size()); }
    // The snapshot text of an entry (0 = the oldest); empty when out of range.
    QByteArray UndoEntry(int index) const;
    QByteArray RedoEntry(int index) const;
    const QString &LastError() const { return FLastError; }

private:
    bool addTo(std::vector<QByteArray> &list, TvdxComponent *component);
    // Loads the snapshot into the component and restores its pictures; on
    // failure puts fallback back (when given) and answers false.
    bool load(const QByteArray &snapshot, const QByteArray *fallback, TvdxComponent *component);
    void restorePictures(TvdxComponent *component);
    enum class Overlay { NotDone, Done, Spoiled };
    // Sets on the live objects of Report (whose state Current is) the values
    // in which Target differs, where the two differ only so (NotDone, with
    // nothing changed, where they do not). With Check every object changed
    // is written again and must give Target's line (Spoiled otherwise).
    Overlay overlay(const QByteArray &current, const QByteArray &target, TvdxComponent *report, bool check);
    TvdxPage *newPageLike(TvdxPage *current);
    void replacePage(TvdxPage *current, TvdxPage *fresh);

    std::vector<QByteArray> FUndo;
    std::vector<QByteArray> FRedo;
    QString FLastError;
};
