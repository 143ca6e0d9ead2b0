#pragma once

#include "ui_questabout.h"

#include <QWidget>

// The about window: what the program is, its version and its release history. Its controls,
// laid out in questabout.ui: the read-only memo Memo1 and the "&Close" button Button1.
class TForm3 : public QWidget, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The memo's text, one entry per line.
    static QStringList aboutLines();

    // Shows the window modeless and brings it to the front.
    void showWindow();

public slots:
    void Button1Click();
};
