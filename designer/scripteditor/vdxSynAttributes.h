// Colouring of the code editor: one attribute byte per character, filled
// lazily by the script engine's lexer, and the SQL dialects whose keyword
// styles give words their own colours.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TovParser;
class TCustomIniFile;

enum TCharAttr : quint8 { caNo = 0, caText = 1, caComment = 2, caKeyword = 3, caString = 4, caNumber = 5 };

// Font style bits of a style (bold, italic, underline, strike-out).
enum : quint8 { vdxFsBold = 1, vdxFsItalic = 2, vdxFsUnderline = 4, vdxFsStrikeOut = 8 };

// Highest attribute byte a style may take, and the byte of a character not yet lexed.
constexpr int vdxMaxStyleID = 199;
constexpr quint8 vdxAttrUnknown = 255;

class TvdxAttributeStyles;

class TvdxAttributeStyle {
public:
    quint8 StyleID() const { return m_id; }
    QColor FontColor;
    quint8 FontStyle = 0;
    TCharAttr AttrType = caNo;
    // Sorted, compared ignoring case.
    const QStringList &Keywords() const { return m_keywords; }
    void SetKeywords(const QStringList &words);
    void SetCommaKeywords(const QString &text);
    bool HasKeyword(QStringView word) const;

private:
    friend class TvdxAttributeStyles;
    quint8 m_id = 0;
    QStringList m_keywords;
};

class TvdxAttributeStyles {
public:
    TvdxAttributeStyles();
    ~TvdxAttributeStyles();

    // Appends a style with the smallest free id from 6 on; raises
    // "Collection is full." past the last id.
    TvdxAttributeStyle *Add();
    void Clear();
    int Count() const { return int(m_items.size()); }
    TvdxAttributeStyle *Items(int i) const { return m_items[size_t(i)].get(); }
    void Delete(int i);
    int GetUniqueID() const;
    // The id of the first style of that kind listing the word; else the kind itself.
    int FindStyleIDByKeyword(QStringView name, TCharAttr attrType) const;
    // The style, or the default style (id 0) for an unknown id.
    TvdxAttributeStyle *GetStyleByID(int id) const;

private:
    std::vector<std::unique_ptr<TvdxAttributeStyle>> m_items;
    std::unique_ptr<TvdxAttributeStyle> m_default;
    TvdxAttributeStyle *m_byId[256] = {};
};

// The SQL keyword list a dialect starts with.
const QString &vdxDefaultSqlKeywords();

class TvdxSynDialectStyle {
public:
    TvdxSynDialectStyle();
    TvdxAttributeStyles &AttributeStyles() { return m_styles; }
    const TvdxAttributeStyles &AttributeStyles() const { return m_styles; }
    QString Keywords;
    QString CommentLine1 = QStringLiteral("--");
    QString CommentLine2;
    QString CommentBlock1 = QStringLiteral("/*,*/");
    QString CommentBlock2;
    QString StringQuotes = QStringLiteral("\"");
    QString HexSequence = QStringLiteral("0x");
    QString Name;

private:
    TvdxAttributeStyles m_styles;
};

class TvdxSynDialectStyles {
public:
    TvdxSynDialectStyles();
    ~TvdxSynDialectStyles();

    TvdxSynDialectStyle *Add();
    void Clear();
    int Count() const { return int(m_list.size()); }
    TvdxSynDialectStyle *GetItem(int i) const { return m_list[size_t(i)].get(); }
    int ActiveIndex() const { return m_activeIndex; }
    void SetActiveIndex(int value);
    // The dialect at ActiveIndex, or the default one.
    TvdxSynDialectStyle *ActiveDialicet() const;
    TvdxAttributeStyles &ActiveStyles() const { return ActiveDialicet()->AttributeStyles(); }
    std::function<void()> OnActiveChanged;

    // Messages about entries skipped while loading (too many styles).
    void LoadFrom(const QString &section, const TCustomIniFile &ini, QStringList *messages = nullptr);
    void SaveTo(const QString &section, TCustomIniFile &ini) const;

private:
    std::vector<std::unique_ptr<TvdxSynDialectStyle>> m_list;
    std::unique_ptr<TvdxSynDialectStyle> m_default;
    int m_activeIndex = -1;
};

// Loads a language's lexer settings from its grammar: keywords and the
// comment, quote, hex and identifier settings the grammar gives.
void vdxLoadParserSettingsFromGrammar(TovParser &parser, const QString &grammar);
// The dialect's settings, defaults where it leaves them empty.
void vdxApplyDialectToParser(TovParser &parser, const TvdxSynDialectStyle &dialect);

class TvdxSynAttributes {
public:
    TvdxSynAttributes(TovParser *parser, TvdxSynDialectStyles *dialects);
    ~TvdxSynAttributes();

    int Count() const { return int(m_starts.size()); }
    void SetCount(int value);
    int Capacity() const { return m_capacity; }
    void SetCapacity(int value);
    void Delete(int index);
    // Drops every line from index on.
    void Truncate(int index);
    void SetLineLen(int index, int newLen);
    QByteArray GetLine(int index) const { return LineView(index).toByteArray(); }
    // The line's bytes in place, valid until the next change.
    QByteArrayView LineView(int index) const;
    void PutLine(int index, const QByteArray &line);
    bool Updating() const { return m_updating; }

    QByteArray GetAllAttributes() const;
    void SetAllAttributes(const QByteArray &attr);
    // Lexes lines up to endLine (0-based) of text; the parser holds the
    // joined text of at least those lines.
    void UpdateSyntax(int endLine, const QStringList &text);
    void UpdateSyntaxDialect();

private:
    void appendLine(qsizetype len);
    qsizetype lineLength(int index) const;
    void moveStarts(int from, qsizetype delta);

    TovParser *m_parser;
    TvdxSynDialectStyles *m_dialects;
    // The lines kept joined, each followed by its two break bytes, as
    // GetAllAttributes gives them; m_starts holds where each line begins. A
    // pass then lexes in place, instead of building an array per line and
    // copying every line into a joined buffer and back.
    QByteArray m_all;
    std::vector<qsizetype> m_starts;
    int m_capacity = 0;
    bool m_updating = false;
};
