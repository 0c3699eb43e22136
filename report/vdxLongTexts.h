// Long memo texts held out of a tree of report objects while it is written to
// be read back (a copy of an object, the template's snapshot over a run): the
// writing skips them, and the objects read back take the very lines, shared.
// A fixed text may be huge: written, it is escaped, held once more, and read
// and unescaped again.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class TvdxComponent;
class TvdxCustomMemoView;
struct QMetaObject;

class TvdxLongTexts {
public:
    // Takes the long texts out of Root and, with Below, of every object under it.
    TvdxLongTexts(TvdxComponent *root, bool below);
    // Puts back what PutBack has not.
    ~TvdxLongTexts();
    TvdxLongTexts(const TvdxLongTexts &) = delete;
    TvdxLongTexts &operator=(const TvdxLongTexts &) = delete;

    // Puts the texts back into the objects they were taken from.
    void PutBack();
    // Gives the texts to the tree read back from what was written meanwhile:
    // to the object at the same place, of the same class and (below the root)
    // name, else to the one of that class and name anywhere in it.
    void GiveTo(TvdxComponent *root) const;
    bool IsEmpty() const { return m_taken.isEmpty(); }

    // Whether a memo's text is one these take: long, and its lines read back
    // as they are (no line holds a break, the last is not empty).
    static bool Takes(const TvdxCustomMemoView *memo);
    // Whether writing Memo's text and reading it back gives its lines again.
    static bool LinesReadBack(const QStringList &lines);

private:
    struct Taken {
        int place = 0;
        QPointer<TvdxCustomMemoView> memo;
        const QMetaObject *meta = nullptr;
        QString name;
        QStringList lines;
    };
    QList<Taken> m_taken;
    bool m_below = false;
    bool m_back = false;
};
