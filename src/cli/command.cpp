/*
 * Gives the subcommands their text output, shared options, settings and database connection. A
 * subcommand adds the options to its own parser, parses, and then hands that parser back to have
 * the values read. useConfig has to run before readSettings, which asks for the settings file path
 * at the moment it is called.
 */
#include "cli/command.h"

#include "base/errors.h"
#include "db/mysqlclient.h"
#include "gamedata/gameconnection.h"
#include "quest/numbers.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QIODevice>

void printLine(QTextStream& to, const QString& text)
{
    // Without a NUL, indexOf gives -1, and left(-1) returns the whole text.
    to << text.left(text.indexOf(QChar(u'\0'))) << '\n';
    to.flush();
}

Command::Command(QIODevice& out, QIODevice& err, const QString& configText)
    : m_out(&out), m_err(&err), m_config(QStringLiteral("config"), configText, QStringLiteral("FILE")),
      m_separator(QStringLiteral("decimal-separator"),
                  QStringLiteral("Decimal separator of drop rates (default: the locale's)."), QStringLiteral("C"))
{
    m_out.setEncoding(QStringConverter::System);
    m_err.setEncoding(QStringConverter::System);
}

// Defined here because the header only forward-declares TmySQLClient, and unique_ptr needs the
// complete type to delete it.
Command::~Command() = default;

void Command::addConfigOption(QCommandLineParser& parser) const
{
    parser.addOption(m_config);
}

void Command::addSeparatorOption(QCommandLineParser& parser) const
{
    parser.addOption(m_separator);
}

void Command::useConfig(const QCommandLineParser& parser) const
{
    if (parser.isSet(m_config))
        setSettingsFilePath(parser.value(m_config));
}

bool Command::decimalSeparator(const QCommandLineParser& parser, QChar* separator)
{
    if (!parser.isSet(m_separator)) {
        *separator = localeDecimalSeparator();
        return true;
    }
    const QString value = parser.value(m_separator);
    // A draft's rates are converted to it, which a character of the numbers would confuse.
    if (value.size() != 1 || !canSeparateDecimals(value.front())) {
        printLine(m_err, QStringLiteral(
                             "--decimal-separator takes one character other than a digit, a sign, e, E or a blank"));
        *separator = QChar();
        return false;
    }
    *separator = value.front();
    return true;
}

QString Command::readSettings(TSettings& settings, const QString& missing)
{
    const QString file = settingsFilePath();
    // With the default for missing, an absent file returns an empty string like a successful read,
    // and settings keeps the values it came with.
    if (!QFileInfo::exists(file))
        return missing;
    try {
        LoadSettings(settings);
        return {};
    } catch (const SettingsFolderNotPrivate& e) {
        return e.text(); // names the folder
    } catch (const EInOutError& e) {
        return e.text().contains(file) ? e.text() : QStringLiteral("Settings file %1: %2").arg(file, e.text());
    }
}

TmySQLClient* Command::connectToGameDatabase(const TSettings& settings)
{
    // A second call destroys the earlier client, so pointers returned before it dangle.
    m_connection = std::make_unique<TmySQLClient>();
    m_connectFailure.clear();
    // Set before connecting, so that a failure during the attempt reaches m_connectFailure.
    m_connection->OnConnectError = [this](QObject*, const QString& msg) {
        m_connectFailure = QStringLiteral("Connection Failure : ") + msg;
    };
    ::connectToGameDatabase(*m_connection, settings);
    return m_connection->Connected() ? m_connection.get() : nullptr;
}

void Command::printHelp(const QCommandLineParser& parser)
{
    printLine(m_err, parser.helpText());
}

void Command::writeOut(const QByteArray& bytes)
{
    // The bytes bypass the stream's buffer and encoding, so text still buffered must go out first
    // to keep the order.
    m_out.flush();
    m_out.device()->write(bytes);
}
