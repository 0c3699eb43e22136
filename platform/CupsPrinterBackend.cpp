#include "platform/CupsPrinterBackend.h"
#include "platform/Interrupt.h"

#ifdef VD_HAVE_CUPS
#include <QDir>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <iterator>
#include <cups/cups.h>
#include <QRegularExpression>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <memory>
#include <mutex>
#include <sys/socket.h>

namespace {

// libcups is opened the first time the print system is asked: a tool that
// never prints (an SVG drawn to PNG, a report exported to PDF) does not map
// it and the twenty libraries it brings. The soname is the ABI of the header
// compiled against.
#define VD_CUPS_FUNCTIONS(F) \
    F(cupsAddOption) \
    F(cupsCancelJob2) \
    F(cupsCopyDestInfo) \
    F(cupsDoRequest) \
    F(cupsEncryption) \
    F(cupsFindDestDefault) \
    F(cupsFindDestSupported) \
    F(cupsFreeDestInfo) \
    F(cupsFreeDests) \
    F(cupsFreeOptions) \
    F(cupsGetDestMediaByIndex) \
    F(cupsGetDestMediaByName) \
    F(cupsGetDestMediaCount) \
    F(cupsGetDestMediaDefault) \
    F(cupsGetDests2) \
    F(cupsGetNamedDest) \
    F(cupsGetOption) \
    F(cupsGetResponse) \
    F(cupsLastError) \
    F(cupsLastErrorString) \
    F(cupsLocalizeDestMedia) \
    F(cupsLocalizeDestValue) \
    F(cupsPrintFile2) \
    F(cupsSendRequest) \
    F(cupsServer) \
    F(cupsSetServer) \
    F(cupsUser) \
    F(cupsWriteRequestData) \
    F(httpAssembleURIf) \
    F(httpClose) \
    F(httpConnect2) \
    F(httpError) \
    F(httpShutdown) \
    F(ippAddInteger) \
    F(ippAddString) \
    F(ippAddStrings) \
    F(ippDelete) \
    F(ippEnumValue) \
    F(ippErrorString) \
    F(ippFindAttribute) \
    F(ippFirstAttribute) \
    F(ippGetBoolean) \
    F(ippGetCount) \
    F(ippGetInteger) \
    F(ippGetName) \
    F(ippGetResolution) \
    F(ippGetStatusCode) \
    F(ippGetString) \
    F(ippGetValueTag) \
    F(ippNewRequest) \
    F(ippNextAttribute) \
    F(ippPort)

struct CupsLibrary {
#define VD_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    VD_CUPS_FUNCTIONS(VD_CUPS_MEMBER)
#undef VD_CUPS_MEMBER
    QString error; // why it cannot be had; empty when every function is there
};

CupsLibrary loadCupsLibrary()
{
    CupsLibrary lib;
    const std::string soname = "libcups.so." + std::to_string(CUPS_VERSION_MAJOR);
    void *handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        lib.error = QStringLiteral("the print system's library cannot be opened: %1").arg(QString::fromLocal8Bit(dlerror()));
        return lib;
    }
#define VD_CUPS_BIND(name) \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!lib.name && lib.error.isEmpty()) \
        lib.error = QStringLiteral("the print system's library %1 lacks %2").arg(QString::fromStdString(soname), QLatin1String(#name));
    VD_CUPS_FUNCTIONS(VD_CUPS_BIND)
#undef VD_CUPS_BIND
#undef VD_CUPS_FUNCTIONS
    return lib;
}

// The library, whether or not it could be had (see error).
const CupsLibrary &cupsLibrary()
{
    static const CupsLibrary lib = loadCupsLibrary();
    return lib;
}

bool haveCups() { return cupsLibrary().error.isEmpty(); }

// The functions, once haveCups() said they are there.
const CupsLibrary &cups() { return cupsLibrary(); }

QString fromUtf8(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// "Queue/instance" split into the queue and the instance (empty for none).
struct DestName {
    QByteArray queue, instance;
    explicit DestName(const QString &name)
    {
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        queue = (slash < 0 ? name : name.left(slash)).toUtf8();
        if (slash >= 0)
            instance = name.mid(slash + 1).toUtf8();
    }
    const char *instanceOrNull() const { return instance.isEmpty() ? nullptr : instance.constData(); }
};

QString destName(const cups_dest_t &d)
{
    const QString name = fromUtf8(d.name);
    return d.instance ? name + QLatin1Char('/') + fromUtf8(d.instance) : name;
}

// One queue (or instance) looked up for the duration of a question.
class Dest {
public:
    explicit Dest(const QString &name, http_t *http = CUPS_HTTP_DEFAULT) : m_http(http)
    {
        const DestName n(name);
        if (!n.queue.isEmpty() && haveCups())
            m_dest = cups().cupsGetNamedDest(m_http, n.queue.constData(), n.instanceOrNull());
    }
    ~Dest()
    {
        if (m_info)
            cups().cupsFreeDestInfo(m_info);
        if (m_dest)
            cups().cupsFreeDests(1, m_dest);
    }
    Dest(const Dest &) = delete;
    Dest &operator=(const Dest &) = delete;

    cups_dest_t *dest() const { return m_dest; }
    cups_dinfo_t *info()
    {
        if (!m_info && m_dest)
            m_info = cups().cupsCopyDestInfo(m_http, m_dest);
        return m_info;
    }
    // The value the user set for the queue or instance (lpoptions); empty when none.
    QString own(const char *option) const
    {
        return m_dest ? fromUtf8(cups().cupsGetOption(option, m_dest->num_options, m_dest->options)) : QString();
    }

private:
    http_t *m_http;
    cups_dest_t *m_dest = nullptr;
    cups_dinfo_t *m_info = nullptr;
};

// The user's own value of the queue or instance, else the queue's default.
QString defaultValue(Dest &d, const char *option)
{
    const QString own = d.own(option);
    if (!own.isEmpty() || !d.info())
        return own;
    ipp_attribute_t *a = cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), option);
    return a ? fromUtf8(cups().ippGetString(a, 0, nullptr)) : QString();
}

// "600dpi", "300x600dpi", "118dpcm"; false when the text is none of these.
bool parseResolution(const QString &text, int &x, int &y)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:x(\\d+))?(dpi|dpcm)$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    x = m.captured(1).toInt();
    y = m.captured(2).isEmpty() ? x : m.captured(2).toInt();
    if (m.captured(3) == QLatin1String("dpcm")) {
        x = int(x * 2.54 + 0.5);
        y = int(y * 2.54 + 0.5);
    }
    return x > 0 && y > 0;
}

