// A print system held in memory: queues with their media, trays, defaults,
// the files submitted to them and raw jobs whose every step can be made to fail.
#pragma once
#include "platform/PrinterBackend.h"
#include <QMap>

namespace vdtest {

struct FakeQueue {
    PrinterDefaults defaults;
    QList<PrinterMedia> media;
    QList<PrinterSource> sources;
    QStringList sides;
    QList<PrinterResolution> resolutions;
    QList<int> qualities;
    bool readable = true;
};

struct FakeSubmission {
    QString printer, title, mimeType;
    QByteArray bytes;
    QMap<QString, QString> options;
};

struct FakeRawJob {
    QString printer, title;
    QByteArray bytes;
    bool finished = false;
    bool cancelled = false;
};

class FakePrinterBackend : public PrinterBackend {
public:
    QMap<QString, FakeQueue> queues;
    QStringList order;          // enumeration order (defaults to the map's)
    QString defaultPrinter;
    QList<FakeSubmission> submitted;
    QList<FakeRawJob> rawJobs;
    // Raw step that fails: 0 open .. 4 finish; -1 none. partialWrite takes
    // only that many bytes at step 3.
    int failRawStep = -1;
    qint64 partialWrite = -1;
    bool failSubmit = false;
    // The submission (counted from 1 in this back end's life) that is refused; 0 none.
    int failSubmitNumber = 0;
    int submitCount = 0;
    // Jobs withdrawn through CancelJob (ids SubmitFile answered).
    QList<int> cancelledJobs;
    int sinksClosed = 0;
    // What QueueState answers, by queue (unknown: the print system is silent).
    QMap<QString, PrinterQueueState> queueStates;

    FakeQueue &add(const QString &name)
    {
        order << name;
        return queues[name];
    }

    QStringList Printers() override { return order; }
    QString DefaultPrinter() override { return defaultPrinter; }
    bool Defaults(const QString &p, PrinterDefaults &out) override;
    QList<PrinterMedia> Media(const QString &p) override { return queues.value(p).media; }
    QList<PrinterSource> Sources(const QString &p) override { return queues.value(p).sources; }
    QStringList Sides(const QString &p) override { return queues.value(p).sides; }
    QList<PrinterResolution> Resolutions(const QString &p) override { return queues.value(p).resolutions; }
    QList<int> Qualities(const QString &p) override { return queues.value(p).qualities; }
    int SubmitFile(const QString &printer, const QString &title, const QString &path, const QString &mimeType,
                   const QMap<QString, QString> &options, QString *error) override;
    bool CancelJob(const QString &printer, int job) override;
    std::unique_ptr<RawJobSink> CreateRawSink() override;
    PrinterQueueState QueueState(const QString &printer, int) override { return queueStates.value(printer); }
};

// A4 and Letter with 4.23 mm margins, as a typical office queue offers them.
PrinterMedia FakeMedia(const QString &id, int width, int length, int margin = 423);

} // namespace vdtest
