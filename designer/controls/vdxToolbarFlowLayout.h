// The designer window's top dock: toolbars side by side in rows, each row
// begun where asked; a toolbar that no longer fits beside the one before it
// goes to the next line instead of hiding its buttons behind an extension
// arrow. Hidden toolbars take no room.
#pragma once
#include <QLayout>
#include <QList>

class TvdxToolbarFlowLayout : public QLayout {
public:
    explicit TvdxToolbarFlowLayout(QWidget *parent = nullptr);
    ~TvdxToolbarFlowLayout() override;

    // The widget goes after the last one; newRow starts a row with it.
    void AddToolbar(QWidget *widget, bool newRow);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(FItems.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in rect (only measures unless apply); the height used.
    int arrange(const QRect &rect, bool apply) const;

    struct Entry {
        QLayoutItem *item;
        bool newRow;
    };
    QList<Entry> FItems;
};