PrinterResolution resolutionAt(ipp_attribute_t *a, int i)
{
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int x = cups().ippGetResolution(a, i, &y, &units);
    if (units == IPP_RES_PER_CM) {
        x = int(x * 2.54 + 0.5);
        y = int(y * 2.54 + 0.5);
    }
    return {x, y};
}

// "draft", "normal", "high" or their numbers; 0 for anything else.
int qualityOf(const QString &text)
{
    bool number = false;
    const int n = text.toInt(&number);
    if (number)
        return n >= IPP_QUALITY_DRAFT && n <= IPP_QUALITY_HIGH ? n : 0;
    const int e = cups().ippEnumValue("print-quality", text.toUtf8().constData());
    return e >= IPP_QUALITY_DRAFT && e <= IPP_QUALITY_HIGH ? e : 0;
}

// A keyword for people where the print system has no name of its own for
// it: "tray-1" becomes "Tray 1".
QString readableKeyword(const QString &keyword)
{
    QString text = keyword;
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// A medium's self-describing name for people: "iso_a4_210x297mm" becomes
// "A4 (210 x 297 mm)"; a name of another shape stays as it is.
QString readableMedia(const QString &id)
{
    static const QRegularExpression re(
        QStringLiteral("^[a-z]+_([a-z0-9.-]+)_([0-9.]+)x([0-9.]+)(mm|in)$"));
    const QRegularExpressionMatch m = re.match(id);
    if (!m.hasMatch() || id.startsWith(QLatin1String("custom_")))
        return id;
    static const QRegularExpression series(QStringLiteral("^[a-c][0-9]+$"));
    const QString name = series.match(m.captured(1)).hasMatch() ? m.captured(1).toUpper() : readableKeyword(m.captured(1));
    return QStringLiteral("%1 (%2 x %3 %4)").arg(name, m.captured(2), m.captured(3), m.captured(4));
}

// Options of a queue that describe it rather than a job: never sent along.
bool describesQueue(const char *name)
{
    return !strncmp(name, "printer-", 8) || !strncmp(name, "marker-", 7) || !strcmp(name, "device-uri");
}

QString serverName()
{
    const QString server = fromUtf8(cups().cupsServer());
    // A local socket path says nothing to the user; the port does.
    return server.startsWith(QLatin1Char('/')) ? server : QStringLiteral("%1:%2").arg(server).arg(cups().ippPort());
}

QString unreachableServer() { return QStringLiteral("the print server %1 cannot be reached").arg(serverName()); }

// A raw job that has not got to its device in this long is not getting
// there (the socket back end's first retry comes after five seconds). A job
// that got there may take as long as the printer needs.
constexpr int kDeviceTrySeconds = 5;

// State reasons that say the device is out of reach. A passing
// "connecting-to-device" is not among them: every job shows it a moment.
bool reasonSaysUnreachable(const QByteArray &reason)
{
    return reason.startsWith("offline") || reason.startsWith("timed-out") || reason.startsWith("shutdown");
}

// When a job on its way to a device first started trying, as this process
// saw it (the server's time-at-processing). A back end that gives a job back
// instead of retrying (one serving a class does, so that another member may
// take it) makes the server start it again, with a new time: the tries
// together are how long the job has been trying to reach that device.
class FirstTries {
public:
    // The earliest start seen for the job at uri, this look's included.
    int earliest(const char *uri, int jobId, int since)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Looks at a few queues at a time: an old entry is no loss.
        if (m_started.size() > 512)
            m_started.clear();
        const auto it = m_started.find(key(uri, jobId));
        if (it == m_started.end())
            return m_started.insert(key(uri, jobId), since).value();
        return *it = std::min(*it, since);
    }
    // The job got to its device, or left the queue.
    void forget(const char *uri, int jobId)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_started.remove(key(uri, jobId));
    }

