#pragma once

#include "cli/draftcommand.h"

// `orvane compile DRAFT.json`: the draft compiled into its package in the quest folder, the
// boxes the window would show told on the streams.
class CompileCommand : public DraftCommand {
public:
    CompileCommand(QIODevice& out, QIODevice& err);
    int run(const QStringList& arguments) override;

private:
    void addOwnOptions(QCommandLineParser& parser) override;
    bool readOwnOptions(const QCommandLineParser& parser) override;

    const QCommandLineOption m_strictOption;
    const QCommandLineOption m_replaceOption;
    const QCommandLineOption m_waitOption;
    bool m_strict = false;
    bool m_replace = false;
    int m_wait;
};
