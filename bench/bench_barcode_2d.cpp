// QR Code, PDF417, Data Matrix and Aztec encoding of typical label payloads
// beside libzint on the same payloads, and a version-40 QR symbol.
//
// Two kinds of work are compared. "Matrix": the text becomes the module
// matrix; libzint's ZBarcode_Encode does that much and draws nothing.
// "Cover": the engine's whole text assignment with the cover of rectangles
// it draws; libzint's peer is ZBarcode_Encode_and_Buffer_Vector, which
// makes its own rectangles of the matrix. The counter "modules" is the mean
// symbol area, to show that both sides make symbols of like size.
#include "barcode/vdxBarcode2DCover.h"
#include "barcode/vdxBarcodeAztec.h"
#include "barcode/vdxBarcodeDataMatrix.h"
#include "barcode/vdxBarcodePDF417.h"
#include "barcode/vdxBarcodeQR.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#ifdef VD_HAVE_ZINT
#include <zint.h>
#endif

namespace {

const QStringList &payloads()
{
    static const QStringList p = {
        QStringLiteral("https://example.com/track?id=4711-0815-2024&c=DE"),
        QStringLiteral("0104012345678901172512311012345A21987654321"),
        QStringLiteral("ACME Logistics GmbH\nHauptstrasse 12\n10115 Berlin\nGermany\nRef 2024-000123"),
        QStringLiteral("WIFI:T:WPA;S:warehouse-5;P:correct horse battery staple;;"),
        QStringLiteral("https://shop.example.org/products/label-printer-thermal-4inch?ref=qr&utm_source=box"
                       "&utm_medium=label&utm_campaign=winter-2024&batch=000000123456789"),
        QStringLiteral("BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nORG:Example Corp\nTEL:+49-30-1234567\n"
                       "EMAIL:jane.doe@example.com\nADR:;;Main St 1;Springfield;;12345;USA\nEND:VCARD"),
    };
    return p;
}

void countModules(benchmark::State &state, double area)
{
    state.counters["modules"] = benchmark::Counter(area, benchmark::Counter::kAvgIterations);
}

// Matrix: the QR encoder alone.
void BM_QREncode(benchmark::State &state)
{
    const TQRErrorLevels level = TQRErrorLevels(state.range(0));
    const TErrorCorrectionLevel ec = TErrorCorrectionLevel::From(level);
    const QStringList &texts = payloads();
    size_t i = 0;
    double area = 0;
    for (auto _ : state) {
        TEncoder e;
        TQRCode code;
        e.Encode(texts[qsizetype(i++ % size_t(texts.size()))], qrAuto, ec, code);
        benchmark::DoNotOptimize(code.MaskPattern);
        area += double(code.MatrixWidth) * code.MatrixWidth;
    }
    countModules(state, area);
}
BENCHMARK(BM_QREncode)->Arg(ecL)->Arg(ecM);

// The engine's text assignment over the payloads, each symbol taken as far
// as Part goes (the module matrix, or the cover of rectangles too); Part
// gives the symbol's area in modules.
template <typename Engine, typename Part> void engineRun(benchmark::State &state, Part part)
{
    Engine engine;
    const QStringList &texts = payloads();
    size_t i = 0;
    double area = 0;
    for (auto _ : state) {
        engine.SetText(texts[qsizetype(i++ % size_t(texts.size()))]);
        area += part(engine);
    }
    countModules(state, area);
}

// Matrix: the engine's text assignment up to the module matrix.
template <typename Engine, typename Matrix> void engineMatrix(benchmark::State &state, Matrix matrix)
{
    engineRun<Engine>(state, [&](const Engine &engine) {
        const T2DBooleanArray &m = matrix(engine);
        benchmark::DoNotOptimize(m.Columns());
        return double(m.Columns()) * m.Rows();
    });
}

// Cover: the engine's whole text assignment, cover of rectangles included.
template <typename Engine> void engineText(benchmark::State &state)
{
    engineRun<Engine>(state, [](Engine &engine) {
        benchmark::DoNotOptimize(engine.VectorPrimitives().size());
        return double(engine.SymbolColumns()) * engine.SymbolRows();
    });
}

void BM_QREngineMatrix(benchmark::State &state)
{
    engineMatrix<TvdxBarcodeQR>(state, [](const TvdxBarcodeQR &e) -> const T2DBooleanArray & {
        return e.Encoder().Matrix();
    });
}
BENCHMARK(BM_QREngineMatrix);
void BM_QREngineText(benchmark::State &state) { engineText<TvdxBarcodeQR>(state); }
BENCHMARK(BM_QREngineText);

void BM_PDF417EngineMatrix(benchmark::State &state)
{
    engineMatrix<TvdxBarcodePDF417>(state, [](const TvdxBarcodePDF417 &e) -> const T2DBooleanArray & {
        return e.Matrix();
    });
}
BENCHMARK(BM_PDF417EngineMatrix);
void BM_PDF417EngineText(benchmark::State &state) { engineText<TvdxBarcodePDF417>(state); }
BENCHMARK(BM_PDF417EngineText);

void BM_DataMatrixEngineMatrix(benchmark::State &state)
{
    engineMatrix<TvdxBarcodeDataMatrix>(state, [](const TvdxBarcodeDataMatrix &e) -> const T2DBooleanArray & {
        return e.Matrix();
    });
}
BENCHMARK(BM_DataMatrixEngineMatrix);
void BM_DataMatrixEngineText(benchmark::State &state) { engineText<TvdxBarcodeDataMatrix>(state); }
BENCHMARK(BM_DataMatrixEngineText);

// Aztec Code (at least 33% check words): the encoder alone, and the engine
// with its cover; libzint makes a symbol of the same layers.
void BM_AztecEncode(benchmark::State &state)
{
    std::vector<QByteArray> texts;
    for (const QString &t : payloads())
        texts.push_back(TAztecEncoder::ToLatin1(t));
    size_t i = 0;
    double area = 0;
    for (auto _ : state) {
        vdxAztec::TEncoder e;
        e.Encode(texts[i++ % texts.size()], 33);
        benchmark::DoNotOptimize(e.MatrixSize());
        area += double(e.MatrixSize()) * e.MatrixSize();
    }
    countModules(state, area);
}
BENCHMARK(BM_AztecEncode);
void BM_AztecEngineText(benchmark::State &state) { engineText<TvdxBarcodeAztec>(state); }
BENCHMARK(BM_AztecEngineText);

// The cover alone, of the symbols the engine made of the payloads.
template <typename Engine, typename Matrix> void coverOnly(benchmark::State &state, Matrix matrix)
{
    std::vector<T2DBooleanArray> matrices;
    Engine engine;
    for (const QString &t : payloads()) {
        engine.SetText(t);
        matrices.push_back(matrix(engine));
    }
    std::vector<TvdxVectorPrimitive> rects;
    std::vector<int> dotsR, dotsL;
    size_t i = 0;
    for (auto _ : state) {
        const T2DBooleanArray &m = matrices[i++ % matrices.size()];
        rects.clear();
        dotsR.clear();
        dotsL.clear();
        CoverWithRectangles(m, m.Columns(), m.Rows(), 0, rects, dotsR, dotsL);
        benchmark::DoNotOptimize(rects.size());
    }
}
void BM_PDF417Cover(benchmark::State &state)
{
    coverOnly<TvdxBarcodePDF417>(state, [](const TvdxBarcodePDF417 &e) -> const T2DBooleanArray & { return e.Matrix(); });
}
BENCHMARK(BM_PDF417Cover);
void BM_AztecCover(benchmark::State &state)
{
    coverOnly<TvdxBarcodeAztec>(state, [](const TvdxBarcodeAztec &e) -> const T2DBooleanArray & { return e.Encoder().Matrix(); });
}
BENCHMARK(BM_AztecCover);

#ifdef VD_HAVE_ZINT
// libzint on the same payloads, each made the same symbol as ours: the same
// size (QR version, PDF417 data columns and error level, Data Matrix size,
// Aztec layers) and, for QR, the same error correction level. The matrix
// alone (ZBarcode_Encode), or the matrix and its rectangles
// (ZBarcode_Encode_and_Buffer_Vector). "same_size" is the share of symbols
// whose area equals ours (1 when like is compared with like).
struct Matched {
    int option1 = 0, option2 = 0;
    double area = 0;  // ours, in modules
    int option3 = 0;
};

// Data Matrix sizes by libzint's option_2 number (rows x columns).
int dataMatrixSizeIndex(int rows, int columns)
{
    static const int square[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40,
                                 44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
    if (rows == columns)
        for (int i = 0; i < int(std::size(square)); ++i)
            if (square[i] == rows)
                return i + 1;
    static const int rect[][2] = {{8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}};
    for (int i = 0; i < int(std::size(rect)); ++i)
        if (rect[i][0] == rows && rect[i][1] == columns)
            return 25 + i;
    return 0;
}

std::vector<Matched> matchedQR(int level)
{
    std::vector<Matched> out;
    for (const QString &t : payloads()) {
        TEncoder e;
        TQRCode code;
        e.Encode(t, qrAuto, TErrorCorrectionLevel::From(TQRErrorLevels(level)), code);
        out.push_back({level + 1, code.Version, double(code.MatrixWidth) * code.MatrixWidth});
    }
    return out;
}

// PDF417: our error correction level (option_1), data columns (option_2)
// and rows (option_3). Given columns alone, libzint picks its own rows, and
// with its own split of the text into compaction modes half the payloads
// came out of another height than ours; with all three fixed each symbol is
// ours in size, libzint padding its codewords to fill the rows as ours does.
std::vector<Matched> matchedPDF417()
{
    std::vector<Matched> out;
    TvdxBarcodePDF417 engine;
    for (const QString &t : payloads()) {
        engine.SetText(t);
        const T2DBooleanArray &m = engine.Matrix();
        out.push_back({engine.ErrorLevel(), engine.CodeColumns(), double(m.Columns()) * m.Rows(), m.Rows()});
    }
    return out;
}

std::vector<Matched> matchedDataMatrix()
{
    std::vector<Matched> out;
    TvdxBarcodeDataMatrix engine;
    for (const QString &t : payloads()) {
        engine.SetText(t);
        const T2DBooleanArray &m = engine.Matrix();
        out.push_back({0, dataMatrixSizeIndex(m.Rows(), m.Columns()), double(m.Columns()) * m.Rows()});
    }
    return out;
}

std::vector<Matched> matchedAztec()
{
    std::vector<Matched> out;
    for (const QString &t : payloads()) {
        vdxAztec::TEncoder e;
        e.Encode(TAztecEncoder::ToLatin1(t), 33);
        out.push_back({0, e.Compact() ? e.Layers() : e.Layers() + 4, double(e.MatrixSize()) * e.MatrixSize()});
    }
    return out;
}

void zintSymbology(benchmark::State &state, int symbology, const std::vector<Matched> &matched, bool vector)
{
    std::vector<QByteArray> texts;
    for (const QString &t : payloads())
        texts.push_back(t.toLatin1());
    size_t i = 0;
    double area = 0, same = 0;
    for (auto _ : state) {
        zint_symbol *s = ZBarcode_Create();
        s->symbology = symbology;
        const size_t k = i++ % texts.size();
        if (matched[k].option1)
            s->option_1 = matched[k].option1;
        if (matched[k].option2)
            s->option_2 = matched[k].option2;
        if (matched[k].option3)
            s->option_3 = matched[k].option3;
        const QByteArray &t = texts[k];
        const auto *data = reinterpret_cast<const unsigned char *>(t.constData());
        if (vector)
            ZBarcode_Encode_and_Buffer_Vector(s, data, int(t.size()), 0);
        else
            ZBarcode_Encode(s, data, int(t.size()));
        benchmark::DoNotOptimize(s->rows);
        const double a = double(s->width) * s->rows;
        area += a;
        same += a == matched[k].area;
        ZBarcode_Delete(s);
    }
    countModules(state, area);
    state.counters["same_size"] = benchmark::Counter(same, benchmark::Counter::kAvgIterations);
}
void BM_ZintQR(benchmark::State &state) { zintSymbology(state, BARCODE_QRCODE, matchedQR(int(state.range(0))), false); }
BENCHMARK(BM_ZintQR)->Arg(ecL)->Arg(ecM);
void BM_ZintQRVector(benchmark::State &state) { zintSymbology(state, BARCODE_QRCODE, matchedQR(ecL), true); }
BENCHMARK(BM_ZintQRVector);
void BM_ZintPDF417(benchmark::State &state) { zintSymbology(state, BARCODE_PDF417, matchedPDF417(), false); }
BENCHMARK(BM_ZintPDF417);
void BM_ZintPDF417Vector(benchmark::State &state) { zintSymbology(state, BARCODE_PDF417, matchedPDF417(), true); }
BENCHMARK(BM_ZintPDF417Vector);
void BM_ZintDataMatrix(benchmark::State &state) { zintSymbology(state, BARCODE_DATAMATRIX, matchedDataMatrix(), false); }
BENCHMARK(BM_ZintDataMatrix);
void BM_ZintDataMatrixVector(benchmark::State &state) { zintSymbology(state, BARCODE_DATAMATRIX, matchedDataMatrix(), true); }
BENCHMARK(BM_ZintDataMatrixVector);
void BM_ZintAztec(benchmark::State &state) { zintSymbology(state, BARCODE_AZTEC, matchedAztec(), false); }
BENCHMARK(BM_ZintAztec);
void BM_ZintAztecVector(benchmark::State &state) { zintSymbology(state, BARCODE_AZTEC, matchedAztec(), true); }
BENCHMARK(BM_ZintAztecVector);
#endif

void BM_QREngineVersion40(benchmark::State &state)
{
    TvdxBarcodeQR engine;
    QString text;
    for (int i = 0; i < 2900; ++i)
        text += QChar(u'a' + (i * 7919) % 26);
    bool flip = false;
    for (auto _ : state) {
        text[0] = flip ? u'x' : u'y';
        flip = !flip;
        engine.SetText(text);
        benchmark::DoNotOptimize(engine.VectorPrimitives().size());
    }
    state.counters["version"] = engine.Encoder().Version();
}
BENCHMARK(BM_QREngineVersion40)->Unit(benchmark::kMillisecond);

} // namespace