private:
    // Job numbers are the server's own.
    static QByteArray key(const char *uri, int jobId)
    {
        return QByteArray(cups().cupsServer()) + ' ' + uri + ' ' + QByteArray::number(jobId);
    }
    std::mutex m_mutex;
    QHash<QByteArray, int> m_started;
};

FirstTries &firstTries()
{
    static FirstTries tries;
    return tries;
}

// One job's state and whether its device is out of reach, into st; false
// when the server did not answer.
bool lookAtJob(http_t *http, const char *uri, int jobId, PrinterQueueState &st)
{
    static const char *const jobAttrs[] = {"job-state",           "job-printer-state-reasons",
                                           "time-at-processing",  "job-printer-up-time",
                                           "job-impressions-completed", "job-media-sheets-completed"};
    ipp_t *request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(jobAttrs)), nullptr, jobAttrs);
    ipp_t *response = cups().cupsDoRequest(http, request, "/");
    if (!response)
        return false;
    if (ipp_attribute_t *a = cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        switch (cups().ippGetInteger(a, 0)) {
        case IPP_JSTATE_PENDING: st.job = PrinterQueueState::JobWaiting; break;
        case IPP_JSTATE_HELD: st.job = PrinterQueueState::JobHeld; break;
        case IPP_JSTATE_PROCESSING: st.job = PrinterQueueState::JobPrinting; break;
        case IPP_JSTATE_STOPPED: st.job = PrinterQueueState::JobStopped; break;
        case IPP_JSTATE_COMPLETED: st.job = PrinterQueueState::JobDone; break;
        default: st.job = PrinterQueueState::JobGone; break;
        }
    }
    // The device as it stood for this job. All its data sent, the back end
    // waits for the device to finish: the device has it.
    bool reached = false;
    if (ipp_attribute_t *a = cups().ippFindAttribute(response, "job-printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < cups().ippGetCount(a); ++i) {
            const QByteArray reason(cups().ippGetString(a, i, nullptr));
            if (reasonSaysUnreachable(reason))
                st.unreachable = true;
            reached = reached || reason == "cups-waiting-for-job-completed";
        }
    // A back end that got through to its device counts the job's first
    // impression as it starts sending; one still retrying counts none.
    for (const char *count : {"job-impressions-completed", "job-media-sheets-completed"})
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, count, IPP_TAG_INTEGER))
            reached = reached || cups().ippGetInteger(a, 0) > 0;
    // A back end that cannot get at its device keeps retrying without a
    // state reason, saying so only in words of the job's language; a job on
    // its way this long by the server's clock that has not reached its device
    // is not getting there. A printer busy with a long job has it and may
    // take any time.
    ipp_attribute_t *since = cups().ippFindAttribute(response, "time-at-processing", IPP_TAG_INTEGER);
    ipp_attribute_t *now = cups().ippFindAttribute(response, "job-printer-up-time", IPP_TAG_INTEGER);
    st.reached = reached;
    if (st.job == PrinterQueueState::JobPrinting && !reached && since && now) {
        const int started = firstTries().earliest(uri, jobId, cups().ippGetInteger(since, 0));
        if (cups().ippGetInteger(now, 0) - started >= kDeviceTrySeconds)
            st.unreachable = true;
    } else if (reached || st.job == PrinterQueueState::JobDone || st.job == PrinterQueueState::JobGone) {
        firstTries().forget(uri, jobId);
    }
    cups().ippDelete(response);
    return true;
}

