/*
 * Stacks a bold title over OK and Cancel, and passes the two buttons on to the callbacks OnOk and
 * OnCancel.
 */
#include "host/ConfigPanel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace lumivale {

TConfigPanel::TConfigPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("CfgBox");
    auto* layout = new QVBoxLayout(this);  // owned by the panel, as every child below
    title_ = new QLabel("Screen Saver", this);
    title_->setObjectName("lbTitle");
    QFont font = title_->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title_->setFont(font);
    layout->addWidget(title_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The callback is looked up at the click, so it may be set after construction; calling an
        // empty std::function would throw, so without one the button does nothing.
        if (OnOk) OnOk();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        if (OnCancel) OnCancel();
    });
    setMinimumWidth(320);
}

void TConfigPanel::SetTitle(const QString& title) {
    title_->setText(title);
}

}  // namespace lumivale
