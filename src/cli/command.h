#pragma once

#include <QCommandLineOption>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

class QByteArray;
class QCommandLineParser;
class QIODevice;
class TmySQLClient;
struct TSettings;

// Writes the text and a line break, and hands both on at once. The line ends at a NUL
// character, as it did when printf wrote it.
void printLine(QTextStream& to, const QString& text);

// What every subcommand shares: the two streams it writes to, the options each one takes
// (--config and --decimal-separator, read here alone), the settings as the command line reads
// them, and the connection to the game database they name.
class Command {
public:
    // 2 also for a command line that is not understood.
    enum ExitCode { Ok = 0, Failed = 1, NotOpened = 2 };

    // configText describes --config as the subcommand uses the file.
    Command(QIODevice& out, QIODevice& err, const QString& configText);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Runs on the program's arguments: "orvane", the subcommand's name, the rest. --help, and an
    // option the subcommand does not know, end the program as QCommandLineParser::process does.
    virtual int run(const QStringList& arguments) = 0;
    // The draft the command reads, once its command line was read; empty for one that reads none.
    const QString& draft() const { return m_draft; }

protected:
    void addConfigOption(QCommandLineParser& parser) const;
    void addSeparatorOption(QCommandLineParser& parser) const;
    // The settings file --config names, for the rest of the run.
    void useConfig(const QCommandLineParser& parser) const;
    // The decimal separator --decimal-separator names, or the locale's; false (after saying why
    // on err) for one that is no single character or one numbers are written with.
    bool decimalSeparator(const QCommandLineParser& parser, QChar* separator);

    // The settings, only read: a missing settings file is not created. Empty when they were read;
    // missing when there is no file; else why the file that is there cannot be read, naming it.
    static QString readSettings(TSettings& settings, const QString& missing = QString());
    // The connection to the game database the settings name, open; null, with why in
    // connectFailure(), when it cannot be opened. Kept to the command's end.
    TmySQLClient* connectToGameDatabase(const TSettings& settings);
    // "Connection Failure : " and the connection's own words.
    const QString& connectFailure() const { return m_connectFailure; }

    // The subcommand's usage on err, for a command line with too many or too few arguments.
    void printHelp(const QCommandLineParser& parser);
    // Bytes as they are, a draft for one.
    void writeOut(const QByteArray& bytes);

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }

    QString m_draft;

private:
    QTextStream m_out;
    QTextStream m_err;
    const QCommandLineOption m_config;
    const QCommandLineOption m_separator;
    std::unique_ptr<TmySQLClient> m_connection;
    QString m_connectFailure;
};