// The jobs of a queue that have left it for their device (processing).
QList<int> jobsOnTheirWay(http_t *http, const char *uri)
{
    static const char *const attrs[] = {"job-id", "job-state"};
    ipp_t *request = cups().ippNewRequest(IPP_OP_GET_JOBS);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(attrs)), nullptr,
                  attrs);
    QList<int> jobs;
    ipp_t *response = cups().cupsDoRequest(http, request, "/");
    if (!response)
        return jobs;
    // One group of attributes per job, separated by unnamed attributes.
    int id = 0, state = 0;
    for (ipp_attribute_t *a = cups().ippFirstAttribute(response);; a = cups().ippNextAttribute(response)) {
        const char *name = a ? cups().ippGetName(a) : nullptr;
        if (!name) {
            if (id > 0 && state == IPP_JSTATE_PROCESSING)
                jobs << id;
            id = state = 0;
            if (!a)
                break;
        } else if (!strcmp(name, "job-id") && cups().ippGetValueTag(a) == IPP_TAG_INTEGER) {
            id = cups().ippGetInteger(a, 0);
        } else if (!strcmp(name, "job-state") && cups().ippGetValueTag(a) == IPP_TAG_ENUM) {
            state = cups().ippGetInteger(a, 0);
        }
    }
    cups().ippDelete(response);
    return jobs;
}

// "ipp://localhost:PORT/printers/NAME", for a class too.
void queueUri(char (&uri)[HTTP_MAX_URI], const QByteArray &name)
{
    cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups().ippPort(),
                            "/printers/%s", name.constData());
}

// The queue's own state into st, and a class's members into members.
void lookAtQueue(http_t *http, const char *uri, PrinterQueueState &st, QList<QByteArray> *members = nullptr)
{
    static const char *const printerAttrs[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                               "printer-is-accepting-jobs", "printer-type", "member-names"};
    ipp_t *request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         int(std::size(printerAttrs)), nullptr, printerAttrs);
    ipp_t *response = cups().cupsDoRequest(http, request, "/");
    if (!response)
        return;
    if (cups().cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        st.known = true;
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            st.stopped = cups().ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            st.accepting = cups().ippGetBoolean(a, 0);
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
            st.message = fromUtf8(cups().ippGetString(a, 0, nullptr)).trimmed();
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
            for (int i = 0; i < cups().ippGetCount(a); ++i)
                if (reasonSaysUnreachable(QByteArray(cups().ippGetString(a, i, nullptr))))
                    st.unreachable = true;
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-type", IPP_TAG_ENUM))
            st.isClass = cups().ippGetInteger(a, 0) & CUPS_PRINTER_CLASS;
        if (ipp_attribute_t *a = cups().ippFindAttribute(response, "member-names", IPP_TAG_NAME); a && members)
            for (int i = 0; i < cups().ippGetCount(a); ++i)
                *members << QByteArray(cups().ippGetString(a, i, nullptr));
    }
    cups().ippDelete(response);
}

// The first job on its way at uri, other than jobId, that cannot reach its
// device; 0 when none.
int stuckJob(http_t *http, const char *uri, int jobId)
{
    for (const int other : jobsOnTheirWay(http, uri))
        if (other != jobId) {
            PrinterQueueState st;
            if (lookAtJob(http, uri, other, st) && st.unreachable)
                return other;
        }
    return 0;
}

// A member of a class as a queue of its own. A job sent to the class is on
// its way at the member that has it, and so is one sent to the member itself.
PrinterQueueState::Member memberState(http_t *http, const QByteArray &name, int jobId)
{
    PrinterQueueState::Member m;
    m.name = QString::fromUtf8(name);
    char uri[HTTP_MAX_URI];
    queueUri(uri, name);
    PrinterQueueState st;
    lookAtQueue(http, uri, st);
    m.stopped = st.stopped;
    m.message = st.message;
    m.unreachable = st.unreachable;
    if (st.known && !m.stopped && !m.unreachable) {
        m.stuckJob = stuckJob(http, uri, 0);
        m.unreachable = m.stuckJob > 0;
    }
    if (st.known && jobId > 0)
        m.holdsJob = jobsOnTheirWay(http, uri).contains(jobId);
    return m;
}

// The queue's and one job's state, asked over a connection of the caller's.
// A class is looked through to its members, where its jobs print.
PrinterQueueState queueState(http_t *http, const QByteArray &name, int jobId)
{
    PrinterQueueState st;
    char uri[HTTP_MAX_URI];
    queueUri(uri, name);
    QList<QByteArray> members;
    lookAtQueue(http, uri, st, &members);
    if (st.isClass) {
        // The job's device is the member's: the members say whether it is in reach.
        PrinterQueueState job;
        if (jobId > 0 && lookAtJob(http, uri, jobId, job)) {
            st.job = job.job;
            st.reached = job.reached;
            // Its tries at the members together, by the server's clock.
            st.jobNotReaching = job.unreachable;
        }
        for (const QByteArray &m : std::as_const(members))
            if (m != name)
                st.members << memberState(http, m, jobId);
        return st;
    }
    if (jobId > 0) {
        const bool cameThrough = lookAtJob(http, uri, jobId, st);
        // A job waiting behind one that cannot get through is stuck as well.
        if (st.job == PrinterQueueState::JobWaiting && !st.unreachable && cameThrough) {
            st.stuckBehind = stuckJob(http, uri, jobId);
            st.unreachable = st.stuckBehind > 0;
        }
    }
    return st;
}

