/*
 * Checks how a registry picks a protocol by the scheme in front of "://" and passes what that
 * protocol writes to a receiving object. Test doubles stand at both ends: one protocol echoes the
 * link as content, and one receiver records what it is handed. Each test builds its own registry,
 * so registrations do not leak from one test to the next. The last test puts a real text object in
 * the receiver's place.
 */
#include "engine/vdxDataLinkProtocols.h"
#include "report/vdxClass_component.h"
#include "report/vdxClass_datalink.h"
#include "report/vdxClass_memo.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <thread>

namespace {
class EchoProtocol : public TvdxCustomDatalinkProtocol {
public:
    bool LoadBy(QString &link, QIODevice &stream, QObject *boundData) override
    {
        // Throws before the write, so a failing link leaves the stream untouched.
        if (link.contains(QLatin1String("fail")))
            throw Exception(QStringLiteral("boom"));
        stream.write(link.toUtf8());
        // The link is a reference, so the caller sees the change; the write above must come first
        // to keep the original link as content.
        link = QStringLiteral("rewritten:") + link;
        lastData = boundData;
        return true;
    }
    QObject *lastData = nullptr;
};

// Leaves LoadBy to the base class, whose error message is built from ClassName().
class Bare : public TvdxCustomDatalinkProtocol {
public:
    QString ClassName() const override { return QStringLiteral("TBareProtocol"); }
};

// Counts calls, so a load that never reached the object differs from one that delivered empty
// content.
class Receiver : public IvdxDataLinkObject {
public:
    bool LoadDataFromStream(QIODevice &stream, const QString &link) override
    {
        ++calls;
        content = stream.readAll();
        this->link = link;
        return true;
    }
    int calls = 0;
    QByteArray content;
    QString link;
};
} // namespace

TEST(DataLinkProtocols, NothingRegisteredLoadsNothing)
{
    TvdxDataLinkProtocols reg;
    Receiver r;
    QString link = QStringLiteral("http://x/y");
    EXPECT_FALSE(reg.LoadToObject(link, &r));
    EXPECT_EQ(r.calls, 0);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    EXPECT_FALSE(reg.LoadByLink(link, b));
    EXPECT_EQ(vdxDataLinkProtocolRegistry(), vdxDataLinkProtocolRegistry());
}

TEST(DataLinkProtocols, SchemeIgnoresAsciiCaseAndFirstMatchWins)
{
    TvdxDataLinkProtocols reg;
    auto first = std::make_shared<EchoProtocol>();
    auto second = std::make_shared<EchoProtocol>();
    QObject bound;
    reg.Register(nullptr, QStringLiteral("NIL")); // ignored
    reg.Register(first, QStringLiteral("DB"), &bound);
    reg.Register(second, QStringLiteral("db"));
    // The null protocol adds no entry, while "DB" and "db" each keep their own.
    EXPECT_EQ(reg.Count(), 2);
    struct Case {
        const char *link;
        bool found;
    } cases[] = {{"db://t/1", true}, {"Db://t/1", true}, {"dbx://t", false}, {"db:/t", false}, {"t.png", false}};
    // The whole scheme must match, so "dbx" fails, as does "db:/t" with its single slash.
    for (const auto &c : cases)
        EXPECT_EQ(reg.GetProtocol(QString::fromLatin1(c.link)) == first, c.found) << c.link;

    Receiver r;
    QString link = QStringLiteral("db://t/1");
    EXPECT_TRUE(reg.LoadToObject(link, &r));
    EXPECT_EQ(r.content, "db://t/1");
    EXPECT_EQ(r.link, "rewritten:db://t/1");
    EXPECT_EQ(first->lastData, &bound);

    // Removes one entry and not both: the first goes, although it was registered as "DB", and the
    // second takes over.
    reg.Unregister(QStringLiteral("db"));
    EXPECT_EQ(reg.GetProtocol(QStringLiteral("db://t")), second);
}

