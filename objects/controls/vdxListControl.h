// The base of the list box and combo box objects: the items, filled from a
// data field or with their expressions expanded while the report prepares,
// their text layout and their copy into a text object for form exports.
#pragma once
#include "report/vdxClass_view.h"

#include <vector>

class TvdxDrawText;
class TvdxMemoView;

class TvdxCustomListControlView : public TvdxView {
    Q_OBJECT
    Q_PROPERTY(bool AllowExpressions READ AllowExpressions WRITE SetAllowExpressions)
    Q_PROPERTY(QString ExpressionDelimiters READ ExpressionDelimiters WRITE SetExpressionDelimiters)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(QString ItemsText READ ItemsText WRITE SetItemsText STORED false)
    Q_PROPERTY(TvdxComponent::TvdxEditableRights Editable READ Editable WRITE SetEditable)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    // For the inspector: templates keep the link in DataSetName alone.
    Q_PROPERTY(TvdxDataSet *DataSet READ DataSet WRITE SetDataSet STORED false)
    Q_PROPERTY(QString DataSetName READ DataSetName WRITE SetDataSetName)
    Q_PROPERTY(TvdxCustomFill::TBrushStyle BrushStyle READ BrushStyle WRITE SetBrushStyle STORED false)
    Q_PROPERTY(int Color READ Color WRITE SetColor STORED false)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(TvdxCustomFill *Fill READ Fill WRITE SetFill)
    Q_PROPERTY(TvdxCustomFill::TvdxFillType FillType READ FillType WRITE SetFillType)
    Q_PROPERTY(TvdxFrame *Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(QString Style READ Style WRITE SetStyle)
    Q_PROPERTY(QString TagStr READ TagStr WRITE SetTagStr)
    Q_CLASSINFO("default:AllowExpressions", "True")
    Q_CLASSINFO("default:ExpressionDelimiters", "[,]")
    Q_CLASSINFO("default:Editable", "ferAllowInPreview")
    Q_CLASSINFO("default:Cursor", "0")
    Q_CLASSINFO("default:FillType", "ftBrush")
public:
    explicit TvdxCustomListControlView(TvdComponent *owner = nullptr);

    bool AllowExpressions() const { return m_allowExpressions; }
    void SetAllowExpressions(bool v) { m_allowExpressions = v; }
    QString ExpressionDelimiters() const { return m_expressionDelimiters; }
    void SetExpressionDelimiters(const QString &v) { m_expressionDelimiters = v; }
    int ItemIndex() const { return m_itemIndex; }
    // Out-of-range values are ignored; with no items the index is -1.
    virtual void SetItemIndex(int value);
    QStringList Items() const { return m_items; }
    void SetItems(const QStringList &v) { m_items = v; }
    // Each item followed by CR LF; the setter splits at line breaks.
    QString ItemsText() const;
    void SetItemsText(const QString &v);
    int LineSpacing() const { return m_lineSpacing; }

    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    void Loaded() override;

    // The text rectangle inside a device rectangle; the base keeps 20 scaled
    // pixels on the right free.
    virtual TRect GetTextRect(const TRect &rect);
    TRect CalcTextRect(double offsetX, double offsetY, double scaleX, double scaleY) const;
    // Copies itself into a text object for the form export.
    void FillMemo(TvdxMemoView *memo);
    virtual void FillMemoText(TvdxMemoView *memo) = 0;
    // Device Y of each drawn line's top, plus one below the last.
    const std::vector<int> &LineY() const { return m_lineY; }

    // Expands the expressions between the delimiters in text through the
    // report; stops at the first failure, leaving text partly expanded.
    void ExpandItemExpressions(QString &text);

protected:
    TvdxDrawText &DrawTextObject() const;
    void SetUpDrawText(TvdxDrawText &dt);
    void SetDrawTextDimensions(TvdxDrawText &dt, double scaleX, double scaleY, double offsetX, double offsetY);
    // The binding text shown instead of the items while designing.
    QStringList DisplayItems() const;

    bool m_allowExpressions = true;
    QString m_expressionDelimiters = QStringLiteral("[,]");
    int m_itemIndex = -1;
    QStringList m_items;
    std::vector<int> m_lineY;
    int m_lineSpacing = 2;

private:
    QStringList m_savedItems;
    bool m_itemsSaved = false;
};