// Whether a queue hands jobs to a device without a driver. A queue set up
// without one is marked so by the print server itself; a class is judged by
// its members, since a job sent to it may go to any of them: one raw member
// is enough for a page job to print as garbage.
bool queueTakesRawData(http_t *http, const QByteArray &name, int depth)
{
    if (name.isEmpty() || depth > 4)
        return false;
    char uri[HTTP_MAX_URI];
    queueUri(uri, name);
    static const char *const attrs[] = {"printer-type", "member-names", "printer-make-and-model"};
    ipp_t *request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, attrs);
    ipp_t *response = cups().cupsDoRequest(http, request, "/");
    if (!response)
        return false;
    bool raw = false;
    QList<QByteArray> members;
    if (cups().cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t *type = cups().ippFindAttribute(response, "printer-type", IPP_TAG_ENUM);
        if (type && (cups().ippGetInteger(type, 0) & CUPS_PRINTER_CLASS)) {
            if (ipp_attribute_t *a = cups().ippFindAttribute(response, "member-names", IPP_TAG_NAME))
                for (int i = 0; i < cups().ippGetCount(a); ++i)
                    members << QByteArray(cups().ippGetString(a, i, nullptr));
        } else if (ipp_attribute_t *a = cups().ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT)) {
            raw = qstrcmp(cups().ippGetString(a, 0, nullptr), "Local Raw Printer") == 0;
        }
    }
    cups().ippDelete(response);
    for (const QByteArray &m : std::as_const(members))
        if (m != name && queueTakesRawData(http, m, depth + 1))
            return true;
    return raw;
}

// A raw job is kept in a private spool file (already unlinked, so a killed
// run leaves nothing behind) while it is made, and handed to the print
// server whole, as one Print-Job request, once it is finished. A run that
// stops or dies half-way thus leaves no job in the queue: neither a held
// one nor, worse, the labels made so far (the server prints a request cut
// short as if it were complete).
class CupsRawJobSink : public RawJobSink {
public:
    ~CupsRawJobSink() override { Close(); }

    bool Open(const QString &printer) override
    {
        Close();
        if (!haveCups()) {
            m_error = cupsLibrary().error;
            return false;
        }
        const DestName n(printer);
        m_name = n.queue;
        m_http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
        if (!m_http) {
            // libcups keeps no reason for a failed connect (errno is spent on its clean-up).
            m_error = unreachableServer();
            return false;
        }
        cups_dest_t *d = m_name.isEmpty() ? nullptr : cups().cupsGetNamedDest(m_http, m_name.constData(), n.instanceOrNull());
        if (!d) {
            m_error = QStringLiteral("the print server %1 has no printer queue named \"%2\"").arg(serverName(), printer);
            return false;
        }
        cups().cupsFreeDests(1, d);
        return true;
    }
    bool CreateJob(const QString &title) override
    {
        m_title = title.toUtf8();
        m_jobId = 0;
        // The server would refuse the job at its end; a queue that takes no
        // jobs is named before anything is made.
        const PrinterQueueState st = queueState(m_http, m_name, 0);
        if (st.known && !st.accepting) {
            m_error = QStringLiteral("the queue %1 is not accepting jobs").arg(QString::fromUtf8(m_name));
            if (!st.message.isEmpty())
                m_error += QStringLiteral(" (%1)").arg(st.message);
            return false;
        }
        return true;
    }
    bool StartDocument() override
    {
        m_written = 0;
        m_spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vd-rawjob-XXXXXX"));
        if (!m_spool->open()) {
            m_error = QStringLiteral("cannot make the job's spool file: %1").arg(m_spool->errorString());
            m_spool.reset();
            return false;
        }
        QFile::remove(m_spool->fileName());
        return true;
    }
    qint64 Write(const QByteArray &bytes) override
    {
        if (bytes.isEmpty())
            return 0;
        if (!m_spool) {
            m_error = QStringLiteral("no document started");
            return -1;
        }
        // A short count is no error by itself (a disk that fills part-way):
        // the next attempt writes the rest or gets the system's reason.
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 n = m_spool->write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                m_error = QStringLiteral("cannot write the job's spool file: %1").arg(m_spool->errorString());
                return -1;
            }
            done += n;
        }
        m_written += bytes.size();
        return bytes.size();
    }
    bool FinishDocument() override
    {
        // The print server refuses an empty document; an empty raw job prints
        // nothing anyway, so it is withdrawn instead.
        if (m_written == 0 || !m_spool) {
            Cancel();
            return true;
        }
        if (!m_spool->flush() || !m_spool->seek(0)) {
            m_error = QStringLiteral("cannot write the job's spool file: %1").arg(m_spool->errorString());
            return false;
        }
        char uri[HTTP_MAX_URI];
        queueUri(uri, m_name);
        const QByteArray resource = "/printers/" + m_name;
        ipp_t *request = cups().ippNewRequest(IPP_OP_PRINT_JOB);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, m_title.constData());
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_RAW);
        const bool started = cups().cupsSendRequest(m_http, request, resource.constData(), CUPS_LENGTH_VARIABLE)
                             == HTTP_STATUS_CONTINUE;
        cups().ippDelete(request);
        if (!started) {
            refused(resource);
            dropConnection();
            return false;
        }
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 left = m_written; left > 0;) {
            // Ctrl+C: the job is withdrawn before the server has all of it.
            if (vdInterruptRequested()) {
                m_error = QStringLiteral("stopped");
                dropConnection();
                return false;
            }
            const qint64 n = m_spool->read(piece.data(), std::min<qint64>(left, piece.size()));
            if (n <= 0) {
                m_error = QStringLiteral("cannot read the job's spool file back: %1").arg(m_spool->errorString());
                dropConnection();
                return false;
            }
            // The server may answer before it has all of the job (a full
            // spool): its answer says why.
            if (cups().cupsWriteRequestData(m_http, piece.constData(), size_t(n)) != HTTP_STATUS_CONTINUE) {
                refused(resource);
                dropConnection();
                return false;
            }
            left -= n;
        }
        ipp_t *response = cups().cupsGetResponse(m_http, resource.constData());
        const bool ok = response && cups().cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
        if (ok) {
            if (ipp_attribute_t *a = cups().ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
                m_jobId = cups().ippGetInteger(a, 0);
        } else {
            describeRefusal(response);
        }
        cups().ippDelete(response);
        m_spool.reset();
        return ok;
    }
    void Cancel() override { m_spool.reset(); }
    void Close() override
    {
        Cancel();
        if (m_http)
            cups().httpClose(m_http);
        m_http = nullptr;
    }
    QString LastError() const override { return m_error; }
    int JobId() const override { return m_jobId; }

