#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The about window: what the program is, its version and its release history.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The memo's text, one entry per line.
    static QStringList aboutLines();

    QPlainTextEdit* Memo1;
    QPushButton* Button1;

public slots:
    void Button1Click();
};

extern TForm3* Form3;
