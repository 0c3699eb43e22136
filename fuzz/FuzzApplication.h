// Every target sets the application up once, in LLVMFuzzerInitialize, before
// its first input: the one-time allocations of Qt's font database and of
// fontconfig then belong to no input, so the leak check of an input does not
// take them for its leaks. Under the corpus replayer the application exists
// already and only the warm-up runs.
#pragma once
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>

inline void ensureFuzzApplication()
{
    static const bool ready = [] {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "fuzz";
            static char *argv[] = {name, nullptr};
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // Never destroyed: at exit it would outlive what it tears down
            // (fonts, the platform plugin) and crash in its destructor.
            new QApplication(argc, argv);
        }
        // Fonts are found, loaded and measured once here, not in an input.
        (void)QFontDatabase::families();
        for (const char *family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"}) {
            const QFont font(QString::fromLatin1(family), 12);
            (void)QFontMetricsF(font).horizontalAdvance(QStringLiteral("Hg\u00e4\u0416"));
            (void)QRawFont::fromFont(font).advancesForGlyphIndexes(QList<quint32>{1, 2});
        }
        return true;
    }();
    (void)ready;
}

// The libFuzzer hook; under the replayer each target's is renamed and run
// once before its inputs.
#define VD_FUZZ_INITIALIZE(...)                                                                                     \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                                           \
    {                                                                                                              \
        ensureFuzzApplication();                                                                                   \
        __VA_ARGS__;                                                                                               \
        return 0;                                                                                                  \
    }
