/*
 * Checks a small cache of fixed capacity in which find returns a pointer to the value, or null,
 * and add returns the value kept.
 */
#include "core/vdxRecentCache.h"

#include <QString>
#include <gtest/gtest.h>

TEST(RecentCache, EmptyPlacesNeverAnswerTheNullKey)
{
    // Unused places may hold default keys that equal a null pointer or an empty string, so find
    // must not match them.
    TvdxRecentCache<const int *, int, 4> byPointer;
    EXPECT_EQ(byPointer.find(nullptr), nullptr);
    TvdxRecentCache<QString, QString, 4> byName;
    EXPECT_EQ(byName.find(QString()), nullptr);
    EXPECT_EQ(byName.find(QStringLiteral("")), nullptr);

    // Once kept, a null key is answered like any other.
    byPointer.add(nullptr, 7);
    ASSERT_NE(byPointer.find(nullptr), nullptr);
    EXPECT_EQ(*byPointer.find(nullptr), 7);
}

TEST(RecentCache, KeepsTheLastNKeysAndDropsTheOldest)
{
    // With room for three, adding the fourth name pushes out "Serial".
    TvdxRecentCache<QString, QString, 3> recent;
    const QString names[] = {QStringLiteral("Serial"), QStringLiteral("Product"), QStringLiteral("Lot"),
                             QStringLiteral("Url")};
    for (const QString &n : names)
        EXPECT_EQ(recent.add(n, n.toLower()), n.toLower());
    EXPECT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent.find(QStringLiteral("Serial")), nullptr) << "the oldest went first";
    for (int i = 1; i < 4; ++i) {
        const QString *lower = recent.find(names[i]);
        ASSERT_NE(lower, nullptr) << names[i].toStdString();
        EXPECT_EQ(*lower, names[i].toLower());
    }
}
