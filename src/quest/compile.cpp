#include "compile.h"

#include "errors.h"
#include "messages.h"
#include "numbers.h"
#include "scriptwriter.h"
#include "textfile.h"

#include <QFile>
#include <QLocale>
#include <sys/stat.h>

namespace {

const QString kCompilationError = QStringLiteral("Quest compilation error");

void writePage(const QString& folder, const QString& file, const QString& text)
{
    TextFile page;
    page.create(folder + file);
    page.writeLine(text);
    page.close();
}

} // namespace

bool IsRefusedQuestName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String("..")) return true;
    for (QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QString QuestFolder(const QString& pathWithSeparator, const QString& name)
{
    QString folderName = name;
    folderName.replace(QLatin1Char(' '), QLatin1Char('_'));
    return pathWithSeparator + folderName + QLatin1Char('/');
}

QChar LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

void CompileQuest(const TQuestDefinition& quest, QString& path, QChar decimalSeparator)
{
    if (quest.Name.isEmpty()) {
        Messages::show(QStringLiteral("Quest name not specified"), kCompilationError);
        return;
    }
    if (IsRefusedQuestName(quest.Name)) {
        Messages::show(QStringLiteral("Quest name incorrect"), kCompilationError);
        return;
    }
    if (quest.Id.isEmpty() || StrToInt(quest.Id) < 1) {
        Messages::show(QStringLiteral("Quest ID incorrect"), kCompilationError);
        return;
    }
    if (path.isEmpty()) {
        Messages::show(QStringLiteral("Quest path not specified"), kCompilationError);
        return;
    }
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');

    const QString folder = QuestFolder(path, quest.Name);
    // One level only; a folder that is there already, or cannot be made, shows up when
    // the first file is created in it.
    (void)::mkdir(QFile::encodeName(folder).constData(), 0777);

    TextFile script;
    script.create(folder + QStringLiteral("__init__.py"));
    WriteQuestScript(quest, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), decimalSeparator, script);
    script.close();

    writePage(folder, QStringLiteral("Started.htm"), QStringLiteral("<HTML><BODY>Quest has been started</BODY></HTML>"));
    writePage(folder, QStringLiteral("Completed.htm"),
              QStringLiteral("<HTML><BODY>You have completed the quest</BODY></HTML>"));
    writePage(folder, QStringLiteral("Start.htm"),
              QStringLiteral("<HTML><BODY>Do you agree to start this Quest<br><a action=\"bypass -h Quest ") +
                  quest.Name + QStringLiteral(" agree\">Yes!</a></BODY></HTML>"));

    Messages::show(QStringLiteral("Quest generation complete"), QStringLiteral("Quest compilation"));
}
