#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A numeric field with up and down arrows that is read as the text it shows. Unlike
// QSpinBox it may show a text outside its range (the reward quantities are reset to "0"
// below their minimum 1) until an arrow is used or the user leaves it after editing.
class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    // Equal bounds (0 and 0 in this program) mean no limit.
    void setRange(int minValue, int maxValue);
    void setMinValue(int minValue) { setRange(minValue, m_max); }
    void setMaxValue(int maxValue) { setRange(m_min, maxValue); }

    // The value the arrows start from: the text as a whole number, the minimum otherwise.
    int value() const;

    QLineEdit* lineEdit() const { return m_edit; }
    QSize sizeHint() const override;

public slots:
    void stepUp() { stepBy(1); }
    void stepDown() { stepBy(-1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void stepBy(int steps);
    qint64 bounded(qint64 value) const;

    QLineEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_min = 0;
    int m_max = 0;
    bool m_edited = false; // typed into since the text was last set
};
