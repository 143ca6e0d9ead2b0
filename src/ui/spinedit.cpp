/*
 * Joins a line edit and two arrow buttons into one number field. Arrow clicks and the Up and Down
 * keys go through stepBy, which keeps the result in range; typed text is pulled into range only
 * when the edit loses focus, and setText takes its text unbounded. m_edited ties these together:
 * typing sets it, setText and leaving the field clear it, so a text set by the program is not
 * altered just because focus passes through.
 */
#include "ui/spinedit.h"

#include "quest/numbers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QValidator>

namespace {

// Lets through digits, the signs and the locale's decimal separator, nothing else.
class SpinTextValidator : public QValidator {
public:
    SpinTextValidator(QChar decimalSeparator, QObject* parent) : QValidator(parent), m_separator(decimalSeparator) {}

    State validate(QString& input, int&) const override
    {
        // Judges characters, not their order: an empty text, "-" or "1-2" passes, and toInt
        // decides later whether it is a number.
        for (QChar c : std::as_const(input)) {
            if (!(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != m_separator)
                return Invalid;
        }
        return Acceptable;
    }

private:
    QChar m_separator;
};

constexpr int ButtonWidth = 15;

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_edit->setObjectName(QStringLiteral("edit"));
    m_edit->setValidator(new SpinTextValidator(localeDecimalSeparator(), m_edit));
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);

    for (QToolButton* button : {m_up, m_down}) {
        // Clicking an arrow leaves the focus in the edit, so it does not set off the range check
        // made on leaving.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setIconSize(QSize(7, 5));
    }
    m_up->setObjectName(QStringLiteral("up"));
    m_down->setObjectName(QStringLiteral("down"));
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, &TSpinEdit::stepUp);
    connect(m_down, &QToolButton::clicked, this, &TSpinEdit::stepDown);
    // textEdited reports the user's edits only; textChanged would fire for setText too.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    setText(QStringLiteral("0"));
}

QString TSpinEdit::text() const
{
    return m_edit->text();
}

void TSpinEdit::setText(const QString& text)
{
    m_edit->setText(text);
    m_edited = false;
}

void TSpinEdit::setRange(int minValue, int maxValue)
{
    m_min = minValue;
    m_max = maxValue;
}

int TSpinEdit::value() const
{
    bool ok = false;
    const int v = m_edit->text().toInt(&ok, 10);
    // An empty text, "1.5" and a number too large for int all give the minimum.
    return ok ? v : m_min;
}

qint64 TSpinEdit::bounded(qint64 value) const
{
    if (m_min == m_max)
        return value;
    return qBound(qint64(m_min), value, qint64(m_max));
}

// With a range of 1 to 100, "0" gives 1 for a step either way, and "500" stepped down gives 499,
// which is bounded to 100.
void TSpinEdit::stepBy(int steps)
{
    // An unlimited field can still not leave the 32-bit range its value is read in.
    const qint64 next = qBound(qint64(INT_MIN), bounded(qint64(value()) + steps), qint64(INT_MAX));
    setText(QString::number(next));
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                stepBy(key->key() == Qt::Key_Up ? 1 : -1);
                // The key is used up here and does not reach the line edit.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && m_edited) {
            // Only a whole number is pulled into range; other text is left as typed.
            bool ok = false;
            const int v = m_edit->text().toInt(&ok, 10);
            // A number within range keeps its spelling: "007" is not rewritten as "7".
            if (ok && bounded(v) != v)
                setText(QString::number(bounded(v)));
            m_edited = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize TSpinEdit::sizeHint() const
{
    const QSize edit = m_edit->sizeHint();
    return {edit.width() + ButtonWidth, edit.height()};
}

void TSpinEdit::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    m_edit->setGeometry(0, 0, w - ButtonWidth, h);
    m_up->setGeometry(w - ButtonWidth, 0, ButtonWidth, h / 2);
    // The lower button takes the odd pixel: a height of 21 is split into 10 and 11.
    m_down->setGeometry(w - ButtonWidth, h / 2, ButtonWidth, h - h / 2);
}