private:
    // The server's answer to a request it did not take whole, read now:
    // until then libcups holds no status of it.
    void refused(const QByteArray &resource)
    {
        ipp_t *response = cups().cupsGetResponse(m_http, resource.constData());
        describeRefusal(response);
        cups().ippDelete(response);
    }
    // What the server answered: its IPP status by name, and its own words
    // from the response (else those libcups gives the status).
    void describeRefusal(ipp_t *response)
    {
        const ipp_status_t status = response ? cups().ippGetStatusCode(response) : cups().cupsLastError();
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            const int cause = m_http ? cups().httpError(m_http) : 0;
            m_error = QStringLiteral("the print server sent no answer to the job");
            if (cause)
                m_error += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(cause)));
            return;
        }
        QString words;
        if (ipp_attribute_t *a = response ? cups().ippFindAttribute(response, "status-message", IPP_TAG_TEXT) : nullptr)
            words = fromUtf8(cups().ippGetString(a, 0, nullptr)).trimmed();
        if (words.isEmpty() && cups().cupsLastError() == status)
            words = fromUtf8(cups().cupsLastErrorString()).trimmed();
        m_error = QStringLiteral("the print server refused the job: %1").arg(fromUtf8(cups().ippErrorString(status)));
        if (!words.isEmpty() && words != fromUtf8(cups().ippErrorString(status)))
            m_error += QStringLiteral(" (%1)").arg(words);
    }
    // A request cut off half-way: the server must not take it for a whole one.
    void dropConnection()
    {
        if (m_http) {
            cups().httpShutdown(m_http);
            cups().httpClose(m_http);
            m_http = nullptr;
        }
    }

    http_t *m_http = nullptr;
    QByteArray m_name, m_title;
    std::unique_ptr<QTemporaryFile> m_spool;
    int m_jobId = 0;
    qint64 m_written = 0;
    QString m_error;
};

} // namespace

QStringList CupsPrinterBackend::Printers()
{
    if (!haveCups())
        return {};
    cups_dest_t *dests = nullptr;
    const int n = cups().cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << destName(dests[i]);
    cups().cupsFreeDests(n, dests);
    return names;
}

QString vdCupsServerProblem()
{
    if (!haveCups())
        return cupsLibrary().error;
    http_t *http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return unreachableServer();
    cups().httpClose(http);
    return {};
}

QString CupsPrinterBackend::DefaultPrinter()
{
    if (!haveCups())
        return {};
    cups_dest_t *d = cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!d)
        return {};
    const QString name = destName(*d);
    cups().cupsFreeDests(1, d);
    return name;
}

