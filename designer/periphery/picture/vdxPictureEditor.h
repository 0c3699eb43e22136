// The "Picture" dialog: views one picture and loads it from a file, copies
// it to and pastes it from the clipboard, or clears it. The caller puts a
// picture into Image() before showing and takes it back after OK.
#pragma once
#include "core/vdBaseDialog.h"
#include <memory>

class QLabel;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TGraphic;
class TPicture;

// Shows the picture centred, shrunk to fit only when larger than the area.
class TvdxPictureEditorImage : public QWidget {
    Q_OBJECT
public:
    explicit TvdxPictureEditorImage(TPicture *picture, QWidget *parent = nullptr);
    // Where the picture is drawn (empty when there is none).
    QRect PictureRect() const;
    bool Stretched() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPicture *m_picture;
};

class TvdxPictureEditorForm : public TvdxBaseDialog {
    Q_OBJECT
public:
    explicit TvdxPictureEditorForm(QWidget *owner = nullptr);
    ~TvdxPictureEditorForm() override;
    void UpdateResouces() override;

    TPicture *Image() const { return m_picture.get(); }
    // The registered extensions as the open dialog's filter.
    static QString PictureFilter();
    // Decodes bytes with the registered formats; nullptr when none reads them.
    static std::unique_ptr<TGraphic> DecodePicture(const QByteArray &bytes);

    void LoadClick();
    // Loads a file; false (with a message) when it is no picture.
    bool LoadFile(const QString &fileName);
    void CopyClick();
    void PasteClick();
    void ClearClick();
    // "Empty" or "W x H".
    void UpdateStatus();
    QString StatusText() const;

    TvdxPictureEditorImage *ImageView;
    QScrollArea *ScrollBox;
    QStatusBar *StatusBar;
    QLabel *StatusPanel;
    QToolButton *LoadB, *CopyB, *PasteB, *ClearB, *CancelB, *OkB;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void invalidImage();
    std::unique_ptr<TPicture> m_picture;
};

// Runs the editor on a copy of the picture; true with the picture replaced after OK.
bool vdxEditPicture(TPicture *picture, QWidget *owner = nullptr);
