/*
 * Keeps one printer object per queue of the back end, sorted by name, together with the current
 * selection. FillPrinters builds the list, the constructor then picks the default queue, and
 * SetPrinterIndex initialises a printer when it is selected. The methods here guard the list with
 * a recursive mutex, so one that holds it can call another. The process-wide list is created once,
 * on first request, and GetPrinterByName searches it.
 */
#include "preview/vdxPrinters.h"
#include "core/vdThreading.h"
#include "core/vdxRes.h"
#include "platform/Exception.h"
#include <QCollator>
#include <algorithm>
#include <mutex>

TvdxPrinters::TvdxPrinters(PrinterBackend *backend, PrinterFactory factory)
    : FBackend(backend ? backend : &vdPrinterBackend()), FFactory(std::move(factory))
{
    FillPrinters();
    if (FHasPhysicalPrinters) {
        // The default name may match no queue, in which case the index is still -1 and the first
        // printer is taken.
        SetPrinterIndex(IndexOf(GetDefaultPrinterName().trimmed()));
        if (FPrinterIndex == -1)
            SetPrinterIndex(0);
    } else {
        SetPrinterIndex(0);
    }
}

TvdxPrinters::~TvdxPrinters()
{
    Clear();
}

void TvdxPrinters::Clear()
{
    // This destroys the printer objects, so pointers handed out earlier by GetItem must not be
    // used after a Clear or FillPrinters.
    QMutexLocker lock(&FCriticalSection);
    FPrinterList.clear();
    FPrinters.clear();
}

void TvdxPrinters::FillPrinters()
{
    Clear();
    struct Entry {
        QString name;
        std::unique_ptr<TvdxCustomPrinter> printer;
    };
    // The printers are made and sorted in a local list, so the mutex is not held while the back
    // end is asked.
    std::vector<Entry> found;
    for (const QString &name : FBackend->Printers())
        found.push_back({name, FFactory ? FFactory(name, FBackend)
                                        : std::make_unique<TvdxPrinter>(name, QString(), FBackend)});

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal without regard to case keep the order of the back end.
    std::stable_sort(found.begin(), found.end(),
                     [&](const Entry &a, const Entry &b) { return collator.compare(a.name, b.name) < 0; });
    QMutexLocker lock(&FCriticalSection);
    for (Entry &e : found) {
        FPrinters << e.name;
        FPrinterList.push_back(std::move(e.printer));
    }
    // Decided at every refresh: queues added or removed since the list was
    // made show up, and without any the virtual printer stands in.
    FHasPhysicalPrinters = !found.empty();
    // The virtual printer goes into FPrinterList only: Count() is then 1 while Printers() stays
    // empty.
    if (!FHasPhysicalPrinters)
        FPrinterList.push_back(
            std::make_unique<TvdxVirtualPrinter>(GetResStrByName(QStringLiteral("prVirtual")), QString()));
}

int TvdxPrinters::Count() const
{
    QMutexLocker lock(&FCriticalSection);
    return int(FPrinterList.size());
}

TvdxCustomPrinter *TvdxPrinters::GetItem(int Index) const
{
    QMutexLocker lock(&FCriticalSection);
    // Lets Printer() answer nullptr while the current index is -1.
    if (Index < 0)
        return nullptr;
    if (Index >= int(FPrinterList.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FPrinterList[size_t(Index)].get();
}

int TvdxPrinters::IndexOf(const QString &AName) const
{
    QMutexLocker lock(&FCriticalSection);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares the names of the printer objects rather than FPrinters, so the virtual printer can
    // be found as well.
    for (size_t i = 0; i < FPrinterList.size(); ++i)
        if (collator.compare(FPrinterList[i]->Name(), AName) == 0)
            return int(i);
    return -1;
}

QStringList TvdxPrinters::Printers() const
{
    QMutexLocker lock(&FCriticalSection);
    return FPrinters;
}

void TvdxPrinters::LockPrinterChange()
{
    QMutexLocker lock(&FCriticalSection);
    ++FChangeLockCount;
}

void TvdxPrinters::UnlockPrinterChange()
{
    QMutexLocker lock(&FCriticalSection);
    // Stops at zero, as a negative count would swallow a later lock.
    FChangeLockCount = std::max(0, FChangeLockCount - 1);
}

int TvdxPrinters::ChangeLockCount() const
{
    QMutexLocker lock(&FCriticalSection);
    return FChangeLockCount;
}

void TvdxPrinters::SetPrinterIndex(int Value)
{
    TvdxCustomPrinter *current = nullptr;
    {
        QMutexLocker lock(&FCriticalSection);
        if (FChangeLockCount > 0)
            return;
        int index = Value;
        // IndexOf takes the mutex again here, which works because it is recursive. If the default
        // queue is not in the list, -1 is stored and no printer is initialised.
        if (Value == -1)
            index = IndexOf(GetDefaultPrinterName().trimmed());
        else if (Value < 0 || Value >= int(FPrinterList.size()))
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Value));
        FPrinterIndex = index;
        if (index != -1)
            current = FPrinterList[size_t(index)].get();
    }
    // Init runs after the mutex is released, so other threads can read the list meanwhile.
    if (current)
        current->Init();
}

QString TvdxPrinters::GetDefaultPrinterName() const
{
    return FBackend->DefaultPrinter();
}

namespace {
std::unique_ptr<TvdxPrinters> g_printers;
std::once_flag g_printersOnce;
} // namespace

TvdxPrinters *vdxGlobalPrinters()
{
    std::call_once(g_printersOnce, [] {
        // Other threads calling at the same time wait in call_once until the list exists.
        SynchronizeMethod([] { g_printers = std::make_unique<TvdxPrinters>(); });
    });
    return g_printers.get();
}

TvdxCustomPrinter *GetPrinterByName(const QString &AName)
{
    TvdxPrinters *list = vdxGlobalPrinters();
    const int i = list->IndexOf(AName);
    return i == -1 ? nullptr : list->Items(i);
}
