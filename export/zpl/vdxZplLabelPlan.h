// Label jobs written straight from the rows. A template of one page holding
// one data band that starts a new page per row, with texts and barcodes,
// makes labels whose objects differ only in their values (and a symbol in
// its size): per row only the objects' values are taken, each object
// through its own GetData as preparing does it, without the engine and its
// prepared pages. Vector labels are then fixed ZPL text around the values:
// the commands before and after each field are made once by the export's
// own routines (for each size of a symbol that sizes itself). Bitmap labels
// are drawn object by object as the export loop draws a prepared page.
// Anything the plan cannot answer for exactly leaves the job to the engine.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TvdxBand;
class TvdxBarcode2DView;
class TvdxDataSet;
class TvdxFormat;
class TvdxReport;
class TvdxReportPage;
class TvdxView;
class TvdxZPLExport;

class TvdxZplLabelPlan {
public:
    // Whether the loaded report's labels can go through a plan with this
    // filter's settings; why tells the first reason they cannot.
    static bool IsEligible(TvdxReport *report, const TvdxZPLExport &filter, QString *why = nullptr);

    // After the filter's Start: the fixed pieces of every label.
    TvdxZplLabelPlan(TvdxZPLExport &filter, TvdxReport *report);
    // The template's objects get back the values they had.
    ~TvdxZplLabelPlan();
    TvdxZplLabelPlan(const TvdxZplLabelPlan &) = delete;
    TvdxZplLabelPlan &operator=(const TvdxZplLabelPlan &) = delete;

    // The rows, as preparing runs them: a label per row, each written once
    // the engine would have written it; without rows it throws, naming the
    // data set.
    void Build();
    // Writes the labels still held, as the end of a streamed export does.
    void End();

private:
    enum class Kind { Memo, Barcode, Barcode2D };
    struct Piece {
        QByteArray head, tail;
        QString prefix;
    };
    // A piece of a memo's text: literal, or a field of the band's data set.
    struct TextPart {
        QString literal;
        QString field;
    };
    struct Object {
        Kind kind;
        TvdxView *view;
        // A memo of literal text and field references expands it as
        // ExpandExpressions does, without going through the expression
        // evaluator (which answers such references from the data set).
        bool expand = false;
        // A memo of a data field takes the field's display text, as
        // fillFromDataField does for a text field that is no blob.
        bool displayText = false;
        std::vector<TextPart> parts;
        // A barcode bound by an expression naming a field of the band's
        // data set: the field, read without evaluating the expression.
        QString field;
        const TvdxFormat *format = nullptr;
        Piece piece;                    // memos and linear barcodes
        std::map<std::pair<qint64, qint64>, Piece> module; // 2D: by printed module and field height
        QString savedText;
        double savedZoom = 0;
    };
    // What a label's objects hold once its row is read.
    struct Value {
        QString text;
        const Piece *piece = nullptr;
        bool memo = false; // text is the memo's lines, not yet field text
        double zoom = 0;   // a 2D symbol's zoom for the row
    };
    struct Label {
        int index;
        std::vector<Value> values; // none: a page without its band
    };

    static void setLine(Value &v, QString line);
    Piece capture(TvdxView *view);
    void addPage();
    void readRow(Label &label);
    void writeLabel(const Label &label, bool stopped);
    // A memo's row text past one field: true, with what its box shows
    // within one in shown, as the export writes it.
    bool cutToField(const Object &o, const Value &v, QString &shown);
    // Bitmap labels: drawn object by object as the export loop draws a page.
    void drawLabel(const Label &label, bool stopped);
    void drawObject(Object &o, const Value &v);
    void writeUpTo(int end);

    TvdxZPLExport &m_filter;
    TvdxReport *m_report;
    TvdxReportPage *m_page = nullptr;
    TvdxBand *m_band = nullptr;
    TvdxDataSet *m_dataSet = nullptr;
    std::vector<Object> m_objects;
    std::unique_ptr<TvdxFormat> m_textFormat; // what a memo without formats gets
    QByteArray m_labelHead, m_labelTail;
    std::deque<Label> m_pending;
    std::vector<Value> m_spare;
    qsizetype m_lastLabelSize = 0;
    int m_pages = 0;
    bool m_bitmap = false;
};
