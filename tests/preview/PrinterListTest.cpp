// The printer list over an in-memory print system.
#include "common/FakePrinterBackend.h"
#include "platform/Exception.h"
#include "preview/vdxPrinters.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace vdtest;

namespace {

// Gives the queue a name and 300 dpi on both axes, which is all the list tests need; trays and
// sides play no part in them.
void addQueue(FakePrinterBackend &b, const QString &name)
{
    FakeQueue &q = b.add(name);
    q.defaults.dpiX = q.defaults.dpiY = 300;
}

// Remembers the thread that enumerated the queues.
class ThreadNotingBackend : public FakePrinterBackend {
public:
    QThread *enumeratedOn = nullptr;
    // Notes the caller's thread and then delegates, so the list sees the same queues as with the
    // plain fake. A later enumeration overwrites enumeratedOn, which holds the last caller.
    QStringList Printers() override
    {
        enumeratedOn = QThread::currentThread();
        return FakePrinterBackend::Printers();
    }
};

} // namespace

TEST(PrinterList, NoQueueGivesTheVirtualPrinter)
{
    FakePrinterBackend b;
    TvdxPrinters list(&b);
    EXPECT_FALSE(list.HasPhysicalPrinters());
    EXPECT_TRUE(list.Printers().isEmpty());
    ASSERT_EQ(list.Count(), 1);
    TvdxCustomPrinter *v = list.Items(0);
    EXPECT_NE(dynamic_cast<TvdxVirtualPrinter *>(v), nullptr);
    EXPECT_EQ(v->Name(), "Virtual");
    EXPECT_EQ(list.PrinterIndex(), 0);
    EXPECT_EQ(list.Printer(), v);
    EXPECT_TRUE(v->Initialized());
}

// The list is refreshed when queues come or go after it was made (a print
// server started later): the physical printers replace the stand-in, and
// the stand-in returns when the last queue goes.
TEST(PrinterList, RefreshingFindsQueuesAddedOrRemovedLater)
{
    FakePrinterBackend b;
    TvdxPrinters list(&b);
    ASSERT_FALSE(list.HasPhysicalPrinters());
    addQueue(b, "A-Printer");
    addQueue(b, "b-Printer");
    list.FillPrinters();
    EXPECT_TRUE(list.HasPhysicalPrinters());
    EXPECT_EQ(list.Printers(), (QStringList{"A-Printer", "b-Printer"}));
    EXPECT_EQ(list.Count(), 2);
    // The fake holds its queues and their order in two members, so both are emptied before the
    // refill.
    b.queues.clear();
    b.order.clear();
    list.FillPrinters();
    EXPECT_FALSE(list.HasPhysicalPrinters());
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(dynamic_cast<TvdxVirtualPrinter *>(list.Items(0)), nullptr);
}

TEST(PrinterList, SortedWithTheDefaultCurrent)
{
    FakePrinterBackend b;
    addQueue(b, "b-Printer");
    addQueue(b, "A-Printer");
    addQueue(b, "c-Printer");
    // The blanks around the name are deliberate: index 2 below shows that the default is trimmed
    // before it is matched.
    b.defaultPrinter = " c-Printer ";
    TvdxPrinters list(&b);
    EXPECT_TRUE(list.HasPhysicalPrinters());
    EXPECT_EQ(list.Printers(), (QStringList{"A-Printer", "b-Printer", "c-Printer"}));
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i)->Name(), list.Printers()[i]);
    EXPECT_EQ(list.PrinterIndex(), 2);
    // Only the current printer has read its queue.
    EXPECT_TRUE(list.Items(2)->Initialized());
    EXPECT_FALSE(list.Items(0)->Initialized());

    // Names are looked up without regard to case.
    EXPECT_EQ(list.IndexOf("B-PRINTER"), 1);
    EXPECT_EQ(list.IndexOf("nope"), -1);
    // With three queues the valid indexes are 0 to 2. GetItem answers -1 with null, the "no
    // printer" index, but throws for 3, so callers must handle both outcomes.
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_THROW(list.GetItem(3), EListError);
}