bool CupsPrinterBackend::Defaults(const QString &printer, PrinterDefaults &out)
{
    Dest d(printer);
    if (!d.dest() || !d.info())
        return false;
    out = PrinterDefaults();
    // The medium the user chose for the queue or instance, else the queue's
    // own default, each by name (a legacy name such as "A4" included).
    cups_size_t size{};
    QString media = d.own("media");
    if (media.isEmpty())
        if (ipp_attribute_t *a = cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "media"))
            media = fromUtf8(cups().ippGetString(a, 0, nullptr));
    if (!media.isEmpty()
        && cups().cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, d.dest(), d.info(), media.toUtf8().constData(),
                                  CUPS_MEDIA_FLAGS_DEFAULT, &size))
        out.media = fromUtf8(size.media);
    else if (cups().cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), CUPS_MEDIA_FLAGS_DEFAULT, &size))
        out.media = fromUtf8(size.media);
    out.source = defaultValue(d, "media-source");
    out.sides = defaultValue(d, "sides");
    const QString orientation = d.own("orientation-requested");
    if (!orientation.isEmpty())
        out.landscape = orientation.toInt() == IPP_ORIENT_LANDSCAPE || orientation == QLatin1String("landscape");
    else if (ipp_attribute_t *a = cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "orientation-requested"))
        out.landscape = cups().ippGetInteger(a, 0) == IPP_ORIENT_LANDSCAPE;
    if (!parseResolution(d.own("printer-resolution"), out.dpiX, out.dpiY))
        if (ipp_attribute_t *a = cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "printer-resolution")) {
            const PrinterResolution r = resolutionAt(a, 0);
            out.dpiX = r.x;
            out.dpiY = r.y;
        }
    out.quality = qualityOf(d.own("print-quality"));
    if (out.quality == 0)
        if (ipp_attribute_t *a = cups().cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "print-quality"))
            out.quality = qualityOf(QString::number(cups().ippGetInteger(a, 0)));
    return true;
}

QList<PrinterMedia> CupsPrinterBackend::Media(const QString &printer)
{
    Dest d(printer);
    QList<PrinterMedia> list;
    if (!d.dest() || !d.info())
        return list;
    const int n = cups().cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d.dest(), d.info(), CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < n; ++i) {
        cups_size_t s{};
        if (!cups().cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d.dest(), d.info(), i, CUPS_MEDIA_FLAGS_DEFAULT, &s))
            continue;
        PrinterMedia m;
        m.id = fromUtf8(s.media);
        m.displayName = fromUtf8(cups().cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, d.dest(), d.info(), CUPS_MEDIA_FLAGS_DEFAULT, &s));
        if (m.displayName.isEmpty() || m.displayName == m.id)
            m.displayName = readableMedia(m.id);
        m.width = s.width;
        m.length = s.length;
        m.left = s.left;
        m.top = s.top;
        m.right = s.right;
        m.bottom = s.bottom;
        list << m;
    }
    return list;
}

QList<PrinterSource> CupsPrinterBackend::Sources(const QString &printer)
{
    Dest d(printer);
    QList<PrinterSource> list;
    if (!d.dest() || !d.info())
        return list;
    ipp_attribute_t *a = cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "media-source");
    const int n = a ? cups().ippGetCount(a) : 0;
    for (int i = 0; i < n; ++i) {
        PrinterSource s;
        const char *id = cups().ippGetString(a, i, nullptr);
        s.id = fromUtf8(id);
        s.displayName = fromUtf8(cups().cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, d.dest(), d.info(), "media-source", id));
        if (s.displayName.isEmpty() || s.displayName == s.id)
            s.displayName = readableKeyword(s.id);
        list << s;
    }
    return list;
}

namespace {

// The values of one "-supported" attribute of a queue, each made by take
// (which may skip it).
template <class T, class Take>
QList<T> supportedValues(const QString &printer, const char *option, Take take)
{
    Dest d(printer);
    QList<T> list;
    if (!d.dest() || !d.info())
        return list;
    ipp_attribute_t *a = cups().cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest(), d.info(), option);
    for (int i = 0, n = a ? cups().ippGetCount(a) : 0; i < n; ++i)
        take(a, i, list);
    return list;
}

} // namespace

QStringList CupsPrinterBackend::Sides(const QString &printer)
{
    return supportedValues<QString>(printer, "sides", [](ipp_attribute_t *a, int i, QList<QString> &list) {
        list << fromUtf8(cups().ippGetString(a, i, nullptr));
    });
}

QList<PrinterResolution> CupsPrinterBackend::Resolutions(const QString &printer)
{
    return supportedValues<PrinterResolution>(printer, "printer-resolution",
                                              [](ipp_attribute_t *a, int i, QList<PrinterResolution> &list) {
                                                  list << resolutionAt(a, i);
                                              });
}

QList<int> CupsPrinterBackend::Qualities(const QString &printer)
{
    return supportedValues<int>(printer, "print-quality", [](ipp_attribute_t *a, int i, QList<int> &list) {
        if (const int q = qualityOf(QString::number(cups().ippGetInteger(a, i))))
            list << q;
    });
}

