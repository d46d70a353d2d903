#pragma once
// The about window (TAboutWindow), opened from the configuration panel: the saver's title, the
// package's text in a scroll box, the licence notice of the video decoders, links to the read-me,
// the licence and the website, and "Close". Items the package does not have are left out and
// the window shrinks by their room; a long text makes the scroll box taller, up to 200 pixels.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "settings/Translations.h"
#include "settingsui/ClickLabel.h"
#include "settingsui/PanelServices.h"
#include "settingsui/PanelSetup.h"

namespace lumivale {

class TAboutWindow final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kDesignWidth = 361;
    static constexpr int kDesignHeight = 251;
    static constexpr int kMaxTextHeight = 200;

    TAboutWindow(QWidget* parent, TAboutTexts texts, const TTranslationTable& translations,
                 TPanelServices services);

    QLabel* lbTitle = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* lbText = nullptr;
    QLabel* lbFFMpegLicense = nullptr;
    TClickLabel* lbReadme = nullptr;
    TClickLabel* lbLicense = nullptr;
    TClickLabel* lbWebsite = nullptr;
    QLabel* imgIcon = nullptr;
    QFrame* bvSeparator = nullptr;
    QPushButton* btnClose = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The first show fills the texts and lays the window out; later shows change nothing.
    void LayOut();
    void ShowText(const std::string& text, const char* fileName, const char* errorText);
    // Moves every control below `top` by dy and changes the window's height by dy.
    void Shift(int top, int dy);

    TAboutTexts texts_;
    TPanelServices services_;
    int height_ = kDesignHeight;
    bool laidOut_ = false;
};

}  // namespace lumivale
