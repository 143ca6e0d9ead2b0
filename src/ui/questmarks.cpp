#include "ui/questmarks.h"

#include "quest/questfields.h"
#include "ui/questcontrols.h"
#include "ui/questwatch.h"
#include "ui/stringgrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

using Severity = QuestFinding::Severity;
using Findings = QList<const QuestFinding*>;

// The icon takes some 26 px of a field's text room: the narrow fields (ID, level) keep theirs.
constexpr int IconMinWidth = 100;

int severityIndex(Severity severity)
{
    return severity == Severity::WillNotLoad ? 0 : 1;
}

Severity worst(const Findings& findings)
{
    for (const QuestFinding* f : findings) {
        if (f->severity == Severity::WillNotLoad)
            return Severity::WillNotLoad;
    }
    return Severity::WillMisbehave;
}

// The findings as the command line prints them, one a line, so the tooltip says the severity too.
QString findingLines(const Findings& findings)
{
    QStringList lines;
    for (const QuestFinding* f : findings)
        lines << questFindingLine(*f);
    return lines.join(QLatin1Char('\n'));
}

QString withHint(const QString& lines, const QString& hint)
{
    return hint.isEmpty() ? lines : lines + QStringLiteral("\n\n") + hint;
}

// A red disc for "will not load", an amber triangle for "will misbehave", as message boxes tell
// an error from a warning; the exclamation mark is drawn, so no font decides how it looks.
QIcon severityIcon(Severity severity)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QuestMarks::severityColor(severity));
        if (severity == Severity::WillNotLoad) {
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(6.8, 3, 2.4, 6.8), 1, 1);
            p.drawEllipse(QRectF(6.8, 10.8, 2.4, 2.4));
        } else {
            QPainterPath triangle;
            triangle.moveTo(8, 0.5);
            triangle.lineTo(15.5, 15);
            triangle.lineTo(0.5, 15);
            triangle.closeSubpath();
            p.drawPath(triangle);
            p.setBrush(QColor(40, 40, 40));
            p.drawRoundedRect(QRectF(7, 5, 2, 5.6), 1, 1);
            p.drawEllipse(QRectF(7, 11.6, 2, 2));
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

// A frame in a severity's colour over a field too narrow for the icon; it takes no room from the
// field and no clicks, so the field's tooltip still shows.
class FindingFrame : public QWidget {
public:
    explicit FindingFrame(QWidget* field) : QWidget(field->parentWidget())
    {
        setObjectName(QStringLiteral("findingFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(field->geometry());
        hide();
        // The window's layout moves the fields when it is resized.
        field->installEventFilter(this);
    }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget*>(watched)->geometry());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(m_color, 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QColor m_color;
};

QuestMarks::QuestMarks(const QuestControls& controls, QuestWatch& watch, QObject* parent)
    : QObject(parent), m_watch(watch)
{
    setObjectName(QStringLiteral("questMarks"));
    m_icons[severityIndex(Severity::WillNotLoad)] = severityIcon(Severity::WillNotLoad);
    m_icons[severityIndex(Severity::WillMisbehave)] = severityIcon(Severity::WillMisbehave);

    for (const QuestField& field : kQuestFields) {
        if (!field.text)
            continue; // the flags have no findings
        QWidget* control = fieldControl(controls, field);
        QLineEdit* edit = fieldEdit(controls, field);
        Field f{field.area, control, edit, control->toolTip(), edit->palette()};
        if (control->width() >= IconMinWidth) {
            f.icon = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
            f.icon->setObjectName(QStringLiteral("findingMark"));
            f.icon->setVisible(false);
        } else {
            f.frame = new FindingFrame(control);
        }
        m_fields.append(f);
    }
    const std::pair<QuestArea, QAbstractItemView*> tables[] = {{QuestArea::Drops, controls.drops},
                                                               {QuestArea::Rewards, controls.rewards},
                                                               {QuestArea::Exchanges, controls.exchanges},
                                                               {QuestArea::Starters, controls.starters}};
    for (const auto& [area, view] : tables) {
        // Grid row 0 holds the headings, so data row r is grid row r; the list counts from 0.
        const int firstRow = area == QuestArea::Starters ? 0 : 1;
        m_tables.append({area, view, firstRow, view->toolTip(), view->palette()});
    }

    connect(&watch, &QuestWatch::checked, this,
            [this](const std::shared_ptr<const QuestSnapshot>& snapshot) { show(snapshot); });
}

QColor QuestMarks::severityColor(QuestFinding::Severity severity)
{
    return severity == Severity::WillNotLoad ? QColor(0xd3, 0x2f, 0x2f) : QColor(0xf0, 0xa0, 0x00);
}

QColor QuestMarks::tint(QuestFinding::Severity severity, const QColor& base)
{
    // Strong enough to be seen at a glance, light enough that the text stays easy to read.
    const double share = severity == Severity::WillNotLoad ? 0.30 : 0.35;
    const QColor c = severityColor(severity);
    const auto mix = [share](int from, int to) { return int(from + (to - from) * share + 0.5); };
    return QColor(mix(base.red(), c.red()), mix(base.green(), c.green()), mix(base.blue(), c.blue()));
}

void QuestMarks::refreshPending()
{
    m_watch.refreshPending();
}

void QuestMarks::show(const std::shared_ptr<const QuestSnapshot>& snapshot)
{
    m_shown = snapshot->findings();
    const QList<QuestFinding>& findings = m_shown;
    const auto about = [&findings](QuestArea area) {
        Findings found;
        for (const QuestFinding& f : findings) {
            if (f.area == area)
                found.append(&f);
        }
        return found;
    };
    for (Field& field : m_fields)
        markField(field, about(field.area));
    for (Table& table : m_tables)
        markTable(table, about(table.area));
}

void QuestMarks::markField(Field& field, const QList<const QuestFinding*>& findings)
{
    if (findings.isEmpty()) {
        field.control->setToolTip(field.hint);
        field.edit->setPalette(field.palette);
        if (field.icon)
            field.icon->setVisible(false);
        if (field.frame)
            field.frame->hide();
        return;
    }
    const Severity severity = worst(findings);
    const QString tip = withHint(findingLines(findings), field.hint);
    field.control->setToolTip(tip);
    QPalette palette = field.palette;
    palette.setColor(QPalette::Base, tint(severity, field.palette.color(QPalette::Base)));
    field.edit->setPalette(palette);
    if (field.icon) {
        field.icon->setIcon(m_icons[severityIndex(severity)]);
        field.icon->setToolTip(tip);
        field.icon->setVisible(true);
    }
    if (field.frame) {
        field.frame->setColor(severityColor(severity));
        field.frame->show();
        field.frame->raise();
    }
}

void QuestMarks::markTable(Table& table, const QList<const QuestFinding*>& findings)
{
    Findings whole;
    QMap<int, Findings> rows;
    for (const QuestFinding* f : findings)
        (f->row == 0 ? whole : rows[f->row]).append(f);

    // A finding about the whole table tints what no row covers, and tells itself there.
    if (whole.isEmpty()) {
        table.view->setToolTip(table.hint);
        table.view->setPalette(table.palette);
    } else {
        table.view->setToolTip(withHint(findingLines(whole), table.hint));
        QPalette palette = table.palette;
        palette.setColor(QPalette::Base, tint(worst(whole), table.palette.color(QPalette::Base)));
        table.view->setPalette(palette);
    }

    // Every row is compared, not only the rows marked last time: a removed or inserted row has
    // moved the texts but left the marks where they were. Only a cell whose mark differs is set.
    QAbstractItemModel* model = table.view->model();
    const QColor base = table.palette.color(QPalette::Base);
    for (int r = table.firstRow; r < model->rowCount(); ++r) {
        const auto found = rows.constFind(r - table.firstRow + 1);
        QVariant background;
        QVariant tip;
        if (found != rows.cend()) {
            background = QBrush(tint(worst(*found), base));
            tip = findingLines(*found);
        }
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            if (index.data(Qt::BackgroundRole) != background)
                model->setData(index, background, Qt::BackgroundRole);
            if (index.data(Qt::ToolTipRole) != tip)
                model->setData(index, tip, Qt::ToolTipRole);
        }
    }
}