int CupsPrinterBackend::SubmitFile(const QString &printer, const QString &title, const QString &path,
                                   const QString &mimeType, const QMap<QString, QString> &options,
                                   QString *error)
{
    if (!haveCups()) {
        if (error)
            *error = cupsLibrary().error;
        return 0;
    }
    int n = 0;
    cups_option_t *opts = nullptr;
    for (auto it = options.begin(); it != options.end(); ++it)
        n = cups().cupsAddOption(it.key().toUtf8().constData(), it.value().toUtf8().constData(), n, &opts);
    if (!mimeType.isEmpty())
        n = cups().cupsAddOption("document-format", mimeType.toUtf8().constData(), n, &opts);
    // The queue's or instance's own options where the job names none, as the
    // print system's own commands send them.
    {
        const Dest d(printer);
        if (cups_dest_t *dest = d.dest())
            for (int i = 0; i < dest->num_options; ++i)
                if (!describesQueue(dest->options[i].name) && !cups().cupsGetOption(dest->options[i].name, n, opts))
                    n = cups().cupsAddOption(dest->options[i].name, dest->options[i].value, n, &opts);
    }
    const DestName name(printer);
    const int job = cups().cupsPrintFile2(CUPS_HTTP_DEFAULT, name.queue.constData(), path.toLocal8Bit().constData(),
                                   title.toUtf8().constData(), n, opts);
    cups().cupsFreeOptions(n, opts);
    if (job <= 0 && error) {
        // For a queue that is gone, or a server it cannot reach, libcups
        // gives the system's words for a missing file: the server is asked.
        *error = fromUtf8(cups().cupsLastErrorString());
        if (const QString down = vdCupsServerProblem(); !down.isEmpty())
            *error = down;
        else if (!Dest(printer).dest())
            *error = QStringLiteral("the printer \"%1\" no longer exists on the print server %2").arg(printer, serverName());
    }
    return job > 0 ? job : 0;
}

bool CupsPrinterBackend::CancelJob(const QString &printer, int job)
{
    if (!haveCups())
        return false;
    const DestName name(printer);
    return cups().cupsCancelJob2(CUPS_HTTP_DEFAULT, name.queue.constData(), job, 0) == IPP_STATUS_OK;
}

bool CupsPrinterBackend::TakesOnlyRawData(const QString &printer)
{
    if (!haveCups())
        return false;
    http_t *http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return false;
    const bool raw = queueTakesRawData(http, DestName(printer).queue, 0);
    cups().httpClose(http);
    return raw;
}

std::unique_ptr<RawJobSink> CupsPrinterBackend::CreateRawSink()
{
    return std::make_unique<CupsRawJobSink>();
}

PrinterQueueState CupsPrinterBackend::QueueState(const QString &printer, int jobId)
{
    if (!haveCups())
        return {};
    http_t *http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, 30000, nullptr);
    if (!http)
        return {};
    const PrinterQueueState st = queueState(http, printer.toUtf8(), jobId);
    cups().httpClose(http);
    return st;
}

void vdCupsSetServer(const QString &server)
{
    if (!haveCups())
        return;
    const QByteArray s = server.toUtf8();
    cups().cupsSetServer(s.isEmpty() ? nullptr : s.constData());
}

#else // built without libcups: no queues

QStringList CupsPrinterBackend::Printers() { return {}; }
QString CupsPrinterBackend::DefaultPrinter() { return {}; }
QString vdCupsServerProblem() { return {}; }
bool CupsPrinterBackend::Defaults(const QString &, PrinterDefaults &) { return false; }
QList<PrinterMedia> CupsPrinterBackend::Media(const QString &) { return {}; }
QList<PrinterSource> CupsPrinterBackend::Sources(const QString &) { return {}; }
int CupsPrinterBackend::SubmitFile(const QString &, const QString &, const QString &, const QString &,
                                   const QMap<QString, QString> &, QString *error)
{
    if (error)
        *error = QStringLiteral("No print system");
    return 0;
}
QStringList CupsPrinterBackend::Sides(const QString &) { return {}; }
QList<PrinterResolution> CupsPrinterBackend::Resolutions(const QString &) { return {}; }
QList<int> CupsPrinterBackend::Qualities(const QString &) { return {}; }
bool CupsPrinterBackend::CancelJob(const QString &, int) { return false; }
bool CupsPrinterBackend::TakesOnlyRawData(const QString &) { return false; }
std::unique_ptr<RawJobSink> CupsPrinterBackend::CreateRawSink() { return NullPrinterBackend().CreateRawSink(); }
PrinterQueueState CupsPrinterBackend::QueueState(const QString &, int) { return {}; }
void vdCupsSetServer(const QString &) {}

#endif
