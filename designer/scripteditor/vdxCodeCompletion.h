// Code completion of the code editor: the item lists (host names, script
// declarations, add-on names, class members), the background worker that
// compiles a snapshot of the text into intermediate code, and the walk that
// turns that code into items.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class TovScript;
class TovXMLItem;
class TvdxSyntaxMemo;

enum TvdxItemType : quint8 { itVar, itProcedure, itFunction, itProperty, itIndex, itConstant, itConstructor, itType, itEvent };

class TvdxCompletionItem {
public:
    TvdxCompletionItem *Parent = nullptr;
    QString Name;
    QString Typ;
    QString Params;
    TvdxItemType ItemType = itVar;
    int StartVisible = 0;
    int EndVisible = -1;
    // Offered on that (1-based) line.
    bool VisibleOn(int line) const { return StartVisible <= line && (EndVisible >= line || EndVisible == -1); }
};

class TvdxCompletionList {
public:
    TvdxCompletionList();
    ~TvdxCompletionList();
    TvdxCompletionItem *AddConstant(const QString &name, const QString &type, int start = 0, int end = -1,
                                    const QString &parentFunc = QString());
    TvdxCompletionItem *AddVariable(const QString &name, const QString &type, int start = 0, int end = -1,
                                    const QString &parentFunc = QString());
    TvdxCompletionItem *AddClass(const QString &name, const QString &type, int start = 0, int end = -1,
                                 const QString &parentFunc = QString());
    TvdxCompletionItem *AddFunction(const QString &name, const QString &type, const QString &params, int start = 0,
                                    int end = -1, const QString &parentFunc = QString());
    int Count() const;
    TvdxCompletionItem *GetItem(int index) const;
    TvdxCompletionItem *Find(const QString &name) const;
    // Does nothing while Locked.
    void DestroyItems();
    bool Locked = false;

private:
    using Entries = std::vector<std::unique_ptr<TvdxCompletionItem>>;
    TvdxCompletionItem *add(Entries &list, const QString &name, const QString &type, int start, int end,
                            const QString &parentFunc);
    static TvdxCompletionItem *find(const Entries &list, const QString &name);
    Entries m_lists[4]; // constants, variables, functions, classes
};

// "name(params): type" as the popup shows an item.
QString vdxCompletionDisplayText(const TvdxCompletionItem &item);
// The kind word drawn in front of an item.
QString vdxCompletionKindWord(const TvdxCompletionItem &item, const QString &displayText);
// Rebuilds list from the intermediate code's root ("program").
void vdxFillCompletionFromIL(TvdxCompletionList &list, TovXMLItem *root);

// One worker per editor. At the tick the editor hands it a snapshot of its
// text (and of the programs above its own); the worker compiles it with
// private programs and hands the intermediate code back by a queued signal.
// It never waits on the editor, so freeing the editor mid-pass cannot hang.
class TvdxCodeCompletionThread : public QThread {
    Q_OBJECT
public:
    struct Snapshot {
        QStringList lines;
        QString language;
        // Lines of the ancestors of the editor's program, nearest first.
        std::vector<QStringList> parents;
        quint64 generation = 0;
    };
    explicit TvdxCodeCompletionThread(QObject *receiverContext);
    ~TvdxCodeCompletionThread() override;

    // Queues a pass (the newest snapshot wins) and starts the thread on first use.
    void Request(Snapshot snapshot);
    void Terminate();
    int PassesDone() const { return m_passes.load(); }

signals:
    void ilReady(QByteArray il, quint64 generation);

protected:
    void run() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_terminated = false;
    Snapshot m_next;
    std::atomic<int> m_passes{0};
};