TEST(PrinterList, UnknownDefaultSelectsTheFirst)
{
    FakePrinterBackend b;
    addQueue(b, "Zeta");
    addQueue(b, "Alpha");
    b.defaultPrinter = "Gone";
    TvdxPrinters list(&b);
    // At construction an unknown default falls back to the first name in sorted order, which is
    // Alpha although Zeta was added first.
    EXPECT_EQ(list.PrinterIndex(), 0);
    EXPECT_EQ(list.Printer()->Name(), "Alpha");

    // -1 asks for the default again: not in the list, so no printer.
    list.SetPrinterIndex(-1);
    EXPECT_EQ(list.PrinterIndex(), -1);
    EXPECT_EQ(list.Printer(), nullptr);
    // Sorted, Zeta is at 1, and the lower-case default still finds it.
    b.defaultPrinter = "zeta";
    list.SetPrinterIndex(-1);
    EXPECT_EQ(list.PrinterIndex(), 1);
}

TEST(PrinterList, IndexIsRangeCheckedBeforeStoring)
{
    FakePrinterBackend b;
    addQueue(b, "Alpha");
    addQueue(b, "Beta");
    TvdxPrinters list(&b);
    list.SetPrinterIndex(1);
    // With two queues the accepted values are -1, 0 and 1. 2 is the first past the end and -2 the
    // first below the special -1; after each throw the old index 1 must still stand.
    for (int bad : {2, 99, -2}) {
        EXPECT_THROW(list.SetPrinterIndex(bad), EListError) << bad;
        EXPECT_EQ(list.PrinterIndex(), 1) << bad;
    }
}

TEST(PrinterList, LockFreezesTheCurrentPrinter)
{
    FakePrinterBackend b;
    addQueue(b, "Alpha");
    addQueue(b, "Beta");
    TvdxPrinters list(&b);
    ASSERT_EQ(list.PrinterIndex(), 0);
    // Locks nest: after two of them one unlock is not enough, and a change made meanwhile is
    // dropped without an exception.
    list.LockPrinterChange();
    list.LockPrinterChange();
    list.SetPrinterIndex(1);
    EXPECT_EQ(list.PrinterIndex(), 0);
    list.UnlockPrinterChange();
    list.SetPrinterIndex(1);
    EXPECT_EQ(list.PrinterIndex(), 0);
    list.UnlockPrinterChange();
    // Two unlocks too many: the count goes 2, 1, 0 and stays at 0, so surplus calls cannot
    // unbalance a later lock.
    list.UnlockPrinterChange();
    list.UnlockPrinterChange();
    EXPECT_EQ(list.ChangeLockCount(), 0);
    list.SetPrinterIndex(1);
    EXPECT_EQ(list.PrinterIndex(), 1);
}

TEST(PrinterList, GlobalListIsMadeOnTheGuiThread)
{
    static ThreadNotingBackend b; // the global list keeps it for the rest of the run
    addQueue(b, "Alpha");
    PrinterBackend *previous = vdSetPrinterBackend(&b);
    std::atomic<bool> done{false};
    TvdxPrinters *fromWorker = nullptr;
    std::thread worker([&] {
        fromWorker = vdxGlobalPrinters();
        done = true;
    });
    // The worker's call needs the GUI thread to make the list, so this thread has to keep running
    // its event loop. Joining at once would leave each waiting for the other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_EQ(fromWorker, vdxGlobalPrinters());
    EXPECT_EQ(b.enumeratedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(fromWorker->Printers(), QStringList{"Alpha"});
    EXPECT_EQ(GetPrinterByName("alpha"), fromWorker->Items(0));
    EXPECT_EQ(GetPrinterByName("beta"), nullptr);
    vdSetPrinterBackend(previous);
}