TEST(DataLinkProtocols, LinkWithoutSchemeFindsTheEmptyName)
{
    TvdxDataLinkProtocols reg;
    auto p = std::make_shared<EchoProtocol>();
    EXPECT_EQ(reg.GetProtocolItem(QStringLiteral("plain.txt")), nullptr);
    reg.Register(p, QString());
    EXPECT_NE(reg.GetProtocolItem(QStringLiteral("plain.txt")), nullptr);
}

TEST(DataLinkProtocols, ErrorsPropagateFromLoadByLinkOnly)
{
    TvdxDataLinkProtocols reg;
    reg.Register(std::make_shared<EchoProtocol>(), QStringLiteral("x"));
    reg.Register(std::make_shared<Bare>(), QStringLiteral("bare"));
    Receiver r;
    QString link = QStringLiteral("x://fail");
    // The exception ends here as false, and the receiver is not called.
    EXPECT_FALSE(reg.LoadToObject(link, &r));
    EXPECT_EQ(r.calls, 0);
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    // The same link through LoadByLink lets the exception out.
    EXPECT_THROW(reg.LoadByLink(link, b), Exception);
    QString bare = QStringLiteral("bare://a");
    try {
        reg.LoadByLink(bare, b);
        FAIL();
    } catch (const EAbstractError &e) {
        EXPECT_EQ(e.message(), "Method LoadBy in TBareProtocol");
    }
}

TEST(DataLinkProtocols, LookUpsRunBesideRegistration)
{
    TvdxDataLinkProtocols reg;
    auto p = std::make_shared<EchoProtocol>();
    reg.Register(p, QStringLiteral("keep"));
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop)
                if (reg.GetProtocol(QStringLiteral("keep://a")) != p)
                    ++misses;
        });
    // Adds and removes a neighbouring entry 2000 times while three threads search; "keep" has to
    // be found on each look-up.
    for (int i = 0; i < 2000; ++i) {
        reg.Register(p, QStringLiteral("tmp"));
        reg.Unregister(QStringLiteral("tmp"));
    }
    // Must come before the joins, because the readers loop until they see it.
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(reg.Count(), 1);
}

// Text objects are data-link targets as pictures are: the link they answer
// is their data link's, and what the protocol loads becomes their text.
TEST(DataLinkProtocols, TextObjectTakesTheLoadedTextOrKeepsItsOwn)
{
    TvdxMemoView memo;
    memo.SetText(QStringLiteral("kept"));
    IvdxDataLinkObject *target = &memo;
    EXPECT_TRUE(target->GetLink(TvdxDataLink::dlmGetLink).isEmpty());
    memo.DataLink()->SetLink(QStringLiteral("x://Grüße"));
    EXPECT_EQ(target->GetLink(TvdxDataLink::dlmGetLink), QStringLiteral("x://Grüße"));
    // Loaded while data are filled in (the default), not when the preview opens.
    EXPECT_EQ(target->GetLink(TvdxDataLink::dlmOnGetData), QStringLiteral("x://Grüße"));
    EXPECT_TRUE(target->GetLink(TvdxDataLink::dlmOnLoading).isEmpty());
    EXPECT_FALSE(target->IsExpressionLink());

    TvdxDataLinkProtocols reg;
    reg.Register(std::make_shared<EchoProtocol>(), QStringLiteral("x"));
    QString link = memo.DataLink()->Link();
    EXPECT_TRUE(reg.LoadToObject(link, target));
    // The echo is UTF-8, so the umlaut and ß also show that the bytes are decoded as such.
    EXPECT_EQ(memo.Text().trimmed(), QStringLiteral("x://Grüße"));

    // A stream that cannot be read leaves the text alone.
    memo.SetText(QStringLiteral("kept"));
    // Never opened, so reading from it is impossible.
    QBuffer closed;
    EXPECT_FALSE(target->LoadDataFromStream(closed, link));
    EXPECT_EQ(memo.Text().trimmed(), QStringLiteral("kept"));
}
