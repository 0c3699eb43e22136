// Writes made to objects from outside their owner's own code (report
// scripts), noted while someone listens. A store that compares an object with
// its template on every row can then compare only what its own engine changes
// plus what was noted, instead of every property.
#pragma once
#include <QHash>

#include <vector>

class QObject;
struct TvdPropInfo;

class TvdxWriteWatch {
public:
    // What was noted of one object since it was last taken.
    struct Marks {
        bool any = false;                       // a method ran on it, or a write not by property
        std::vector<const TvdPropInfo *> props; // published properties written
    };

    TvdxWriteWatch();
    ~TvdxWriteWatch();
    TvdxWriteWatch(const TvdxWriteWatch &) = delete;
    TvdxWriteWatch &operator=(const TvdxWriteWatch &) = delete;

    // Obj's published property Info was written; with no Info anything of
    // Obj may have changed. Costs nothing while no watch exists.
    static void Note(QObject *obj, const TvdPropInfo *info);
    // Code the library does not know (a host program's own script function)
    // ran: any object may have changed.
    static void NoteAnything();

    // Takes the marks of Obj (false when there are none).
    bool Take(const QObject *obj, Marks &out);
    // Whether an object that is not a component (a frame, a font) was
    // written since the watch began: its holder is not known.
    bool HeldObjectWritten() const;
    // Whether NoteAnything was called since the watch began.
    bool AnythingWritten() const;

private:
    void note(QObject *obj, const TvdPropInfo *info, bool component);
    QHash<const QObject *, Marks> m_marks;
    bool m_heldObjectWritten = false;
    bool m_anythingWritten = false;
};
